/*
 * Helpers of the engine link: checking a stored port, setting the state icon, and stopping the
 * worker's thread when its owner goes.
 */
#include "TwrEngineLink.h"

#include <QLabel>

quint16 twrEnginePort(int storedPort) {
    // 70000 gives 0 instead of wrapping to 4464.
    return storedPort >= 1 && storedPort <= 65535 ? quint16(storedPort) : quint16(0);
}

void twrShowEngineState(QLabel* icon, bool connected) {
    if (!icon)
        return;
    icon->setStyleSheet(connected ? QStringLiteral("border-image: url(:/pic/connect2.png)")
                                  : QStringLiteral("border-image: url(:/pic/disconnect.png)"));
}

TwrEngineThread::TwrEngineThread(QThread* thread, QObject* view) : QObject(view), m_thread(thread) {}

TwrEngineThread::~TwrEngineThread() {
    // The loop must end and the thread finish before the QThread object is deleted.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}
