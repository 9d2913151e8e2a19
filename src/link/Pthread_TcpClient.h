// Forwards the position reports of the TWR views to the external positioning
// engine over TCP. Lives on a thread of its own; driven only by queued signals.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTcpSocket>

#include "struct_def.h"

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
    void socketConnected();
    void socketDisconnected();
    void writeQueued();
    void dropQueued();
    void reportDropped(bool force);

    QQueue<QByteArray> m_queue; // reports waiting for room in the socket, oldest first
    qint64 m_queuedBytes = 0;
    qint64 m_droppedReports = 0;  // dropped since the last debug line about it
    QElapsedTimer m_lastDropLine; // when that line was written
};
