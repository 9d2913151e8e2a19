// The UDP link: a UDP server on one local port, opened and closed as a toggle.
// Every sender becomes a client with its own frame decoder state; answers go to
// the address and port first heard from that client.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUdpSocket>

#include <cstring>

#include "Command.h"
#include "struct_def.h"

// One UDP client.
struct Remote_Dev_t {
    // A new client starts with a clean decoder: nothing collected, an empty buffer.
    Remote_Dev_t() { std::memset(rx_uart_flag.buf, 0, sizeof rx_uart_flag.buf); }

    QString IP;        // the client's key in the table
    quint16 port = 0;  // source port of its first datagram since the server was opened
    Rx_Uart_Flag_t rx_uart_flag; // decoder state of this client's byte stream
};

class NetworkTool : public QObject {
    Q_OBJECT

public:
    // Senders beyond this many are refused until the server is closed. Far above any real
    // site, yet it keeps a flood of forged sender addresses from growing the table without end.
    static constexpr int MaxClients = 4096;
    // Bytes read of one datagram; the rest of a longer one is lost.
    static constexpr int DatagramSize = 2048;
    // At most this many datagrams, and about ReadBudgetMs of work, are handed on per turn of
    // the event loop; the rest wait in the socket for the next turn. Under a flood the window
    // stays responsive and the kernel, not the program, drops what cannot be handled.
    static constexpr int ReadBatch = 64;
    static constexpr int ReadBudgetMs = 5;

    explicit NetworkTool(QObject* parent = nullptr);
    ~NetworkTool() override;

    // Opens the server on `port` while closed, closes it (and forgets every client) otherwise.
    void openNetworkPort(quint16 port);
    // Sends the bytes as one datagram to a known client; nothing for an unknown one.
    void writeData(QString client, char* buf, int len);
    void stateConnect(ConnectionState state);

    ConnectionState connectionState() const { return m_ConnectionState; }
    // Why the last open failed (empty when it did not), and the port it asked for.
    QString bindError() const { return m_bindError; }
    quint16 bindErrorPort() const { return m_bindErrorPort; }
    // True once a sender was refused because the table was full; cleared by a close.
    bool clientsRefused() const { return !m_refused.isEmpty(); }
    // The local port the server is bound to (0 while closed).
    quint16 localPort() const;
    // Counts the opens of the server: a sender heard before the last open is not taken for the
    // one at the same address now.
    quint64 session() const { return m_session; }

    // A port typed by the user (the UDP server's, the positioning engine's): the text read as a
    // decimal number, 0 when it is none or lies outside 1 to 65535. A number is never cut to
    // 16 bits, which would open or reach some other port than the one typed.
    static quint16 portFrom(const QString& text);

    // The key of a sender address: IPv4 senders (also in their IPv4-mapped IPv6 form)
    // by their dotted address, IPv6 senders by their whole address.
    static QString clientKey(const QHostAddress& address);

    // The client table, keyed by the client's address text; owns its entries.
    QMap<QString, Remote_Dev_t*> m_udp_client;

signals:
    void ready_to_connectState(ConnectionState state);
    void ready_to_portFresh();
    void ready_to_readData(QString client, QByteArray data);
    // A new sender was refused because the client table holds `cap` clients already. Each
    // refused address is named once until the server is closed.
    void clientRefused(QString addr, int cap);
    // A client left the table (every client does when the server closes): what a receiver
    // keeps for it goes with it.
    void clientDropped(QString client);

private:
    void readDatagrams();
    // Empties the table, announcing each client dropped.
    void dropClients();

    ConnectionState m_ConnectionState;
    QUdpSocket* m_udp_server;
    QString m_bindError;
    quint16 m_bindErrorPort = 0;
    quint64 m_session = 0;
    QSet<QString> m_refused; // addresses already named by clientRefused (at most MaxClients)
};
