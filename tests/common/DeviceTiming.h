// A simulated device that answers late or twice, seen from a test: the user acting at the moment
// the device gets a command (before it answers), and waiting until the program has taken
// everything the device sent over the serial link, the replies it held back among them. A check
// of what a page shows then sees the last word the device said, and fails at once where it would
// otherwise wait for a value that never comes.
#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

#include "DeviceSim.h"
#include "SerialTool.h"
#include "testsupport.h"

namespace testsupport {

class LinkTally : public QObject {
public:
    // Made after the view was opened: the view's own receive slot then runs before this count
    // grows, so a byte counted has been handled.
    LinkTally(SerialTool* tool, const devsim::DeviceSim* device) : m_device(device), m_base(device->bytesSent()) {
        connect(tool, &SerialTool::ready_to_readData, this, [this](const QByteArray& bytes) { m_taken += bytes.size(); });
    }

    // Whether every reply the device held back has left and the program has taken all it sent.
    bool allTaken() const { return m_device->heldReplies() == 0 && m_taken >= m_device->bytesSent() - m_base; }
    bool waitAllTaken(int timeoutMs = kEventWaitMs) const {
        return waitFor([this] { return allTaken(); }, timeoutMs);
    }

private:
    const devsim::DeviceSim* m_device;
    qint64 m_base;
    qint64 m_taken = 0;
};

// The rows of a test in which the user acts while the device's answer to `command` is on its way:
// columns delayMs (every answer leaves this late), duplicateMs (and again this much later; -1:
// once) and press (the user acts as the device gets `command` for this time). With a delay below
// a tick the user acts as the command first arrives, so that the answer comes after the user's
// press and before the next send of the queue; with a longer delay as it is sent again.
inline void lateAnswerRows(const char* command) {
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("duplicateMs");
    QTest::addColumn<int>("press");
    QTest::newRow("answers 100 ms late") << 100 << -1 << 1;
    QTest::newRow("answers 250 ms late") << 250 << -1 << 1;
    QTest::newRow(qPrintable(QStringLiteral("answers 350 ms late, the user acting as %1 goes out again")
                                 .arg(QLatin1String(command))))
        << 350 << -1 << 2;
    QTest::newRow("answers twice") << 0 << 100 << 1;
    QTest::newRow("answers 150 ms late and twice") << 150 << 50 << 1;
}

// Runs `act` once, when the device gets the `nth` command that begins with `start` (1 for the
// first), before the device answers it. Returns the flag that tells whether it ran.
inline std::shared_ptr<bool> actOnCommand(devsim::DeviceSim* device, const QByteArray& start, int nth,
                                          std::function<void()> act) {
    auto done = std::make_shared<bool>(false);
    auto seen = std::make_shared<int>(0);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(device, &devsim::DeviceSim::frameReceived, device,
                                   [=](const devsim::ParsedFrame& frame) {
                                       if (*done || !frame.payload.startsWith(start) || ++*seen < nth)
                                           return;
                                       *done = true;
                                       QObject::disconnect(*connection);
                                       act();
                                   });
    return done;
}

} // namespace testsupport
