/*
 * Sends the anchor's two tag-list requests on each timer tick unless a firmware update exchanged a
 * message too recently. mayAsk reads the replaceable clock and time-stamp functions, and tick can
 * be called without the timer.
 */
#include "AoaTagListPoll.h"

#include <QDateTime>
#include <QTimer>

#include "Loc_CoreLayor.h"
#include "Upgrade.h"

const QByteArray AoaTagListPoll::DListRequest = QByteArrayLiteral("getDlist\r\n");
const QByteArray AoaTagListPoll::KListRequest = QByteArrayLiteral("getKList\r\n");

AoaTagListPoll::AoaTagListPoll(SendFunction send, QObject* parent)
    : QObject(parent), m_send(std::move(send)), m_timer(new QTimer(this)) {
    now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    lastFirmwareMessage = [] {
        Upgrade* upgrade = Loc_CoreLayor::upgrade();
        return upgrade ? upgrade->m_serial_update_timestamp : qint64(0);
    };
    // DirectConnection runs tick as soon as the timer fires.
    connect(
        m_timer, &QTimer::timeout, m_timer, [this] { tick(); }, Qt::DirectConnection);
}

void AoaTagListPoll::start() {
    m_timer->start(IntervalMs);
}

void AoaTagListPoll::stop() {
    m_timer->stop();
}

bool AoaTagListPoll::isRunning() const {
    return m_timer->isActive();
}

bool AoaTagListPoll::mayAsk() const {
    // An unset function counts as 0. For example, now 20000 and stamp 16000 give 4000, not above
    // 5000, so the poll holds back.
    const qint64 since = (now ? now() : 0) - (lastFirmwareMessage ? lastFirmwareMessage() : 0);
    return since > HoldBackMs;
}

bool AoaTagListPoll::tick() {
    if (!mayAsk())
        return false;
    if (m_send) {
        m_send(Cmd_Type_uwb_anccfg, DListRequest);
        m_send(Cmd_Type_uwb_anccfg, KListRequest);
    }
    return true;
}
