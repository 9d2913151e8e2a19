// Forwards the position reports of the TWR views to the external positioning
// engine over TCP. Lives on a thread of its own; driven only by queued signals.
#pragma once

#include <QObject>
#include <QString>
#include <QTcpSocket>

#include "struct_def.h"

class Pthread_TcpClient : public QObject {
    Q_OBJECT

public:
    explicit Pthread_TcpClient(QObject* parent = nullptr);
    ~Pthread_TcpClient() override;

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
};
