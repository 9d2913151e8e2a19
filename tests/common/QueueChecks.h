// Waiting for a view's command queue on a machine that may be busy. Compare what the device got
// with testsupport::withoutRepeats() where the queue ran on its own timer: a busy machine can let
// a tick come before the device's answer, and the queue then rightly sends the command again.
#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QStringList>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "CmdQueue.h"
#include "testsupport.h"

namespace testsupport {

// Whether the batch the last button started is over: nothing left pending, the pump stopped and
// the batch's tip line showing the verdict. (Right after a click the tip line still shows the
// verdict of the batch before, so the text alone does not tell.)
inline bool batchEnded(const CmdQueue* queue, const QString& verdict) {
    const QLineEdit* tip = queue->tipLine();
    return queue->sendcmdList().isEmpty() && !queue->timer()->isActive() && tip && tip->text() == verdict;
}

// The sends the batch's pending commands may still take. Every pump step changes it (a send uses
// up a try, an answer settles a command), so it tells that the batch goes on, however many steps
// it takes.
inline int sendsLeft(const CmdQueue* queue) {
    int left = 0;
    for (const cmd_t* entry : queue->sendcmdList())
        left += entry->fault_idx;
    return left;
}

// Waits until the batch is over (nothing pending, the pump stopped), one pump step at a time:
// each step, not the whole batch, must come within the generous limit, so a batch of many
// commands, or one whose answers a busy machine delays into resends, is not cut short while it
// still goes on. False when the pump makes no step within the limit.
inline bool waitBatchOver(const CmdQueue* queue, int stepTimeoutMs = kEventWaitMs) {
    const auto over = [queue] { return queue->sendcmdList().isEmpty() && !queue->timer()->isActive(); };
    while (!over()) {
        const int left = sendsLeft(queue);
        if (!waitFor([&] { return over() || sendsLeft(queue) != left; }, stepTimeoutMs))
            return false;
    }
    return true;
}

// Waits as waitBatchOver() does, then tells whether the batch ended so.
inline bool waitBatchEnd(const CmdQueue* queue, const QString& verdict, int stepTimeoutMs = kEventWaitMs) {
    return waitBatchOver(queue, stepTimeoutMs) && batchEnded(queue, verdict);
}

// Files one command under each key and lets the pump send each once, as if a button's batch had
// gone out and were waiting for its answers: a reply settles only a command that was sent. Filed
// from the largest key down, each new entry is the first in key order when the pump steps.
inline void fileAsSent(CmdQueue* queue, QStringList keys) {
    std::sort(keys.begin(), keys.end(), std::greater<QString>());
    for (const QString& key : keys) {
        queue->cmd_insert(key.toLatin1(), key.toLatin1() + "\r\n", Cmd_Type_uwb_anccfg, CmdQueue::kTries);
        queue->tick();
    }
    queue->timer()->stop();
}

// Steps the pump by hand (its timer stopped) until the entry under `key`, sent by a step, has
// been settled by the device's answer: each step waits for the queue to lose its head. False when
// the key is not queued or an answer does not come within the limit.
inline bool stepUntilSettled(CmdQueue* queue, const QString& key) {
    queue->timer()->stop();
    while (queue->sendcmdList().contains(key)) {
        const int before = queue->sendcmdList().size();
        queue->tick();
        if (!waitFor([&] { return queue->sendcmdList().size() < before; }))
            return false;
    }
    return true;
}

// A write made while a read's answer is still to come again, late (from a device that answers
// twice): presses `read` and steps its batch by hand until the entry under `key` is settled,
// lets the user `edit` the page and press `write` (whose command is filed under that key), waits
// until the late answer has put the device's values back into the page (`reverted`), then runs
// the pump to the end of the write's batch (`beforeRun` first). False at the step that fails.
inline bool writeWhileReadAnswersLate(CmdQueue* queue, QAbstractButton* read, const QString& key,
                                      const std::function<void()>& edit, QAbstractButton* write,
                                      const std::function<bool()>& reverted, const std::function<void()>& beforeRun,
                                      const QString& verdict) {
    QTest::mouseClick(read, Qt::LeftButton);
    if (!stepUntilSettled(queue, key))
        return false;
    edit();
    QTest::mouseClick(write, Qt::LeftButton);
    queue->timer()->stop();
    if (!queue->sendcmdList().contains(key) || !waitFor(reverted))
        return false;
    beforeRun();
    queue->timer()->start();
    return waitBatchEnd(queue, verdict);
}

} // namespace testsupport
