// The device simulator program as a new user meets it: its help names every role with the
// options it takes and those it refuses, a command line it cannot play is refused with what is
// wrong with it, a role plays until it is stopped unless it is given a time, which it keeps
// whether or not anyone reads it, every device prints the text commands it gets, in frames or
// not, and every
// settings page of every view, opened on the simulator's link as a user opens it, reads its
// device's settings; on the TWR pages a write, a save and a restore reach the device as well, on
// the AOA pages a factory reset brings the device's first settings back, and a UDP anchor started
// again is the device the program knows.
// The pages are tested in groups of a few views each, a test function per group: each page opens
// a view and runs batches of commands, which on a busy machine take long enough that all of them
// in one function would come near the time Qt Test gives a function.
#include <QtTest>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTreeWidget>
#include <QUdpSocket>

#include <memory>

#include "../views/twr/TwrDeviceChecks.h"
#include "CmdQueue.h"
#include "FrameBuilder.h"
#include "Console.h"
#include "QueueChecks.h"
#include "Loc_client.h"
#include "NetworkTool.h"
#include "SerialTool.h"
#include "ServicesFixture.h"
#include "SimulatorProcess.h"
#include "m_aoaView.h"
#include "m_twrView.h"
#include "m_zaraView.h"
#include "s_aoaView.h"
#include "s_twrView.h"
#include "s_zaraView.h"
#include "t_deoView.h"
#include "testsupport.h"

using testsupport::Simulator;
using testsupport::waitFor;

namespace {

const QString kDone = QStringLiteral("操作完成");
const QString kUntilStopped = QStringLiteral("Runs until stopped (Ctrl+C).");

using ViewMaker = ProductView* (*)();
template <typename View> ProductView* make() { return new View; }

// Each role as the help is to show it: how it is chosen, and every option it takes.
struct RoleOptions {
    const char* selector;
    QStringList options;
};

const RoleOptions kRoles[] = {
    {"--firmware", {"--pty", "--udp", "--device-port", "--packets", "--type", "--address", "--timeout"}},
    {"--positions",
     {"--pty", "--udp", "--device-port", "--anchors", "--tags", "--rate", "--noise", "--dropout",
      "--dropout-keeps-bit", "--seed", "--wrong-check", "--rounds", "--device", "--timeout"}},
    {"zara", {"--pty", "--id", "--peers", "--interval", "--silent", "--timeout"}},
    {"--deo", {"--pty", "--peers", "--interval", "--address", "--timeout"}},
    {"--aoa-anchor", {"--pty", "--device", "--address", "--timeout"}},
    {"--aoa-360", {"--pty", "--address", "--timeout"}},
    {"--aoa-old", {"--pty", "--timeout"}},
};

// The role's section of the help: from its usage line "uwb-devsim <selector> ..." to the next one.
QString helpSection(const QString& help, const QString& selector) {
    QString section;
    for (const QString& s : help.split(QStringLiteral("\nuwb-devsim ")))
        if (s.startsWith(selector + QLatin1Char(' ')))
            section = s;
    return section;
}

// The help as the program prints it.
QString helpText() {
    Simulator sim({QStringLiteral("--help")});
    if (!waitFor([&] { return sim.finished(); }))
        return QString();
    return sim.lines().join(QLatin1Char('\n'));
}

// A settings page of a view, opened on the simulator's link.
struct PageRig {
    std::unique_ptr<Simulator> sim;
    QStringList arguments; // the simulator's, its link among them
    std::unique_ptr<ProductView> view;

    template <typename T> T* child(const QString& name) const { return view->findChild<T*>(name); }

    // Clicks a page button that starts a batch and waits for the batch's end: its result, as the
    // page's tip line shows it.
    QString runBatch(const QString& button) {
        auto* b = child<QAbstractButton>(button);
        if (!b)
            return QStringLiteral("no button ") + button;
        CmdQueue* queue = view->commandQueue();
        QTest::mouseClick(b, Qt::LeftButton);
        if (!queue->timer()->isActive())
            return QStringLiteral("no batch started");
        if (!testsupport::waitBatchOver(queue))
            return QStringLiteral("the batch stopped going on");
        return queue->tipLine() ? queue->tipLine()->text() : QStringLiteral("no tip line");
    }
};

} // namespace

Q_DECLARE_METATYPE(ViewMaker)

class TestSimulatorProgram : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void helpListsEveryRole_data();
    void helpListsEveryRole();
    void refusesWhatItCannotHonour_data();
    void refusesWhatItCannotHonour();
    void saysWhatIsWrong_data();
    void saysWhatIsWrong();
    void devicePortTakenEndsTheRun_data();
    void devicePortTakenEndsTheRun();
    void playsUntilStopped_data();
    void playsUntilStopped();
    void keepsTimeWhenNobodyReads_data();
    void keepsTimeWhenNobodyReads();
    void printsLinesOutsideFrames_data();
    void printsLinesOutsideFrames();
    void aoaProductPagesRead_data() { pageReadRows(Views::AoaProduct); }
    void aoaProductPagesRead() { pageReads(); }
    void aoa360PagesRead_data() { pageReadRows(Views::Aoa360); }
    void aoa360PagesRead() { pageReads(); }
    void aoaModulePagesRead_data() { pageReadRows(Views::AoaModule); }
    void aoaModulePagesRead() { pageReads(); }
    void deoAndZaraPagesRead_data() { pageReadRows(Views::DeoAndZara); }
    void deoAndZaraPagesRead() { pageReads(); }
    void twrProductSettingsReachTheDevice_data() { twrSettingsRows(Views::TwrProduct); }
    void twrProductSettingsReachTheDevice() { twrSettingsReachTheDevice(); }
    void twrOldProtocolSettingsReachTheDevice_data() { twrSettingsRows(Views::TwrOldProtocol); }
    void twrOldProtocolSettingsReachTheDevice() { twrSettingsReachTheDevice(); }
    void twrModuleSettingsReachTheDevice_data() { twrSettingsRows(Views::TwrModule); }
    void twrModuleSettingsReachTheDevice() { twrSettingsReachTheDevice(); }
    void deoRoleOutlivesRestore_data();
    void deoRoleOutlivesRestore();
    void aoaFactoryResetReadsBack_data();
    void aoaFactoryResetReadsBack();
    void udpAnchorAnswersAfterRestart();

private:
    // The groups of views whose pages a test function covers.
    enum class Views { AoaProduct, Aoa360, AoaModule, DeoAndZara, TwrProduct, TwrOldProtocol, TwrModule };

    // A settings page reads its device's settings: the rows of one group.
    static void pageReadRows(Views views);
    void pageReads();
    // Read, write, save and restore on a TWR page reach the device: the rows of one group.
    static void twrSettingsRows(Views views);
    void twrSettingsReachTheDevice();

    // Opens the view of the product on the simulator started with `arguments`: over its
    // pseudo-terminal, or (`udpAnchor` 0 or more) on the view's UDP port, talking to that anchor.
    void openPage(PageRig* rig, ViewMaker maker, const QString& product, bool newProtocol, QStringList arguments,
                  int udpAnchor);
    // Clicks the UDP anchor (0 for 127.0.0.2) in the anchor page's list, as the user chooses it.
    void chooseUdpAnchor(const PageRig& rig, int anchor);

    std::unique_ptr<testsupport::ViewCase> m_case;
};

void TestSimulatorProgram::initTestCase() {
    QVERIFY2(QFileInfo::exists(testsupport::simulatorProgram()), qPrintable(testsupport::simulatorProgram()));
}

void TestSimulatorProgram::init() { m_case = std::make_unique<testsupport::ViewCase>(); }

void TestSimulatorProgram::cleanup() { m_case.reset(); }

void TestSimulatorProgram::helpListsEveryRole_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("-h") << QStringList{"-h"};
    QTest::newRow("asked with the positions role") << QStringList{"--positions", "product", "--help"};
    QTest::newRow("asked with the ZARA role") << QStringList{"zara", "--help"};
    QTest::newRow("asked with the DEO role") << QStringList{"--deo", "anchor", "--help"};
    QTest::newRow("asked with an AOA role") << QStringList{"--aoa-360", "--help"};
}

void TestSimulatorProgram::helpListsEveryRole() {
    QFETCH(QStringList, arguments);
    Simulator sim(arguments);
    QVERIFY(waitFor([&] { return sim.finished(); }));
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
    const QString help = sim.lines().join(QLatin1Char('\n'));

    // Each role has its own section naming each of the role's options among those it takes (an
    // option may also be named among those refused with another).
    for (const RoleOptions& role : kRoles) {
        const QString selector = QString::fromLatin1(role.selector);
        const QString section = helpSection(help, selector).section(QStringLiteral("Refused (exit status 2):"), 0, 0);
        QVERIFY2(!section.isEmpty(), qPrintable(selector + QStringLiteral(" is missing from:\n") + help));
        for (const QString& option : role.options)
            QVERIFY2(section.contains(QRegularExpression(QStringLiteral("(^|[ ,])%1([ ,]|$)")
                                                            .arg(QRegularExpression::escape(option)),
                                                        QRegularExpression::MultilineOption)),
                     qPrintable(selector + QStringLiteral(" without ") + option + QStringLiteral(":\n") + section));
    }
}

// An option a role cannot honour ends it at once with exit status 2 and a message naming the
// option, rather than being ignored; the role's help names it among those refused.
void TestSimulatorProgram::refusesWhatItCannotHonour_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("selector"); // of the role's help section
    QTest::addColumn<QString>("option");

    const QString port = QString::number(testsupport::freeUdpPort());
    const QString bin = QStringLiteral(UWB_SOURCE_DIR "/README.md");
    QTest::newRow("AOA anchor over UDP") << QStringList{"--aoa-anchor", "--udp", port} << "--aoa-anchor" << "--udp";
    QTest::newRow("AOA tag over UDP") << QStringList{"--aoa-anchor", "--device", "tag", "--udp", port}
                                      << "--aoa-anchor" << "--udp";
    QTest::newRow("360 AOA over UDP") << QStringList{"--aoa-360", "--udp", port} << "--aoa-360" << "--udp";
    QTest::newRow("360 AOA as a tag") << QStringList{"--aoa-360", "--device", "tag"} << "--aoa-360" << "--device";
    QTest::newRow("old AOA over UDP") << QStringList{"--aoa-old", "--udp", port} << "--aoa-old" << "--udp";
    QTest::newRow("old AOA as a tag") << QStringList{"--aoa-old", "--device", "tag"} << "--aoa-old" << "--device";
    QTest::newRow("old AOA with an address") << QStringList{"--aoa-old", "--address", "0A0B"} << "--aoa-old"
                                             << "--address";
    QTest::newRow("DEO over UDP") << QStringList{"--deo", "anchor", "--udp", port} << "--deo" << "--udp";
    QTest::newRow("ZARA over UDP") << QStringList{"zara", "--pty", "--udp", port} << "zara" << "--udp";
    QTest::newRow("positions with an address")
        << QStringList{"--positions", "product", "--pty", "--address", "0A0B"} << "--positions" << "--address";
    QTest::newRow("firmware as a tag") << QStringList{"--firmware", bin, "--pty", "--device", "tag"} << "--firmware"
                                       << "--device";
    // The program serves large pieces of an update on its serial port alone.
    QTest::newRow("firmware, large packets over UDP")
        << QStringList{"--firmware", bin, "--udp", port, "--packets", "large"} << "--firmware" << "--packets";
    QTest::newRow("firmware, a device port on a pseudo-terminal")
        << QStringList{"--firmware", bin, "--pty", "--device-port", port} << "--firmware" << "--device-port";
    QTest::newRow("positions, a device port on a pseudo-terminal")
        << QStringList{"--positions", "product", "--pty", "--device-port", port} << "--positions" << "--device-port";
}

// What is wrong with a command line is said as it is, and nothing is played: exit status 2.
void TestSimulatorProgram::saysWhatIsWrong_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("said"); // on standard error

    QTest::newRow("no role") << QStringList()
                             << QStringList{"uwb-devsim --firmware FILE", "uwb-devsim --positions", "uwb-devsim zara",
                                            "uwb-devsim --deo", "uwb-devsim --aoa-anchor", "uwb-devsim --aoa-360",
                                            "uwb-devsim --aoa-old", "--help"};
    // An option's value left out: the next option is no value.
    QTest::newRow("firmware file left out") << QStringList{"--firmware", "--pty"}
                                            << QStringList{"--firmware needs a value"};
    QTest::newRow("tag count left out") << QStringList{"--positions", "product", "--pty", "--tags", "--timeout", "1"}
                                        << QStringList{"--tags needs a value"};
    QTest::newRow("time left out at the end") << QStringList{"--aoa-anchor", "--timeout"}
                                              << QStringList{"--timeout needs a value"};
    QTest::newRow("frame kind left out") << QStringList{"--positions", "--udp", "8080"}
                                         << QStringList{"--positions needs a value"};
    QTest::newRow("a stray word") << QStringList{"--aoa-anchor", "stray", "--timeout", "1"}
                                  << QStringList{"--aoa-anchor takes no argument \"stray\""};
}

void TestSimulatorProgram::saysWhatIsWrong() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, said);
    Simulator sim(arguments, QProcess::SeparateChannels);
    QVERIFY(waitFor([&] { return sim.finished(); }));
    const QString errors = sim.errorText();
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(sim.process().exitCode() == 2, qPrintable(sim.lines().join('\n') + errors));
    QCOMPARE(sim.lines(), QStringList());
    for (const QString& text : said)
        QVERIFY2(errors.contains(text), qPrintable(text + QStringLiteral(" missing from:\n") + errors));
}

// A UDP device has its own port, and holds it alone: a simulator started on a port that another
// one (or another program) holds ends at once, saying whose address and port it is and how to
// choose another.
void TestSimulatorProgram::devicePortTakenEndsTheRun_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("address"); // where the port is held
    QTest::addColumn<bool>("bySimulator"); // held by a simulator of the same role, else by a socket
    QTest::newRow("firmware, beside another simulator")
        << QStringList{"--firmware", QStringLiteral(UWB_SOURCE_DIR "/README.md")} << "127.0.0.1" << true;
    QTest::newRow("positions, beside another simulator") << QStringList{"--positions", "product"} << "127.0.0.2"
                                                         << true;
    QTest::newRow("positions, the second anchor's port held") << QStringList{"--positions", "product"}
                                                              << "127.0.0.3" << false;
}

void TestSimulatorProgram::devicePortTakenEndsTheRun() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, address);
    QFETCH(bool, bySimulator);
    const QString devicePort = QString::number(testsupport::freeUdpPort());
    std::unique_ptr<Simulator> first;
    QUdpSocket holder;
    if (bySimulator) {
        first = std::make_unique<Simulator>(arguments + QStringList{"--udp", QString::number(testsupport::freeUdpPort()),
                                                                    "--device-port", devicePort});
        QVERIFY2(first->waitForLine(kUntilStopped), qPrintable(first->lines().join('\n')));
    } else {
        QVERIFY(holder.bind(QHostAddress(address), quint16(devicePort.toInt()), QAbstractSocket::DontShareAddress));
    }

    // (Given a time, one that got the port anyway ends by itself too.)
    Simulator second(arguments + QStringList{"--udp", QString::number(testsupport::freeUdpPort()), "--device-port",
                                             devicePort, "--timeout", "1"},
                     QProcess::SeparateChannels);
    QVERIFY(waitFor([&] { return second.finished(); }));
    const QString errors = second.errorText();
    QVERIFY2(second.process().exitCode() == 2, qPrintable(second.lines().join('\n') + errors));
    QVERIFY2(errors.contains(QStringLiteral("port %1 on %2").arg(devicePort, address)), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("another simulator")), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("--device-port")), qPrintable(errors));
}

void TestSimulatorProgram::refusesWhatItCannotHonour() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, selector);
    QFETCH(QString, option);
    // Given a time, a role that took the option anyway ends by itself too.
    Simulator sim(arguments << QStringLiteral("--timeout") << QStringLiteral("1"), QProcess::SeparateChannels);
    QVERIFY(waitFor([&] { return sim.finished(); }));
    const QString errors = sim.errorText();
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(sim.process().exitCode() == 2, qPrintable(sim.lines().join('\n') + errors));
    // It played nothing: no pseudo-terminal, no run.
    QCOMPARE(sim.lines(), QStringList());
    QVERIFY2(errors.contains(option), qPrintable(errors));

    const QString section = helpSection(helpText(), selector);
    const int refused = section.indexOf(QStringLiteral("Refused (exit status 2):"));
    QVERIFY2(refused >= 0, qPrintable(section));
    QVERIFY2(section.mid(refused).contains(QRegularExpression(
                 QStringLiteral("[\\s,(]%1[\\s,)]").arg(QRegularExpression::escape(option)))),
             qPrintable(section));
}

void TestSimulatorProgram::playsUntilStopped_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("timed");

    const QStringList firmware{"--firmware", QStringLiteral(UWB_SOURCE_DIR "/README.md"), "--pty"};
    const QStringList positions{"--positions", "product", "--pty"};
    // Ports of its own, beside other tests' simulators.
    const QStringList udp{"--positions", "old", "--udp", QString::number(testsupport::freeUdpPort()),
                          "--device-port", QString::number(testsupport::freeUdpPort())};
    const QStringList deo{"--deo", "anchor"};
    const QStringList zara{"zara", "--pty"};
    const QStringList aoa{"--aoa-anchor"};
    const QStringList seconds{"--timeout", "1"};
    QTest::newRow("firmware") << firmware << false;
    QTest::newRow("positions") << positions << false;
    QTest::newRow("positions over UDP") << udp << false;
    QTest::newRow("DEO") << deo << false;
    QTest::newRow("ZARA") << zara << false;
    QTest::newRow("AOA") << aoa << false;
    QTest::newRow("firmware, 1 s") << firmware + seconds << true;
    QTest::newRow("positions, 1 s") << positions + seconds << true;
    QTest::newRow("DEO, 1 s") << deo + seconds << true;
    QTest::newRow("ZARA, 1 s") << zara + seconds << true;
    QTest::newRow("AOA, 1 s") << aoa + seconds << true;
}

void TestSimulatorProgram::playsUntilStopped() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, timed);
    Simulator sim(arguments);
    // It says how its run ends; given a time, it ends then by itself.
    QVERIFY2(sim.waitForLine(timed ? QStringLiteral("Stops after 1 s.") : kUntilStopped),
             qPrintable(sim.lines().join(QLatin1Char('\n'))));
    if (timed) {
        QVERIFY(waitFor([&] { return sim.finished(); }));
        QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    } else {
        QVERIFY(!sim.finished());
    }
}

// A device whose pseudo-terminal nobody reads keeps playing, and stops when its time is up: its
// sends never wait for a reader.
void TestSimulatorProgram::keepsTimeWhenNobodyReads_data() {
    QTest::addColumn<QString>("frames");
    QTest::newRow("product frames") << "product";
    QTest::newRow("module frames") << "module";
    QTest::newRow("old frames") << "old";
}

void TestSimulatorProgram::keepsTimeWhenNobodyReads() {
    QFETCH(QString, frames);
    Simulator sim({"--positions", frames, "--pty", "--tags", "50", "--timeout", "2"});
    QVERIFY(sim.waitForLine(QStringLiteral("Stops after 2 s.")));
    // Far more than fills the terminal goes out in these seconds; only a send that waits for a
    // reader keeps it from ending.
    QVERIFY2(waitFor([&] { return sim.finished(); }), qPrintable(sim.lines().join('\n')));
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
    QVERIFY2(sim.lines().last().startsWith(QLatin1String("frames sent: ")), qPrintable(sim.lines().join('\n')));
}

// A text command that comes without a frame, as the old protocol sends it (the pages of the old
// protocol write bare lines to whatever device is on the link), is printed as every other command,
// in its place among those that come in frames.
void TestSimulatorProgram::printsLinesOutsideFrames_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("takesFrameCommands"); // a device that prints the commands of frames too
    const QString bin = QStringLiteral(UWB_SOURCE_DIR "/README.md");
    QTest::newRow("firmware") << QStringList{"--firmware", bin, "--pty"} << false;
    QTest::newRow("positions, product frames") << QStringList{"--positions", "product", "--pty"} << true;
    QTest::newRow("positions, module frames") << QStringList{"--positions", "module", "--pty"} << true;
    QTest::newRow("ZARA") << QStringList{"zara", "--pty"} << true;
    QTest::newRow("DEO anchor") << QStringList{"--deo", "anchor"} << true;
    QTest::newRow("DEO high performance") << QStringList{"--deo", "high"} << true;
    QTest::newRow("AOA anchor") << QStringList{"--aoa-anchor"} << true;
    QTest::newRow("360 AOA") << QStringList{"--aoa-360"} << true;
}

void TestSimulatorProgram::printsLinesOutsideFrames() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, takesFrameCommands);
    Simulator sim(arguments);
    const QString path = sim.ptyPath();
    QVERIFY2(path.startsWith(QLatin1String("/dev/")), qPrintable(path));
    SerialTool* serial = m_case->services.client->_serialtool;
    serial->addPortName(path);
    serial->connectSerialPort(path);
    QCOMPARE(serial->connectionState(), Connected);
    // A command in a frame, a bare line and another frame, at once.
    const auto command = [](const char* text) {
        return devsim::pcFrame(Cmd_Type_uwb_anccfg, Cmd_Direct_C_Req, ADDR_ALL_DEVICES, QByteArray(text) + "\r\n");
    };
    QByteArray bytes = command("GETVER") + "setcfg 3 1 50 1111 1 1f\r\n" + command("GETCFG");
    serial->writeData(bytes.data(), bytes.size());
    QStringList expected{"command: setcfg 3 1 50 1111 1 1f"};
    if (takesFrameCommands)
        expected = QStringList{"command: GETVER"} + expected + QStringList{"command: GETCFG"};
    QVERIFY2(sim.waitForLine(expected.last()), qPrintable(sim.lines().join('\n')));
    QCOMPARE(sim.lines().filter(QRegularExpression(QStringLiteral("^command: "))), expected);
    serial->closeSerialPort();
}

void TestSimulatorProgram::openPage(PageRig* rig, ViewMaker maker, const QString& product, bool newProtocol,
                                    QStringList arguments, int udpAnchor) {
    LocClient* client = m_case->services.client;
    client->global_para.app_name = product;
    client->global_para.adp_newVersion = newProtocol;
    if (udpAnchor < 0) {
        rig->arguments = arguments;
        rig->sim = std::make_unique<Simulator>(arguments);
        const QString path = rig->sim->ptyPath();
        QVERIFY2(path.startsWith(QLatin1String("/dev/")), qPrintable(path));
        client->_serialtool->addPortName(path);
        rig->view.reset(maker());
        rig->view->showView();
        QVERIFY(testsupport::waitExposed(rig->view.get()));
        QVERIFY(testsupport::connectSerial(client, rig->child<QComboBox>(QStringLiteral("comboBox_2")),
                                           rig->child<QAbstractButton>(QStringLiteral("pushButton_connect")), path));
        return;
    }
    // The UDP product: its port opened first, then the anchors send to it; the user picks one
    // of them in the anchor list.
    rig->view.reset(maker());
    rig->view->showView();
    QVERIFY(testsupport::waitExposed(rig->view.get()));
    const quint16 port = testsupport::openOnFreeUdpPort([&](quint16 p) {
        rig->child<QLineEdit>(QStringLiteral("lineEdit"))->setText(QString::number(p));
        QTest::mouseClick(rig->child<QAbstractButton>(QStringLiteral("pushButton_open")), Qt::LeftButton);
        return client->_networktool->connectionState() == Connected;
    });
    QVERIFY(port != 0);
    // The anchors' own port, beside other tests' simulators.
    rig->arguments = arguments << QStringLiteral("--udp") << QString::number(port) << QStringLiteral("--device-port")
                               << QString::number(testsupport::freeUdpPort());
    rig->sim = std::make_unique<Simulator>(rig->arguments);
    auto* anchors = rig->child<QTreeWidget>(QStringLiteral("treeWidget_anchTable_4"));
    QVERIFY(anchors);
    // All four anchors of the default layout, so that the list is built for the last time; it is
    // sorted by address, and the simulator's anchors' addresses follow their numbers.
    QVERIFY(waitFor([&] { return anchors->topLevelItemCount() == 4; }));
    chooseUdpAnchor(*rig, udpAnchor);
}

void TestSimulatorProgram::chooseUdpAnchor(const PageRig& rig, int anchor) {
    auto* anchors = rig.child<QTreeWidget>(QStringLiteral("treeWidget_anchTable_4"));
    QVERIFY(anchors);
    QTreeWidgetItem* item = anchors->topLevelItem(anchor);
    QVERIFY(item);
    anchors->scrollToItem(item);
    QTest::mouseClick(anchors->viewport(), Qt::LeftButton, {}, anchors->visualItemRect(item).center());
    QCOMPARE(m_case->services.console->m_clinet, QStringLiteral("127.0.0.%1").arg(2 + anchor));
}

namespace {

const char kKestro[] = "TWR系列:Kestro系列(开发板)";
const char kVarn[] = "TWR系列:Varn系列(消费级产品)";
const char kTwrModule[] = "Dask模组:TWR应用";

} // namespace

void TestSimulatorProgram::pageReadRows(Views views) {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<ViewMaker>("maker");
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("newProtocol");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QStringList>("shows");   // "field=value" after the read, as a user sees it
    QTest::addColumn<QStringList>("printed"); // commands the simulator says it got

    const QString aoaBoard = QStringLiteral("AOA系列:开发板(验证级产品)");
    const QString aoaModule = QStringLiteral("Dask模组:AOA应用");
    const QString deo = QStringLiteral("DEO系列:Kestro系列(开发板)");
    const QStringList aoaAnchor{"--aoa-anchor"};
    const QStringList aoaTag{"--aoa-anchor", "--device", "tag"};
    const QStringList aoa360{"--aoa-360"};
    // What the AOA pages read, and the tag lists the view asks for when the link comes up.
    const QStringList anchorRead{"getDlist", "getKList", "GETCFG", "GETFILTER", "GETSLOT", "GETVER"};
    const QStringList tagRead{"GETID", "GETTAG", "GETTYPE", "GETVER"};
    // The tag's versions, its ID and its type on the tag page.
    const QStringList tagShown{"lineEdit_16=V3.2.1", "lineEdit_18=AOA-H2", "lineEdit_25=0011223344556677",
                               "lineEdit_24=手环"};

    testsupport::TablePart<Views> rows(views);
    auto row = [&](const QByteArray& name, const QStringList& arguments, ViewMaker maker,
                   const QString& product, bool newProtocol, const char* read, const QStringList& shows,
                   const QStringList& printed) {
        rows.newRow(name.constData())
            << arguments << maker << product << newProtocol << QString::fromLatin1(read) << shows << printed;
    };
    // The anchor and tag pages of an AOA view, the tag page read from the anchor and from a tag.
    auto aoaPages = [&](const QByteArray& view, ViewMaker maker, const QString& product,
                        const QStringList& anchor) {
        row(view + ", anchor page", anchor, maker, product, true, "pushButton_read", {"lineEdit_2=V3.2.1"},
            anchorRead);
        row(view + ", tag page", anchor, maker, product, true, "pushButton_read_4", {}, tagRead);
        row(view + ", tag page from a tag", aoaTag, maker, product, true, "pushButton_read_4", tagShown,
            tagRead);
    };
    rows.part(Views::AoaProduct);
    aoaPages("AOA product", &make<s_aoaView>, aoaBoard, aoaAnchor);
    row("AOA product, old protocol", {"--aoa-old"}, &make<s_aoaView>, aoaBoard, false, "pushButton_read_3",
        {"lineEdit_8=V3.2.1"}, {"getDlist", "getKList", "GETCFG", "GETVER"});
    rows.part(Views::Aoa360);
    aoaPages("AOA 360", &make<s_aoaView>, s_aoaView::FullAngleProduct, aoa360);
    row("AOA 360, 360 page", aoa360, &make<s_aoaView>, s_aoaView::FullAngleProduct, true, "pushButton_read_5",
        {"lineEdit_35=V1.0.4", "lineEdit_36=AOA360-H1"}, {"EM_GETVER", "EM_GMODE"});
    rows.part(Views::AoaModule);
    aoaPages("AOA module", &make<m_aoaView>, aoaModule, aoaAnchor);
    rows.part(Views::DeoAndZara);
    // The role box shows item 2 "基站" for an anchor, item 1 "标签" for a tag.
    row("DEO, anchor page", {"--deo", "anchor"}, &make<t_deoView>, deo, true, "pushButton_read",
        {"comboBox_7=2"}, {"GETALARM", "GETANTD", "GETCFG", "GETVER"});
    row("DEO, tag page", {"--deo", "tag"}, &make<t_deoView>, deo, true, "pushButton_read_4", {"comboBox_8=1"},
        {"GETALARM", "GETCFG", "GETTAG", "GETTYPE", "GETVER"});
    row("DEO high performance", {"--deo", "high"}, &make<t_deoView>,
        QStringLiteral("DEO系列:Kestro系列(高性能产品)"), true, "pushButton_read_6", {"comboBox_14=2"},
        {"GETANTD", "GETCFG", "GETVER"});
    row("ZARA module", {"zara", "--pty"}, &make<m_zaraView>, QStringLiteral("Dask模组:ZARA应用"), true,
        "pushButton_read", {}, {"GETCFG", "GETVER"});
    row("ZARA product", {"zara", "--pty"}, &make<s_zaraView>, QStringLiteral("ZARA系列:Dask系列"), true,
        "pushButton_read", {}, {"GETCFG", "GETVER"});
}

void TestSimulatorProgram::pageReads() {
    QFETCH(QStringList, arguments);
    QFETCH(ViewMaker, maker);
    QFETCH(QString, product);
    QFETCH(bool, newProtocol);
    QFETCH(QString, read);
    QFETCH(QStringList, shows);
    QFETCH(QStringList, printed);
    PageRig rig;
    openPage(&rig, maker, product, newProtocol, arguments, -1);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(rig.runBatch(read), kDone);
    QStringList fields;
    for (const QString& shown : shows)
        fields << shown.section(QLatin1Char('='), 0, 0);
    QCOMPARE(twrdevice::shownAll(rig.view.get(), fields), shows);
    // Every command the device got is in its output, the read's and the tag lists' alike.
    for (const QString& command : printed)
        QVERIFY2(rig.sim->waitForLine(QStringLiteral("command: ") + command),
                 qPrintable(command + QStringLiteral(" missing from:\n") + rig.sim->lines().join('\n')));
}

void TestSimulatorProgram::twrSettingsRows(Views views) {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<ViewMaker>("maker");
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("newProtocol");
    QTest::addColumn<int>("udpAnchor"); // -1: over the pseudo-terminal
    QTest::addColumn<QString>("page");  // the suffix of the page's button names
    QTest::addColumn<QStringList>("read"); // "field=text" the first read shows
    QTest::addColumn<QString>("field");    // a field the test writes
    QTest::addColumn<int>("factory");      // its value in a device as it leaves the factory

    testsupport::TablePart<Views> rows(views);
    rows.part(Views::TwrProduct);
    rows.newRow("product, anchor page")
        << QStringList{"--positions", "product", "--pty"} << &make<s_twrView> << QString::fromUtf8(kKestro)
        << true << -1 << "_4" << QStringList{"lineEdit_27=V3.6.1"} << "spinBox_24" << 16418;
    rows.newRow("product, tag page") << QStringList{"--positions", "product", "--pty", "--device", "tag"}
                                     << &make<s_twrView> << QString::fromUtf8(kKestro) << true << -1 << "_2"
                                     << QStringList{"lineEdit_4=V3.6.1", "comboBox_10=0"} << "spinBox_11"
                                     << 90;
    rows.newRow("product over UDP, anchor 2")
        << QStringList{"--positions", "product"} << &make<s_twrView> << QString::fromUtf8(kVarn) << true << 2
        << "_4" << QStringList{"lineEdit_27=V3.6.1", "spinBox_23=2"} << "spinBox_24" << 16418;
    rows.part(Views::TwrOldProtocol);
    rows.newRow("product, old protocol")
        << QStringList{"--positions", "old", "--pty"} << &make<s_twrView> << QString::fromUtf8(kKestro)
        << false << -1 << "" << QStringList{"lineEdit_2=V3.6.1"} << "spinBox_8" << 16418;
    rows.part(Views::TwrModule);
    rows.newRow("module") << QStringList{"--positions", "module", "--pty"}
                          << &make<m_twrView> << QString::fromUtf8(kTwrModule) << true << -1 << ""
                          << QStringList{"lineEdit_4=M2.1.0"} << "spinBox_9" << 3070;
}

void TestSimulatorProgram::twrSettingsReachTheDevice() {
    QFETCH(QStringList, arguments);
    QFETCH(ViewMaker, maker);
    QFETCH(QString, product);
    QFETCH(bool, newProtocol);
    QFETCH(int, udpAnchor);
    QFETCH(QString, page);
    QFETCH(QStringList, read);
    QFETCH(QString, field);
    QFETCH(int, factory);
    PageRig rig;
    openPage(&rig, maker, product, newProtocol, arguments, udpAnchor);
    if (QTest::currentTestFailed())
        return;
    const auto button = [&page](const char* action) { return QStringLiteral("pushButton_%1%2").arg(action, page); };
    auto* box = rig.child<QSpinBox>(field);
    QVERIFY(box);

    // Read all: the device's settings fill the page.
    QCOMPARE(rig.runBatch(button("read")), kDone);
    QStringList names;
    for (const QString& shown : read)
        names << shown.section(QLatin1Char('='), 0, 0);
    QCOMPARE(twrdevice::shownAll(rig.view.get(), names), read);
    QCOMPARE(box->value(), factory);

    // Write all with a changed field, then read back what the device holds.
    const int written = factory + 7;
    box->setValue(written);
    QCOMPARE(rig.runBatch(button("write")), kDone);
    box->setValue(factory + 1);
    QCOMPARE(rig.runBatch(button("read")), kDone);
    QCOMPARE(box->value(), written);

    // Save reaches the device; restore brings its factory settings back.
    QTest::mouseClick(rig.child<QAbstractButton>(button("save")), Qt::LeftButton);
    QVERIFY2(rig.sim->waitForLine(QStringLiteral("command: save")), qPrintable(rig.sim->lines().join('\n')));
    QTest::mouseClick(rig.child<QAbstractButton>(button("restore")), Qt::LeftButton);
    QVERIFY2(rig.sim->waitForLine(QStringLiteral("command: restore")), qPrintable(rig.sim->lines().join('\n')));
    QCOMPARE(rig.runBatch(button("read")), kDone);
    QCOMPARE(box->value(), factory);
}

// A factory reset brings the device's factory settings back, and a tag stays a tag.
void TestSimulatorProgram::deoRoleOutlivesRestore_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("page");  // the suffix of the page's button names
    QTest::addColumn<QString>("shown"); // the role box after the reset and a read
    QTest::newRow("anchor") << "anchor"
                            << ""
                            << "comboBox_7=2";
    QTest::newRow("tag") << "tag"
                         << "_4"
                         << "comboBox_8=1";
}

void TestSimulatorProgram::deoRoleOutlivesRestore() {
    QFETCH(QString, kind);
    QFETCH(QString, page);
    QFETCH(QString, shown);
    PageRig rig;
    openPage(&rig, &make<t_deoView>, QStringLiteral("DEO系列:Kestro系列(开发板)"), true, {"--deo", kind}, -1);
    if (QTest::currentTestFailed())
        return;
    QTest::mouseClick(rig.child<QAbstractButton>(QStringLiteral("pushButton_restore") + page),
                      Qt::LeftButton);
    QVERIFY2(rig.sim->waitForLine(QStringLiteral("command: restore")),
             qPrintable(rig.sim->lines().join('\n')));
    QCOMPARE(rig.runBatch(QStringLiteral("pushButton_read") + page), kDone);
    QCOMPARE(twrdevice::shownAll(rig.view.get(), {shown.section(QLatin1Char('='), 0, 0)}),
             QStringList{shown});
}

// The factory reset of an AOA page brings the device's factory settings back: a read after it
// shows them, not what was written before. The reset has no answer the page waits for, and the
// read after it completes.
void TestSimulatorProgram::aoaFactoryResetReadsBack_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("newProtocol");
    QTest::addColumn<QString>("field");   // a spin box the page writes and reads
    QTest::addColumn<int>("factory");     // its value in a device as it leaves the factory
    QTest::addColumn<QString>("page");    // the suffix of the page's write and read buttons
    QTest::addColumn<QString>("restore"); // the reset button
    QTest::addColumn<QString>("command"); // as the simulator prints it

    const QString board = QStringLiteral("AOA系列:开发板(验证级产品)");
    QTest::newRow("anchor page, the filter") << QStringList{"--aoa-anchor"} << board << true << "spinBox_8" << 30
                                             << "" << "pushButton_restore" << "rtoken";
    QTest::newRow("tag page, the ranging failures")
        << QStringList{"--aoa-anchor", "--device", "tag"} << board << true << "spinBox_19" << 10 << "_4"
        << "pushButton_restore_4" << "rtoken";
    QTest::newRow("old protocol, the anchor ID") << QStringList{"--aoa-old"} << board << false << "spinBox_14" << 0
                                                 << "_3" << "pushButton_restore_3" << "rtoken";
    QTest::newRow("360 page's reset, the filter")
        << QStringList{"--aoa-360"} << s_aoaView::FullAngleProduct << true << "spinBox_8" << 30 << ""
        << "pushButton_restore_5" << "em_rtoken";
}

void TestSimulatorProgram::aoaFactoryResetReadsBack() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, product);
    QFETCH(bool, newProtocol);
    QFETCH(QString, field);
    QFETCH(int, factory);
    QFETCH(QString, page);
    QFETCH(QString, restore);
    QFETCH(QString, command);
    PageRig rig;
    openPage(&rig, &make<s_aoaView>, product, newProtocol, arguments, -1);
    if (QTest::currentTestFailed())
        return;
    auto* box = rig.child<QSpinBox>(field);
    QVERIFY(box);
    QCOMPARE(rig.runBatch(QStringLiteral("pushButton_read") + page), kDone);
    QCOMPARE(box->value(), factory);

    // Written and read back: the device holds it.
    box->setValue(factory + 1);
    QCOMPARE(rig.runBatch(QStringLiteral("pushButton_write") + page), kDone);
    box->setValue(factory + 2);
    QCOMPARE(rig.runBatch(QStringLiteral("pushButton_read") + page), kDone);
    QCOMPARE(box->value(), factory + 1);

    // Reset: the read shows the factory value again.
    QTest::mouseClick(rig.child<QAbstractButton>(restore), Qt::LeftButton);
    QVERIFY2(rig.sim->waitForLine(QStringLiteral("command: ") + command), qPrintable(rig.sim->lines().join('\n')));
    QCOMPARE(rig.runBatch(QStringLiteral("pushButton_read") + page), kDone);
    QCOMPARE(box->value(), factory);
}

// A UDP anchor is the same device when the simulator is started again with the program's server
// left open: it answers from the port the program knows it by, so a settings read reaches it.
void TestSimulatorProgram::udpAnchorAnswersAfterRestart() {
    PageRig rig;
    openPage(&rig, &make<s_twrView>, QString::fromUtf8(kVarn), true, {"--positions", "product"}, 1);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(rig.runBatch(QStringLiteral("pushButton_read_4")), kDone);

    // Stopped, and started again the same way.
    rig.sim.reset();
    rig.sim = std::make_unique<Simulator>(rig.arguments);
    QVERIFY2(rig.sim->waitForLine(kUntilStopped), qPrintable(rig.sim->lines().join('\n')));
    chooseUdpAnchor(rig, 1);
    auto* id = rig.child<QSpinBox>(QStringLiteral("spinBox_23"));
    QVERIFY(id);
    id->setValue(9);
    QCOMPARE(rig.runBatch(QStringLiteral("pushButton_read_4")), kDone);
    QVERIFY2(rig.sim->waitForLine(QStringLiteral("command: GETCFG")), qPrintable(rig.sim->lines().join('\n')));
    QCOMPARE(twrdevice::shownAll(rig.view.get(), {"spinBox_23"}), QStringList{"spinBox_23=1"});
}

UWB_TEST_MAIN(TestSimulatorProgram)
#include "tst_simulatorprogram.moc"
