// The link of a TWR view to the outside positioning engine: a TCP client worker on a thread of
// its own, driven only by queued signals of the view, reporting its state back the same way; a
// 5 s timer that asks for the link again while auto-connect is on and the link is down; the
// state icon on the console page. Both TWR views make it the same way at their console page's
// set-up, once per run.
//
// The view names the signals and the slot (a view class has them under the names the worker's
// counterparts expect): Start_TcpClient, ready_to_TcpClient_Connect_Set,
// ready_to_tcpSever_send_data2TcpClinet, tarBarConsole_Update_TcpClientConnectState, and holds
// the worker in t_TcpClient and the settings in m_twr_para.base_para.third_connect.
#pragma once

#include <QDebug>
#include <QObject>
#include <QThread>
#include <QTimer>

#include "Pthread_TcpClient.h"
#include "struct_def.h"

class QLabel;

// The reconnect period.
constexpr int TWR_ENGINE_RECONNECT_MS = 5000;
// An attempt the engine's host keeps waiting is over before the next tick, which then tries again.
static_assert(Pthread_TcpClient::ConnectTimeLimitMs < TWR_ENGINE_RECONNECT_MS,
              "an attempt must end before the next reconnect tick");

// The port a request carries for a stored port: the port itself when it is 1 to 65535, else 0,
// which reaches no engine. A stored number is never cut to 16 bits onto some other port.
quint16 twrEnginePort(int storedPort);

// The state icon: connected or disconnected picture as the label's border image.
void twrShowEngineState(QLabel* icon, bool connected);

// Owns the worker's thread: it ends the thread's event loop and waits for it when the view goes,
// and the worker is deleted on its own thread as the loop ends. During the run nothing stops it.
class TwrEngineThread : public QObject {
    Q_OBJECT
public:
    TwrEngineThread(QThread* thread, QObject* view);
    ~TwrEngineThread() override;

private:
    QThread* m_thread;
};

// Makes the engine link of `view`, in this order: the worker and its thread, the start request
// queued before the thread runs, the thread started, the record type registered for queued
// signals, the three queued connections, the reconnect timer. Returns the worker.
template <typename View> Pthread_TcpClient* startTwrEngineLink(View* view) {
    const third_connect_t& link = view->m_twr_para.base_para.third_connect;
    auto* thread = new QThread();
    auto* worker = new Pthread_TcpClient();
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    new TwrEngineThread(thread, view);

    QObject::connect(view, &View::Start_TcpClient, worker,
                     [worker](QString ip, int port, bool autoConnect) {
                         worker->TcpClient_loopdevnt(ip, twrEnginePort(port), autoConnect);
                     });
    emit view->Start_TcpClient(link.IP, link.port, link.is_auto_connect);
    thread->start(QThread::InheritPriority);

    qRegisterMetaType<CommunicationData_t>("CommunicationData_t");
    QObject::connect(view, &View::ready_to_TcpClient_Connect_Set, worker,
                     [worker](QString ip, int port, bool connect) {
                         worker->TcpClient_Connect_Set(ip, twrEnginePort(port), connect);
                     },
                     Qt::QueuedConnection);
    QObject::connect(view, &View::ready_to_tcpSever_send_data2TcpClinet, worker,
                     &Pthread_TcpClient::TdpClient_Send_data2TcpClinet, Qt::QueuedConnection);
    QObject::connect(worker, &Pthread_TcpClient::ready_to_ui_TcpClientConnectState_update, view,
                     &View::tarBarConsole_Update_TcpClientConnectState, Qt::QueuedConnection);

    auto* timer = new QTimer(view);
    QObject::connect(timer, &QTimer::timeout, view, [view] {
        const third_connect_t& now = view->m_twr_para.base_para.third_connect;
        if (!now.is_auto_connect || now.state)
            return;
        qDebug() << "重新连接定位引擎服务器";
        emit view->ready_to_TcpClient_Connect_Set(now.IP, now.port, true);
    });
    timer->start(TWR_ENGINE_RECONNECT_MS);
    return worker;
}
