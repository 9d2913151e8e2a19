// Trying the program without hardware, as a user does: the device simulator opens a
// pseudo-terminal and prints the line that starts the program with it; started so, the TWR
// product view lists the port, opens it with its own connect button and receives the simulated
// tags. The simulator's port acts as a real device's: what the device sends while no program has
// the port open is lost, so a program that opens it late, or again after closing it, gets what
// is sent from then on; a device that stops waits until the program has read what it sent.
#include <QtTest>

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTableWidget>

#include <sys/ioctl.h>

#include "DeviceSim.h"
#include "FrameBuilder.h"
#include "Loc_client.h"
#include "SerialTool.h"
#include "ServicesFixture.h"
#include "SimulatorProcess.h"
#include "s_twrView.h"
#include "testsupport.h"

using testsupport::Simulator;
using testsupport::waitFor;

namespace {

// The position frames read from the simulator's port, in order.
struct FramesRead {
    devsim::FrameReader reader;
    QList<devsim::ParsedFrame> frames;
    qint64 bytes = 0;      // read in all
    qint64 frameBytes = 0; // of them in whole frames

    void take(const QByteArray& chunk) {
        bytes += chunk.size();
        for (const devsim::ParsedFrame& f : reader.feed(chunk)) {
            frames << f;
            frameBytes += f.raw.size();
        }
    }
    // The stream time a frame was sent at (its first payload field), in milliseconds.
    static qint64 timeOf(const devsim::ParsedFrame& f) {
        if (f.payload.size() < 4)
            return -1;
        return qint64(uint8_t(f.payload[0])) | qint64(uint8_t(f.payload[1])) << 8 |
               qint64(uint8_t(f.payload[2])) << 16 | qint64(uint8_t(f.payload[3])) << 24;
    }
};

// Opens the simulator's port as a program opens a serial port.
bool openPort(QSerialPort& port, const QString& path) {
    port.setPortName(path);
    return port.open(QIODevice::ReadWrite);
}

// Opens the port and reads until a whole frame came: empty when the bytes begin with a frame sent
// at `notBefore` ms of the stream or later, else what came.
QString openingBeginsAt(QSerialPort& port, const QString& path, qint64 notBefore, FramesRead* read) {
    if (!openPort(port, path))
        return port.errorString();
    if (!waitFor([&] {
            read->take(port.readAll());
            return !read->frames.isEmpty();
        }))
        return QStringLiteral("no frame");
    if (read->reader.rejected() != 0)
        return QStringLiteral("%1 skipped before the first frame").arg(read->reader.rejected());
    const qint64 first = FramesRead::timeOf(read->frames.first());
    if (first < notBefore)
        return QStringLiteral("a frame of %1 ms first, one of %2 ms or later awaited").arg(first).arg(notBefore);
    return QString();
}

// The frames the simulator says went nowhere, in its latest such line after `after` lines; -1
// before there is one.
int framesLost(Simulator& sim, int after = 0) {
    static const QRegularExpression said(QStringLiteral("^No program has the port open: the last (\\d+) frames"));
    const QStringList lines = sim.lines().mid(after);
    for (int i = lines.size() - 1; i >= 0; --i) {
        const QRegularExpressionMatch m = said.match(lines[i]);
        if (m.hasMatch())
            return m.captured(1).toInt();
    }
    return -1;
}

} // namespace

class TestSimulatorPort : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void serialViewOpensTheSimulatorsPort();
    void lateOpeningGetsNoPast();
    void stoppedDeviceWaitsForItsLastFrame();
};

void TestSimulatorPort::initTestCase() {
    QVERIFY2(QFileInfo::exists(testsupport::simulatorProgram()), qPrintable(testsupport::simulatorProgram()));
}

void TestSimulatorPort::serialViewOpensTheSimulatorsPort() {
    QProcess sim;
    sim.start(testsupport::simulatorProgram(), {QStringLiteral("--positions"), QStringLiteral("product"), QStringLiteral("--pty"),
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

// The port opened a while after the simulator began: what arrives first was sent once it was
// open, none of the past. Closed with bytes still unread and opened again later: none of those
// bytes, nor anything sent meanwhile, arrives.
void TestSimulatorPort::lateOpeningGetsNoPast() {
    const int tags = 2;
    const int periodMs = 10; // a round of frames, one a tag, every 10 ms
    Simulator sim({"--positions", "product", "--pty", "--tags", QString::number(tags), "--rate", "100"});
    const QString path = sim.ptyPath();
    QVERIFY2(path.startsWith(QLatin1String("/dev/")), qPrintable(path));
    // Two seconds of the stream gone by, by the simulator's own count.
    QVERIFY2(waitFor([&] { return framesLost(sim) >= 200 * tags; }), qPrintable(sim.lines().join('\n')));
    const qint64 lostUntil = qint64(framesLost(sim) / tags - 1) * periodMs;

    // What comes first was sent at most a second before the last frame that was lost.
    QSerialPort port;
    FramesRead read;
    QCOMPARE(openingBeginsAt(port, path, lostUntil - 1000, &read), QString());

    // The program stops reading: what comes waits in the terminal, and the port is closed so.
    port.setReadBufferSize(256);
    QVERIFY(waitFor([&] {
        int waiting = 0;
        return ::ioctl(port.handle(), FIONREAD, &waiting) == 0 && waiting >= 2048;
    }));
    read.take(port.readAll());
    const qint64 lastRead = FramesRead::timeOf(read.frames.last());
    const int before = sim.lines().size();
    port.close();
    // A second of the stream gone by since the simulator saw the port closed.
    QVERIFY2(waitFor([&] { return framesLost(sim, before) >= 100 * tags; }), qPrintable(sim.lines().join('\n')));

    FramesRead again;
    QCOMPARE(openingBeginsAt(port, path, lastRead + 100 * periodMs, &again), QString());
}

// A timed run whose port was opened in time and not read until the device stopped: read slowly
// afterwards, in small pieces, it gives every frame the device sent, whole, and the simulator
// leaves once the last byte is read.
void TestSimulatorPort::stoppedDeviceWaitsForItsLastFrame() {
    Simulator sim({"--positions", "product", "--pty", "--tags", "50", "--timeout", "2"});
    const QString path = sim.ptyPath();
    QVERIFY2(path.startsWith(QLatin1String("/dev/")), qPrintable(path));
    QSerialPort port;
    const int piece = 256;
    port.setReadBufferSize(piece);
    QVERIFY2(openPort(port, path), qPrintable(port.errorString()));
    QVERIFY2(sim.waitForLine(QStringLiteral("Stopped after 2 s.")), qPrintable(sim.lines().join('\n')));
    QVERIFY(!sim.finished());

    FramesRead read;
    while (!sim.finished()) {
        // A slow reader: a small piece at a time, every few milliseconds, for longer than the
        // simulator waits for a reader that reads nothing.
        QVERIFY(waitFor([&] { return port.bytesAvailable() > 0 || sim.finished(); }));
        // Far more than the terminal and the simulator's queue hold: it went on after its stop.
        QVERIFY2(read.bytes <= 4 * devsim::PtyLink::kMaxQueued, qPrintable(QString::number(read.bytes)));
        read.take(port.read(piece));
        QTest::qWait(15);
    }
    read.take(port.readAll());
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
    const QString sent = sim.lines().value(sim.lines().size() - 1);
    QVERIFY2(sent.startsWith(QLatin1String("frames sent: ")), qPrintable(sim.lines().join('\n')));
    QCOMPARE(read.reader.rejected(), 0);
    QCOMPARE(read.frameBytes, read.bytes);
    QCOMPARE(read.frames.size(), sent.mid(13).toInt());
}

UWB_TEST_MAIN(TestSimulatorPort)
#include "tst_simulatorport.moc"
