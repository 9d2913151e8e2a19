// A batch run beside a replay of a device's answers: the test's way of giving every send of the
// batch a replayed answer that the device itself never gave.
#pragma once

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

#include <functional>

#include "CmdQueue.h"
#include "ReplayClock.h"
#include "testsupport.h"

namespace testsupport {

// Runs the batch the last click started one pump step at a time, its timer stopped: each step
// sends, waits for the device to get the command (`commandsSeen` counts what it got), then lets
// the next line of the replay go out and waits until the view has handled it. Ends with the step
// that reports. False at the step that fails.
inline bool runBesideReplay(CmdQueue* queue, PacedReplay& replay, const std::function<int()>& commandsSeen) {
    queue->timer()->stop();
    while (!queue->sendcmdList().isEmpty()) {
        const int commands = commandsSeen();
        queue->tick();
        if (!waitFor([&] { return commandsSeen() > commands; }))
            return false;
        if (!replay.done() && !replay.next())
            return false;
    }
    queue->tick();
    return true;
}

// What every field of `page` shows (spin boxes, combo boxes, line edits, check boxes), by object
// name; the line edits in `skip` (tip lines) left out.
inline QStringList fieldContents(const QWidget* page, const QStringList& skip = {}) {
    QStringList out;
    for (const QAbstractSpinBox* box : page->findChildren<QAbstractSpinBox*>())
        out << box->objectName() + QLatin1Char('=') + box->text();
    for (const QComboBox* box : page->findChildren<QComboBox*>())
        out << box->objectName() + QLatin1Char('=') + box->currentText();
    for (const QAbstractButton* box : page->findChildren<QCheckBox*>())
        out << box->objectName() + QLatin1Char('=') + QString::number(box->isChecked());
    for (const QLineEdit* edit : page->findChildren<QLineEdit*>())
        if (!qobject_cast<const QAbstractSpinBox*>(edit->parent()) && !qobject_cast<const QComboBox*>(edit->parent()) &&
            !skip.contains(edit->objectName()))
            out << edit->objectName() + QLatin1Char('=') + edit->text();
    out.sort();
    return out;
}

} // namespace testsupport
