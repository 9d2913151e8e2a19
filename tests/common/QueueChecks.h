// Waiting for a view's command queue on a machine that may be busy. Compare what the device got
// with testsupport::withoutRepeats() where the queue ran on its own timer: a busy machine can let
// a tick come before the device's answer, and the queue then rightly sends the command again.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QTimer>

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

// Waits, with the generous limit, until batchEnded().
inline bool waitBatchEnd(const CmdQueue* queue, const QString& verdict, int timeoutMs = kEventWaitMs) {
    return waitFor([&] { return batchEnded(queue, verdict); }, timeoutMs);
}

} // namespace testsupport
