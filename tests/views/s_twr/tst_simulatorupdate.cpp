// A firmware update tried without hardware, as a user tries it: the device simulator program plays
// the device (`uwb-devsim --firmware FILE --pty`, or `--udp PORT`), the TWR product view is
// connected to it with its own controls, the image is loaded in the firmware window and
// "硬件升级" pressed. Every try ends as the device saw it, with the image whole: the simulator says
// so, the window's bar stands at 100 and the debug output holds the success, also once the
// simulator has gone and its link with it.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QToolButton>

#include <algorithm>
#include <memory>

#include "S_twrDeviceRig.h"
#include "Upgrade.h"
#include "ui_s_twrView.h"

using namespace s_twrdevice;

namespace {

const QString kProgram = QStringLiteral(UWB_BINARY_DIR "/bin/uwb-devsim");
const QString kSucceeded = QStringLiteral("设备升级成功");
const QString kLinkClosed = QStringLiteral("链路已关闭, 升级中断");

// Whether a debug line begins with the text (the program writes some details after it).
bool logged(const QStringList& lines, const QString& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(text); });
}

// An image of random bytes, the same for the same size.
QByteArray imageOf(int size) {
    QRandomGenerator random(static_cast<quint32>(size));
    QByteArray image(size, '\0');
    for (char& byte : image)
        byte = char(random.bounded(256));
    return image;
}

} // namespace

class TestSimulatorUpdate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(QFileInfo::exists(kProgram), qPrintable(kProgram)); }
    void init() { m_case = std::make_unique<testsupport::ViewCase>(); }
    void cleanup() { m_case.reset(); }

    void updateEndsWithItsSuccess_data();
    void updateEndsWithItsSuccess();

private:
    // One update through the view, the simulator started with `arguments` (its image file
    // second); `first` when the view has not had the device nor the image yet.
    void updateOnce(s_twrView& view, const QStringList& arguments, int size, bool first);

    std::unique_ptr<testsupport::ViewCase> m_case;
};

void TestSimulatorUpdate::updateEndsWithItsSuccess_data() {
    QTest::addColumn<bool>("udp");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("packets"); // how the device asks for the image
    QTest::addColumn<int>("runs");        // the simulator started again after each, the link left open
    // The race lost a report in about half the tries: many tries, of images of a few sizes.
    for (int i = 1; i <= 15; ++i)
        QTest::newRow(qPrintable(QStringLiteral("pseudo-terminal, try %1").arg(i)))
            << false << 1000 + 397 * i << "normal" << 1;
    // The largest image the default (normal) packets carry: 255 pieces of 200 bytes.
    QTest::newRow("pseudo-terminal, 51,000 bytes") << false << 51000 << "normal" << 1;
    QTest::newRow("pseudo-terminal, large packets") << false << 51000 << "large" << 1;
    QTest::newRow("UDP") << true << 4321 << "normal" << 1;
    // Normal and extended requests in turn, both of which the program answers over UDP.
    QTest::newRow("UDP, mixed packets") << true << 51000 << "mixed" << 1;
    // The same device every time it starts: the program answers it where it first heard it.
    QTest::newRow("UDP, simulator started again") << true << 4321 << "normal" << 2;
}

void TestSimulatorUpdate::updateEndsWithItsSuccess() {
    QFETCH(bool, udp);
    QFETCH(int, size);
    QFETCH(QString, packets);
    QFETCH(int, runs);
    const QByteArray image = imageOf(size);
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("device.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(image) == image.size());
    file.close();

    LocClient* client = m_case->services.client;
    client->global_para.adp_newVersion = true;
    s_twrView view;
    QStringList arguments{QStringLiteral("--firmware"), path, QStringLiteral("--packets"), packets};
    if (udp) {
        QVERIFY(openUdpProduct(view, client));
        // The device's own port, beside other tests' simulators; a device that never hears the
        // program gives up in time.
        arguments << QStringLiteral("--udp") << QString::number(client->_networktool->localPort())
                  << QStringLiteral("--device-port") << QString::number(testsupport::freeUdpPort())
                  << QStringLiteral("--timeout") << QString::number(testsupport::kEventWaitMs / 1000);
    } else {
        arguments << QStringLiteral("--pty");
    }
    for (int run = 1; run <= runs; ++run) {
        updateOnce(view, arguments, size, run == 1);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestSimulatorUpdate::updateOnce(s_twrView& view, const QStringList& arguments, int size, bool first) {
    LocClient* client = m_case->services.client;
    const bool udp = arguments.contains(QStringLiteral("--udp"));
    const QString path = arguments.value(1);
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(kProgram, arguments);
    // Its first line, unless it refused to play.
    QVERIFY(waitFor([&] { return sim.canReadLine() || sim.state() == QProcess::NotRunning; }));
    QVERIFY2(sim.canReadLine(), qPrintable(QStringLiteral("exit status %1").arg(sim.exitCode())));
    if (udp) {
        // The device announces itself; the user picks it in the anchor list (once: a device
        // started again is the one chosen).
        QTreeWidget* anchors = view.findChild<QTreeWidget*>(QStringLiteral("treeWidget_anchTable_4"));
        QVERIFY(anchors);
        QVERIFY(waitFor([&] { return anchors->topLevelItemCount() == 1; }));
        if (first) {
            QTreeWidgetItem* item = anchors->topLevelItem(0);
            QTest::mouseClick(anchors->viewport(), Qt::LeftButton, {}, anchors->visualItemRect(item).center());
        }
        QCOMPARE(m_case->services.console->m_clinet, QStringLiteral("127.0.0.1"));
    } else {
        const QString pty = QString::fromLocal8Bit(sim.readLine()).trimmed();
        QVERIFY2(pty.startsWith(QLatin1String("/dev/")), qPrintable(pty));
        client->_serialtool->addPortName(pty);
        client->global_para.app_name = QString::fromUtf8(kKestro);
        view.showView();
        QVERIFY(testsupport::connectSerial(client, view.findChild<QComboBox*>(QStringLiteral("comboBox_2")),
                                           view.findChild<QAbstractButton*>(QStringLiteral("pushButton_connect")),
                                           pty));
    }

    Upgrade* upgrade = m_case->services.upgrade;
    upgrade->showView();
    if (first) {
        Upgrade::s_openFileName = [path](QWidget*, const QString&, const QString&) { return path; };
        QTest::mouseClick(upgrade->findChild<QToolButton*>(QStringLiteral("toolButton")), Qt::LeftButton);
        upgrade->findChild<QComboBox*>(QStringLiteral("comboBox"))->setCurrentIndex(DEVTYPE_UWB);
    }
    auto* bar = upgrade->findChild<QProgressBar*>(QStringLiteral("progressBar"));
    QVERIFY(bar);

    testsupport::DebugLines debug;
    QTest::mouseClick(upgrade->findChild<QPushButton*>(QStringLiteral("pushButton")), Qt::LeftButton);
    QVERIFY(waitFor([&] { return sim.state() == QProcess::NotRunning; }, testsupport::kLongEventWaitMs));
    const QString printed = QString::fromLocal8Bit(sim.readAllStandardOutput());
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QVERIFY2(sim.exitCode() == 0, qPrintable(printed));
    QVERIFY2(printed.contains(QStringLiteral("firmware received: %1 bytes, equal to the file").arg(size)),
             qPrintable(printed));
    // The simulator's terminal has gone with it: the serial link is closed as a device that goes
    // away closes it, and the update had ended before.
    if (!udp)
        QVERIFY(waitFor([&] { return client->_serialtool->connectionState() == Disconnected; }));
    QVERIFY2(logged(debug.lines(), kSucceeded), qPrintable(debug.lines().join('\n')));
    QVERIFY2(!logged(debug.lines(), kLinkClosed), qPrintable(debug.lines().join('\n')));
    QCOMPARE(bar->value(), 100);
}

UWB_TEST_MAIN(TestSimulatorUpdate)
#include "tst_simulatorupdate.moc"
