// What the device-page tests of both TWR views use: the debug lines written meanwhile, the
// widgets' values as text and set as a user would, command lines, a frame's bytes as received
// data, and a command batch run one pump step at a time against a simulated device.
#pragma once

#include <QtTest>

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <memory>

#include "CmdQueue.h"
#include "DeviceSim.h"
#include "Loc_client.h"
#include "QueueChecks.h"
#include "SerialTool.h"
#include "ServicesFixture.h"
#include "TwrPositionChecks.h"
#include "testsupport.h"

namespace twrdevice {

// The view, counting the frames its receive path cuts (in `frames`).
using twrpositions::Probe;

using testsupport::DebugLines;

// What a widget shows, as text: a number, a check state (1/0), an item index, a line's text.
inline QString shown(const QWidget* w) {
    if (auto* spin = qobject_cast<const QSpinBox*>(w))
        return QString::number(spin->value());
    if (auto* dspin = qobject_cast<const QDoubleSpinBox*>(w))
        return QString::number(dspin->value(), 'f', dspin->decimals());
    if (auto* check = qobject_cast<const QCheckBox*>(w))
        return check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        return QString::number(combo->currentIndex());
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text();
    return QStringLiteral("?");
}

// "objectName=shown" for each name.
inline QStringList shownAll(const QWidget* view, const QStringList& names) {
    QStringList out;
    for (const QString& n : names) {
        const auto* w = view->findChild<QWidget*>(n);
        out << n + QLatin1Char('=') + (w ? shown(w) : QStringLiteral("missing"));
    }
    return out;
}

// Sets a widget the way a user would leave it: a spin box's value, a check state, an item, a text.
inline void setByUser(QWidget* view, const QString& name, const QString& value) {
    QWidget* w = view->findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        spin->setValue(value.toInt());
    else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w))
        dspin->setValue(value.toDouble());
    else if (auto* check = qobject_cast<QCheckBox*>(w))
        check->setChecked(value == QLatin1String("1"));
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setCurrentIndex(value.toInt());
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(value);
}

// A device's "name=value" settings with one of them changed to `setting` ("name=value").
inline QStringList withSetting(QStringList fields, const QString& setting) {
    const QString name = setting.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
    for (QString& f : fields)
        if (f.startsWith(name))
            f = setting;
    return fields;
}

// The settings of a simulated device of that role once it has taken these commands: a device set
// up by its own write commands.
template <typename Role> auto settingsAfter(const QList<QByteArray>& commands, bool newProtocol = true) {
    Role device;
    for (const QByteArray& c : commands)
        device.reply(c, newProtocol);
    return device.settings;
}

// Command lines as they go over the link, each ended by CR LF.
inline QList<QByteArray> lines(const QList<const char*>& texts) {
    QList<QByteArray> out;
    for (const char* t : texts)
        out << QByteArray(t) + "\r\n";
    return out;
}

// The debug lines a reply or frame left, without those the position path writes about a
// record it shows: those are the position tests' business.
inline QStringList withoutPositionLines(QStringList lines) {
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString& l) {
                                   return l.startsWith(QLatin1String("tagID")) || l.startsWith(QStringLiteral("当前行数"));
                               }),
                lines.end());
    return lines;
}

inline CommunicationData_t dataOf(const QByteArray& bytes) {
    CommunicationData_t d;
    setCommunicationData(&d, bytes.constData(), bytes.size());
    return d;
}

// Runs the batch the last click started one pump step at a time, not every 300 ms: each step
// sends, then waits for the device to get the command and for the view to take each answer the
// device gave, so the steps see what they would see between two ticks.
template <typename View, typename Role> bool runBatch(Probe<View>& view, Role* device) {
    CmdQueue* queue = view.commandQueue();
    queue->timer()->stop();
    for (int step = 0; step < 200; ++step) {
        const bool done = queue->sendcmdList().isEmpty();
        const int commands = device->commands().size();
        const int replies = device->repliesSent();
        const int frames = view.frames;
        queue->tick();
        if (done)
            return !queue->timer()->isActive();
        if (!testsupport::waitFor([&] { return device->commands().size() > commands; }))
            return false;
        const int answered = device->repliesSent() - replies;
        if (!testsupport::waitFor([&] { return view.frames >= frames + answered; }))
            return false;
    }
    return false;
}

// The columns of a table of save and reset buttons pressed during a batch.
inline void addSaveOrResetColumns() {
    QTest::addColumn<QString>("batch");   // the button whose batch runs
    QTest::addColumn<QString>("button");  // save or reset, pressed once the batch's first command is answered
    QTest::addColumn<QByteArray>("sent"); // what that button sends
    QTest::addColumn<int>("at");          // where among the batch's commands it goes out (-1: after the last)
}

// A row of that table: presses `batch`, steps its batch until its first command (under
// `firstKey`) is answered, presses `button`, runs the batch to its end, which must complete, and
// checks where the device got `sent` among the batch's commands (`batchSent`: how many, or, when
// `expected` is given, which); pressed again after the batch, it goes out at once.
template <typename View, typename Role>
void checkSaveOrReset(Probe<View>& view, Role* device, const QString& firstKey, int batchSent,
                      const QList<QByteArray>& expected = {}) {
    QFETCH(QString, batch);
    QFETCH(QString, button);
    QFETCH(QByteArray, sent);
    QFETCH(int, at);
    const auto click = [&](const QString& name) {
        auto* b = view.template findChild<QPushButton*>(name);
        QVERIFY2(b, qPrintable(name));
        QTest::mouseClick(b, Qt::LeftButton);
    };
    click(batch);
    CmdQueue* queue = view.commandQueue();
    QVERIFY(testsupport::stepUntilSettled(queue, firstKey));
    QCOMPARE(device->commands().size(), 1);
    click(button);
    if (at >= 0)
        QVERIFY(testsupport::waitFor([&] { return device->commands().size() == 2; }));
    QVERIFY(runBatch(view, device));
    QVERIFY(queue->tipLine());
    QCOMPARE(queue->tipLine()->text(), QStringLiteral("操作完成"));
    QVERIFY(testsupport::waitFor([&] { return device->commands().size() == batchSent + 1; }));
    QList<QByteArray> commands = device->commands();
    QCOMPARE(commands.takeAt(at >= 0 ? at : commands.size() - 1), sent);
    QVERIFY(!commands.contains(sent));
    if (!expected.isEmpty())
        QCOMPARE(commands, expected);

    click(button);
    QVERIFY(testsupport::waitFor([&] { return device->commands().size() == batchSent + 2; }));
    QCOMPARE(device->commands().last(), sent);
}

// The user closes the view's port and connects another device: on the same port again
// (samePort), or on a new one; through the view's own controls. The device on the link's
// far end is then a new simulator (`sim`, at `address`) playing `role`. False when a step fails.
template <typename View, typename Role>
bool connectAnotherDevice(LocClient* client, View& view, std::unique_ptr<devsim::DeviceLink>& link,
                          std::unique_ptr<devsim::DeviceSim>& sim, uint64_t address, std::unique_ptr<Role> role,
                          Role** played, bool samePort) {
    QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
    if (client->_serialtool->connectionState() != Disconnected)
        return false;
    sim.reset();
    if (!samePort) {
        devsim::PtyLink* pty = devsim::PtyLink::openPair();
        if (!pty)
            return false;
        link.reset(pty);
        client->_serialtool->addPortName(pty->slavePath());
    }
    sim = std::make_unique<devsim::DeviceSim>(link.get(), address);
    *played = sim->addRole(std::move(role));
    const QString path = static_cast<devsim::PtyLink*>(link.get())->slavePath();
    return testsupport::connectSerial(client, view.ui->comboBox_2, view.ui->pushButton_connect, path);
}

} // namespace twrdevice
