// Trying the program without hardware, as a user does: the device simulator opens a
// pseudo-terminal and prints the line that starts the program with it; started so, the TWR
// product view lists the port, opens it with its own connect button and receives the simulated
// tags.
#include <QtTest>

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>

#include "Loc_client.h"
#include "SerialTool.h"
#include "ServicesFixture.h"
#include "s_twrView.h"
#include "testsupport.h"

using testsupport::waitFor;

class TestSimulatorPort : public QObject {
    Q_OBJECT

private slots:
    void serialViewOpensTheSimulatorsPort();
};

void TestSimulatorPort::serialViewOpensTheSimulatorsPort() {
    const QString program = QStringLiteral(UWB_BINARY_DIR "/bin/uwb-devsim");
    if (!QFileInfo::exists(program))
        QSKIP("uwb-devsim is not built");
    QProcess sim;
    sim.start(program, {QStringLiteral("--positions"), QStringLiteral("product"), QStringLiteral("--pty"),
                        QStringLiteral("--tags"), QStringLiteral("2"), QStringLiteral("--timeout"),
                        QStringLiteral("120")});
    QVERIFY(sim.waitForStarted());

    // The line to start the program with: "NAME=path program", the program beside the simulator.
    QString startLine;
    QVERIFY(waitFor(
        [&] {
            while (sim.canReadLine()) {
                const QString line = QString::fromLocal8Bit(sim.readLine()).trimmed();
                if (line.contains(QLatin1Char('=')))
                    startLine = line;
            }
            return !startLine.isEmpty();
        },
        20000));
    const QStringList words = startLine.split(QLatin1Char(' '));
    QCOMPARE(words.size(), 2);
    QCOMPARE(words[1], QStringLiteral(UWB_BINARY_DIR "/bin/uwbassistant"));
    const QString name = words[0].section(QLatin1Char('='), 0, 0);
    const QString port = words[0].section(QLatin1Char('='), 1);
    QVERIFY(port.startsWith(QLatin1String("/dev/")));
    QVERIFY(qputenv(name.toLocal8Bit().constData(), port.toLocal8Bit()));

    {
        testsupport::ServicesFixture services;
        qunsetenv(name.toLocal8Bit().constData());
        services.client->global_para.language = QStringLiteral("Chinese");
        services.client->global_para.app_name = QStringLiteral("TWR系列:Kestro系列(开发板)");
        s_twrView view;
        view.showView();
        QVERIFY(testsupport::waitExposed(&view));

        auto* ports = view.findChild<QComboBox*>(QStringLiteral("comboBox_2"));
        auto* connect = view.findChild<QPushButton*>(QStringLiteral("pushButton_connect"));
        auto* tags = view.findChild<QTableWidget*>(QStringLiteral("tableWidget_tagTable"));
        QVERIFY(ports && connect && tags);
        const int index = ports->findText(port);
        QVERIFY2(index >= 0, qPrintable(port));
        ports->setCurrentIndex(index);
        QTest::mouseClick(connect, Qt::LeftButton);
        QCOMPARE(services.client->_serialtool->connectionState(), Connected);
        QVERIFY(!ports->isEnabled());

        // The simulated tags reach the view: both get their row in the tag table.
        QVERIFY2(waitFor([&] { return tags->rowCount() >= 2; }, testsupport::kEventWaitMs), qPrintable(QString::number(tags->rowCount())));
        QTest::mouseClick(connect, Qt::LeftButton);
        QCOMPARE(services.client->_serialtool->connectionState(), Disconnected);
    }
    sim.kill();
    sim.waitForFinished();
}

UWB_TEST_MAIN(TestSimulatorPort)
#include "tst_simulatorport.moc"
