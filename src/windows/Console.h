// The Serial/Network Assistant window, and the send service that every part
// uses to put bytes on the device link (serial port or UDP client).
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "Command.h"
#include "LinkDevice.h"
#include "struct_def.h"

class Title;
class QIcon;
class QTreeWidgetItem;

namespace Ui {
class Console;
}

typedef enum {
    console_serial = 0,  // sends go to the serial port
    console_network = 1, // sends go to the chosen UDP client
} console_mode_e;

class Console : public QWidget {
    Q_OBJECT

public:
    explicit Console(QWidget* parent = nullptr);
    ~Console() override;

    // Largest payload of one framed send: a frame must fit in 1024 bytes.
    static constexpr int MaxFramePayload = 1001;
    // The display shows pending bytes at the latest this long after the first of them.
    static constexpr int MaxDisplayDelayMs = 100;
    // At most this many received bytes wait for one display paragraph: more than a 460800-baud
    // link brings in MaxDisplayDelayMs, and short enough to lay out (as hex too) well within
    // a tenth of a second. Beyond it bytes are counted, not kept, and a line after the
    // paragraph says how many were not shown.
    static constexpr int MaxPendingBytes = 6 * 1024;

    // A text command, framed (newVersion) or raw, on the active transport.
    void Console_sendAtData(Cmd_Type_e type, QByteArray senddata, bool newVersion);
    // The same to one device, whatever the active transport is now: the serial port's device, or
    // one UDP client.
    void Console_sendAtData(Cmd_Type_e type, QByteArray senddata, bool newVersion, const LinkDevice& to);
    // A transport frame carrying the given bytes, on the active transport.
    void Console_sendTransportData(uint8_t* senddata, int sendlen);
    // Bytes already framed, on the active transport.
    void Console_sendData(uint8_t* senddata, int sendlen);
    // Bytes already framed, to one UDP client; only while the transport is the network.
    void Console_sendData(uint8_t* senddata, int sendlen, QString client);
    // Bytes already framed, to one device on its link, whichever transport is active: the answer
    // to a request goes back to the device that sent it (a firmware request of the serial port's
    // device while a UDP server is open too, and the other way round).
    void sendDataTo(const QByteArray& bytes, const LinkDevice& to);
    void Console_selectClient(QString client);
    // Shows the window in serial (true) or network (false) mode and makes that the transport.
    void Console_openView(bool serial);

    QString QString_to_HexQString(const QString& text);

    console_mode_e consoleMode() const { return m_console_mode; }
    // The device every send on the active transport reaches now: the chosen UDP client in network
    // mode, else the serial port's device.
    LinkDevice chosenDevice() const;
    // The device a received frame came from: the UDP sender it names, else (empty) the serial
    // port's, as each is on its link's current opening.
    static LinkDevice deviceOf(const QString& sender);
    // Why nothing sent to `to` now would reach it, in the interface language: no link open, no
    // UDP client chosen, or the device gone from the link (its client left, or the link was
    // closed since it was on it). Empty when a send reaches it.
    QString unreachableReason(const LinkDevice& to) const;
    // Whether `to` has left the link for good: its link is open, on a later opening than the one
    // it was on, or without it among the UDP clients.
    bool deviceGone(const LinkDevice& to) const;
    // The current opening of the UDP link (udp) or the serial link.
    static quint64 sessionOf(bool udp);
    // The device that an exchange under way with `device` reaches now. Over UDP an anchor is its
    // address: once heard again after the server was opened anew, it is the same anchor on the
    // server's current opening. A serial device stays as it was (what is on a reopened port may
    // be another device), and so does an anchor not heard since.
    LinkDevice deviceNow(const LinkDevice& device) const;
    // The icon of a link's connect or open button (this window's and the views' link rows): stop
    // while the link is up (the button then stops it), start otherwise. Each is made once for the
    // run and shared: an icon made anew at every state change has its pixmaps cached anew.
    static QIcon linkButtonIcon(ConnectionState state);
    // Received bytes waiting for the display.
    int pendingDisplayBytes() const { return recvData.size(); }

    QString m_clinet;                               // UDP client of every UDP send
    uint64_t m_addr64 = 0xDDDDDDDDDDDDDDDDull;       // device chosen in the TWR product view
    // The UDP client m_addr64's anchor was heard from when it was chosen: its address reaches it
    // only through that client (empty: no anchor chosen).
    QString m_addr64Client;
    uint32_t m_baudRate = 115200;                   // baud rate of the next serial open

public slots:
    void serial_connectState(ConnectionState state);
    void serial_portFresh();
    void serial_readData(QByteArray data);
    void network_openState(ConnectionState state);
    void network_clientFresh();
    void network_readData(QString client, QByteArray data);
    void show_readData();

private slots:
    void on_pushButton_search_clicked();
    void on_pushButton_connect_clicked();
    void on_pushButton_clear_clicked();
    void on_checkBox_showHex_clicked();
    void on_checkBox_showTime_clicked();
    void on_checkBox_showSend_clicked();
    void on_checkBox_autoLine_clicked();
    void on_checkBox_package_clicked();
    void on_checkBox_resend_clicked();
    void on_pushButton_send_clicked();
    void on_comboBox_2_currentIndexChanged(const QString& text);
    void on_treeWidget_itemClicked(QTreeWidgetItem* item, int column);

private:
    void titleBarSettings();
    void queueReceived(const QByteArray& data);
    void refreshClientList();
    void sendRaw(const QByteArray& bytes);
    void sendRawTo(const QByteArray& bytes, const LinkDevice& to);
    // The frame of the payload, empty when it cannot be built.
    static QByteArray buildFrame(Cmd_Type_e type, const uint8_t* payload, int len);
    bool sendFrame(Cmd_Type_e type, const uint8_t* payload, int len);
    bool english() const;

    Ui::Console* ui;
    Title* m_titleBar;
    console_mode_e m_console_mode = console_serial;
    bool m_showHex = false;
    bool m_showTime = false;
    bool m_showSend = false;
    bool m_autoLine = true;
    bool m_package = false;
    struct {
        bool send = false;
        int time = 1000;
    } m_autosend;
    QTimer* m_timer;
    QTimer* m_Recvtiemr;
    QByteArray recvData;
    QElapsedTimer m_pendingSince; // started at the first byte of recvData
    qint64 m_notShown = 0;        // received bytes dropped from the display since the last paragraph
    bool m_clientListQueued = false; // a merge of new clients into the list is on its way
};
