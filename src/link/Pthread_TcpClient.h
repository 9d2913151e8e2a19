// Forwards the position reports of the TWR views to the external positioning
// engine over TCP. Lives on a thread of its own; driven only by queued signals.
//
// The link follows the latest request: a request to disconnect ends an attempt under way at
// once, as it ends a connection; a request for another address or port replaces the attempt
// under way, or ends the connection and is tried at once; an attempt that has not connected
// within ConnectTimeLimitMs is given up. A request to connect to the engine connected, or to the
// address of the attempt under way, lets the link or the attempt go on.
//
// A connection ends at once whatever the engine does: from the request on nothing more is
// queued or written, and what still waits to be sent (in the worker's queue, the socket's
// buffer or the system's) is dropped. A caught-up engine sees an orderly close; one that still
// has reports coming to it, because it reads slowly or not at all, sees the connection reset.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTcpSocket>

#include "struct_def.h"

class QTimer;

class Pthread_TcpClient : public QObject {
    Q_OBJECT

public:
    explicit Pthread_TcpClient(QObject* parent = nullptr);
    ~Pthread_TcpClient() override;

    // An engine that accepts but stops reading must not make the reports pile up without
    // end. At most MaxPendingBytes of reports wait to be sent: up to SocketWindow in the
    // socket's buffer, the rest whole in a queue of their own. Beyond it the oldest queued
    // reports are dropped: a position that waited behind a stalled engine is stale, and the
    // newest report of a tag supersedes it.
    static constexpr qint64 MaxPendingBytes = 256 * 1024;
    static constexpr qint64 SocketWindow = 64 * 1024;
    // Bytes of reports waiting to be sent (socket buffer and queue). Worker thread only.
    qint64 pendingBytes() const;

    // An engine host that drops or queues connections (a full backlog, a firewall, a mistyped
    // address) would hold an attempt for a minute and more. Given up sooner, the views' next
    // reconnect request, 5 s after the last, finds the socket idle and tries again.
    static constexpr int ConnectTimeLimitMs = 4000;

    // The server and auto-connect flag given at start-up; later requests carry their own address.
    struct tcp_server_t {
        QString IP;
        quint16 port = 0;
        bool is_auto_connect = false;
    } tcp_server;

    QTcpSocket* m_tcp_client = nullptr;    // made on the worker thread by TcpClient_loopdevnt
    bool tcp_client_connect_state = false; // between connected and disconnected

signals:
    void ready_to_ui_TcpClientConnectState_update(bool state);

public slots:
    void TcpClient_loopdevnt(QString IP, ushort port, bool is_auto_connect);
    void TcpClient_Connect_Set(QString IP, int port, bool connect);
    void TdpClient_Send_data2TcpClinet(CommunicationData_t data);

private:
    void startAttempt(const QHostAddress& address, quint16 port);
    bool attemptUnderWay() const;
    void giveUpAttempt();
    // Ends the connection at once (the socket reports it), dropping what was not yet sent.
    void endConnection();
    void socketConnected();
    void socketDisconnected();
    void writeQueued();
    void dropQueued();
    void reportDropped(bool force);

    QTimer* m_attemptLimit = nullptr; // made with the socket; ends an attempt that takes too long
    QHostAddress m_attemptAddress;    // where the attempt under way, or the connection, goes
    quint16 m_attemptPort = 0;
    QQueue<QByteArray> m_queue; // reports waiting for room in the socket, oldest first
    qint64 m_queuedBytes = 0;
    qint64 m_droppedReports = 0;  // dropped since the last debug line about it
    QElapsedTimer m_lastDropLine; // when that line was written
};
