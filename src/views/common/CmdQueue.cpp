#include "CmdQueue.h"

#include <QDebug>
#include <QFontMetrics>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

#include "FrameSource.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "NetworkTool.h"
#include "ReplyMatcher.h"
#include "SerialTool.h"
#include "UiLanguage.h"

CmdQueue::CmdQueue(SendFunction send, QObject* parent) : QObject(parent), m_send(std::move(send)) {
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &CmdQueue::tick);
}

CmdQueue::~CmdQueue() {
    clear();
}

void CmdQueue::release(cmd_t* entry) {
    if (entry == m_sending)
        m_sending = nullptr;
    m_sent.remove(entry);
    delete entry;
}

void CmdQueue::cmd_insert(QByteArray commond, QByteArray detail_cmd, Cmd_Type_e cmd_type, int times) {
    auto* entry = new cmd_t;
    entry->cmd_type = cmd_type;
    entry->detail_cmd = detail_cmd;
    entry->fault_idx = times;
    const QString key = QString::fromUtf8(commond);
    if (cmd_t* replaced = m_sendcmd_list.value(key, nullptr))
        release(replaced);
    m_sendcmd_list.insert(key, entry);
    qDebug() << "增加命令" << detail_cmd;
}

void CmdQueue::cmd_remove(QByteArray commond) {
    const auto it = m_sendcmd_list.find(QString::fromUtf8(commond));
    if (it == m_sendcmd_list.end())
        return;
    qDebug() << "删除命令" << commond;
    cmd_t* entry = it.value();
    m_sendcmd_list.erase(it);
    release(entry);
}

void CmdQueue::clear() {
    const QMap<QString, cmd_t*> dropped = m_sendcmd_list;
    m_sendcmd_list.clear();
    for (cmd_t* entry : dropped)
        release(entry);
}

void CmdQueue::startBatch(const QVector<Command>& commands, QLineEdit* tip, QProgressBar* bar,
                          BatchMode mode) {
    begin(commands, tip, bar, mode, false);
}

void CmdQueue::startWrite(const QVector<Command>& commands, QLineEdit* tip, QProgressBar* bar,
                          BatchMode mode) {
    begin(commands, tip, bar, mode, true);
}

void CmdQueue::begin(const QVector<Command>& commands, QLineEdit* tip, QProgressBar* bar, BatchMode mode,
                     bool writes) {
    followLinks();
    // Whatever order the links' signals came in: a batch of a device that left is over.
    if (m_underWay && ofAnEarlierOpening(m_device))
        endForGoneDevice();
    const bool joins = mode == JoinPending && m_underWay && !m_sendcmd_list.isEmpty();
    // Joined, the batch under way goes on as part of this one, with what of it already failed,
    // its device and its write; replaced, its write has ended.
    const bool keepsFailure = joins && !m_sendcmd_handlestate;
    handOver(tip, mode);
    if (!joins)
        sendWaiting();
    if (mode == ReplacePending)
        clear();
    for (const Command& c : commands)
        cmd_insert(c.key, c.text, c.type, c.times);
    if (!joins || !m_hasDevice)
        m_device = chosenDevice();
    m_hasDevice = true;
    // A joined batch still carries the writes of the pages it joined.
    if (!joins)
        m_writingPages.clear();
    if (writes && tip)
        m_writingPages.insert(tip);
    m_sendcmd_cnt = m_sendcmd_list.size();
    m_sendcmd_handlestate = !keepsFailure;
    m_underWay = true;
    m_timer->stop();
    m_timer->start(kTickMs);
    m_lineEdit_Tip = tip;
    m_progressBar = bar;
}

void CmdQueue::sendAfterWrite(Cmd_Type_e type, const QByteArray& text, const QLineEdit* page) {
    if (m_underWay && ofAnEarlierOpening(m_device))
        endForGoneDevice();
    const bool pageWrites = m_underWay && !m_sendcmd_list.isEmpty() && page && m_writingPages.contains(page);
    if (pageWrites || !m_waiting.isEmpty()) {
        qDebug() << "等待写入结束后发送" << text;
        m_waiting << Waiting{type, text};
        return;
    }
    if (m_send)
        m_send(type, text, chosenDevice());
}

void CmdQueue::sendWaiting() {
    const QVector<Waiting> due = m_waiting;
    m_waiting.clear();
    for (const Waiting& w : due)
        if (m_send)
            m_send(w.type, w.text, m_device);
}

void CmdQueue::followLinks() {
    const LocClient* client = Loc_CoreLayor::locClient();
    if (!client)
        return;
    if (client->_serialtool)
        connect(client->_serialtool, &SerialTool::ready_to_connectState, this, &CmdQueue::serialStateChanged,
                Qt::UniqueConnection);
    if (client->_networktool)
        connect(client->_networktool, &NetworkTool::ready_to_connectState, this,
                &CmdQueue::networkStateChanged, Qt::UniqueConnection);
}

void CmdQueue::linkStateChanged(bool udp, ConnectionState state) {
    // Closed, the device is gone at once; opened, it is gone when it was on an earlier opening
    // (a close the queue did not hear of).
    if (m_underWay && m_device.udp == udp && (state != Connected || ofAnEarlierOpening(m_device)))
        endForGoneDevice();
}

void CmdQueue::endForGoneDevice() {
    // A command still pending can no longer be answered by the device it was for.
    if (!m_sendcmd_list.isEmpty())
        m_sendcmd_handlestate = false;
    if (m_lineEdit_Tip)
        m_lineEdit_Tip->setText(resultText(m_sendcmd_handlestate));
    if (m_progressBar)
        m_progressBar->setValue(100);
    clear();
    m_timer->stop();
    m_underWay = false;
    m_writingPages.clear();
    // Meant for the device that left: never for the one on the link after it.
    m_waiting.clear();
}

LinkDevice CmdQueue::pagesDevice() const {
    // Once the last batch has ended and its device left with an earlier opening of the link, the
    // pages are the device's on the link now, as before any batch: a reply it sends unasked (to
    // the calibration's read, say) is its answer.
    if (!m_hasDevice || (!m_underWay && ofAnEarlierOpening(m_device)))
        return chosenDevice();
    return m_device;
}

bool CmdQueue::answers() const {
    const FrameSource* source = FrameSource::current();
    return !source || (!source->replayed && source->device == pagesDevice());
}

void CmdQueue::handOver(const QLineEdit* tip, BatchMode mode) {
    // A batch of the same page just starts over; one that ended has said so already.
    if (!m_underWay || !m_lineEdit_Tip || m_lineEdit_Tip == tip)
        return;
    const bool settled = m_sendcmd_list.isEmpty() || !m_sendcmd_handlestate;
    m_lineEdit_Tip->setText(settled ? resultText(m_sendcmd_handlestate) : handOverText(mode));
    if (m_progressBar)
        m_progressBar->setValue(100);
}

int CmdQueue::acknowledge(const QByteArray& reply, const char* const* keywords, int count, bool* removed) {
    const int index = matchKeyword(reply, keywords, count);
    const bool settled = index >= 0 && settle(QByteArray(keywords[index]));
    if (removed)
        *removed = settled;
    return index;
}

bool CmdQueue::settle(const QByteArray& key) {
    if (!answers())
        return false;
    const cmd_t* entry = m_sendcmd_list.value(QString::fromUtf8(key), nullptr);
    if (!entry || !m_sent.contains(entry))
        return false;
    cmd_remove(key);
    return true;
}

QLineEdit* CmdQueue::tipLine() const {
    return m_lineEdit_Tip;
}
QProgressBar* CmdQueue::progressBar() const {
    return m_progressBar;
}

namespace {

// The texts a batch ends with on a tip line, Chinese and English.
enum TipOutcome { Completed, Failed, HandedOver, Replaced };
const char* const kTipOutcomes[][2] = {{"操作完成", "Operation completed"},
                                       {"操作失败", "Operation failed"},
                                       {"操作已转交其他页面", "Operation handed over"},
                                       {"操作被取代", "Operation replaced"}};

QString tipOutcome(TipOutcome outcome) {
    return QString::fromUtf8(kTipOutcomes[outcome][interfaceIsEnglish() ? 1 : 0]);
}

} // namespace

QString CmdQueue::resultText(bool succeeded) {
    return tipOutcome(succeeded ? Completed : Failed);
}

QString CmdQueue::handOverText(BatchMode mode) {
    return tipOutcome(mode == JoinPending ? HandedOver : Replaced);
}

void CmdQueue::fitTipLine(QLineEdit* tip) {
    if (!tip)
        return;
    tip->ensurePolished();
    const QFontMetrics metrics(tip->font());
    int widest = 0;
    for (const auto& texts : kTipOutcomes)
        for (const char* text : texts)
            widest = qMax(widest, metrics.horizontalAdvance(QString::fromUtf8(text)));
    // The line edit's own size hint is room for 17 'x' plus its frame and margins; the line
    // scrolls once the text and the cursor's pixel outgrow that room.
    const int frame = tip->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    const int needed = widest + 1 + frame;
    if (tip->minimumWidth() < needed)
        tip->setMinimumWidth(needed);
    if (tip->maximumWidth() < needed)
        tip->setMaximumWidth(needed);
}

void CmdQueue::tick() {
    if (m_sendcmd_list.isEmpty()) {
        if (m_lineEdit_Tip)
            m_lineEdit_Tip->setText(resultText(m_sendcmd_handlestate));
        if (m_progressBar)
            m_progressBar->setValue(100);
        m_timer->stop();
        m_underWay = false;
        m_writingPages.clear();
        sendWaiting();
        return;
    }

    const QString key = m_sendcmd_list.firstKey();
    cmd_t* entry = m_sendcmd_list.first();
    // Copied: the send may hand control to code that settles or replaces the entry.
    const QByteArray text = entry->detail_cmd;
    const auto type = static_cast<Cmd_Type_e>(entry->cmd_type);

    if (m_lineEdit_Tip)
        m_lineEdit_Tip->setText(QString::fromUtf8(text));
    if (m_progressBar) {
        // The share of the batch that had left the queue before this send. A batch that
        // counted no entry (entries filed after it started) shows 0 rather than dividing by 0.
        int percent = 0;
        if (m_sendcmd_cnt > 0)
            percent = int(double(m_sendcmd_cnt - m_sendcmd_list.size()) / m_sendcmd_cnt * 100);
        m_progressBar->setValue(qBound(0, percent, 100));
    }

    m_sending = entry;
    m_sent.insert(entry);
    if (m_send)
        m_send(type, text, pagesDevice());
    // Only the entry that was sent counts down; if the send's side effects settled,
    // replaced or cleared it, there is nothing left to count.
    if (!m_sending)
        return;
    m_sending = nullptr;
    if (--entry->fault_idx <= 0) {
        m_sendcmd_handlestate = false;
        cmd_remove(key.toLatin1());
    }
}
