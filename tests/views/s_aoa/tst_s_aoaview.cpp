// The AOA product view end to end: its opening for each product and protocol, the settings file,
// and the roads from the simulated devices over a real pseudo-terminal into the tag registry, the
// tag table, the map and the status panel: the 120° anchor's position frames in both views, the
// 360° product's unit frames for two tags at once, the antenna calibration with the exact words
// the anchor receives, a firmware update of the 360° product through the view's routing, and
// hostile frames on the view's receive path.
#include <QtTest>

#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QGraphicsSimpleTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineF>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "Aoa360Selection.h"
#include "AoaRecords.h"
#include "Aoa360Sim.h"
#include "AoaAnchorSim.h"
#include "AoaDeviceLink.h"
#include "AoaPosition.h"
#include "AoaTagListPoll.h"
#include "CMessageBox.h"
#include "CmdQueue.h"
#include "Console.h"
#include "DeviceSim.h"
#include "FrameBuilder.h"
#include "GraphicsView.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "Pthread_ReplayLog.h"
#include "ReplayClock.h"
#include "SerialTool.h"
#include "FormChecks.h"
#include "ServicesFixture.h"
#include "Upgrade.h"
#include "s_aoaView.h"
#include "testsupport.h"
#include "ui_s_aoaView.h"

using testsupport::cell;
using testsupport::waitFor;

namespace {

const QString kBoard = QStringLiteral("AOA系列:开发板(验证级产品)");
const QString kLumo = QStringLiteral("AOA系列:Lumo系列(消费级产品)");
const QString& kFenra = s_aoaView::FullAngleProduct;

constexpr quint64 kAnchor = 0xA0A0A0A0A0A0A0A0ull;
constexpr quint64 kTagA = 0x0123456789ABCDEFull;
constexpr quint64 kTagB = 0x00000000C0FFEE01ull;
constexpr quint64 kHeard = 0x00000000C0FFEE02ull;
constexpr quint16 kShortA = 0x1A2B;
constexpr quint16 kShortB = 0x1A2C;

const QString kCalibrationText =
    QStringLiteral(" 校准参数已生成,验证是否写入基站.\n   第一步:[读取所有参数]\n   第二步:[保存所有参数]");

QStringList pageTitles(const QTabWidget* tabs) {
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    return titles;
}

// The table row and map items of a registered tag.
const aoa_Tag_t* tagOf(const s_aoaView& view, quint64 addr64) {
    return view.m_aoa_para.tag_para.value(addr64, nullptr);
}

// One frame of type 1 or 100 as a test composes it: the reporting anchor's number, the own
// measurement, the four entries (angle in degrees, range in centimetres) and the 360° angle.
struct PositionRecord {
    quint16 tag = kShortA;
    int ancId = 0;
    int selfAngle = 0;
    int selfRange = 0;
    QList<int> angles{0, 0, 0, 0};
    QList<int> ranges{0, 0, 0, 0};
    int angle360 = 0;
    int angleDir = 0;
    uint32_t status = uint32_t(370) << 4; // 3.70 V
    int phaseDeg = 0;
    int payloadBytes = -1; // the payload cut after so many bytes; -1: whole
};

// The fields both payloads share; the ranges take the payload's own type (signed in type 1,
// unsigned in type 100).
template <typename Payload> Payload positionPayload(const PositionRecord& p) {
    auto r = devsim::zeroed<Payload>();
    using Range = decltype(r.tof_self.range);
    r.anc_addr16 = uint16_t(p.ancId);
    r.tag_addr16 = p.tag;
    r.tag_mask = 0x0F;
    for (int i = 0; i < 4; ++i) {
        r.tag_tof_Ax[i].angle = int16_t(p.angles[i]);
        r.tag_tof_Ax[i].range = Range(p.ranges[i]);
    }
    r.tag_detailpara = p.status;
    r.tof_self.angle = int16_t(p.selfAngle);
    r.tof_self.range = Range(p.selfRange);
    r.tof_self.raw_degrees = p.phaseDeg;
    r.cloudAngle.angle_360 = uint16_t(p.angle360);
    r.cloudAngle.angle_dir = uint8_t(p.angleDir);
    return r;
}

QByteArray positionFrame(const PositionRecord& p, bool rssi) {
    QByteArray payload;
    if (rssi) {
        auto r = positionPayload<aoa_rssi_position_t>(p);
        for (int i = 0; i < 4; ++i)
            r.tag_tof_Ax[i].rssi = int16_t(-60 - i);
        payload = devsim::aoaRssiPositionPayload(r);
    } else {
        payload = devsim::aoaPositionPayload(positionPayload<aoa_position_t>(p));
    }
    if (p.payloadBytes >= 0)
        payload.truncate(p.payloadBytes);
    return devsim::deviceFrame(rssi ? Cmd_Type_aoa_rssi_position : Cmd_Type_uwb_position, kAnchor, payload);
}

// A 360° unit frame of one tag with every unit's samples at the given angle and strength.
QByteArray unitFrame(quint16 tag, int angle, int rssi, int dist, uint8_t seq = 0, uint32_t status = 0) {
    auto r = devsim::zeroed<aoa_MuliAngleRssi_position_t>();
    r.tag_addr16 = tag;
    r.tag_sn = seq;
    r.tag_mask = 0x0F;
    r.tag_detailpara = status;
    for (int k = 0; k < 4; ++k) {
        r.last_tof2[k].dist = int16_t(dist);
        for (tof2_sample_t& s : r.last_tof2[k].arr) {
            s.angle = int16_t(angle);
            s.rssi = int16_t(k == 0 ? rssi : rssi + 10);
        }
    }
    return devsim::deviceFrame(Cmd_Type_aoa_muliAngleRssi_position, kAnchor,
                               devsim::aoaMuliAngleRssiPayload(r));
}

// The frame with its payload cut after so many bytes, its checksum holding.
QByteArray cutPayload(const QByteArray& frame, int bytes) {
    const QByteArray body = frame.mid(FRAME_PAYLOAD_OFFSET, bytes);
    return devsim::deviceFrame(uint8_t(frame[FRAME_PAYLOAD_OFFSET - 2]), kAnchor, body);
}

// A status word that reads apart from its zeros: 3.70 V, the alarm raised, charging, the up key
// pressed, a wristband, the remote mode off (the follow icon on).
constexpr uint32_t kTagStatus = (uint32_t(370) << 4) | (1u << 1) | (1u << 3) | (1u << 16) | (1u << 25);

// The table cells of kTagStatus ("column=text"), or of a frame that did not bring it whole.
QStringList statusCells(bool brought) {
    if (!brought)
        return {"8=-", "17=-", "18=-", "19=-"};
    return {"8=手环", "17=报警", "18=3.700", "19=正在充电"};
}

// The status panel's alarm, up-key and follow icons, by the image each label shows.
QStringList statusIcons(const Ui::s_aoaView* ui) {
    QStringList icons;
    for (const QLabel* label : {ui->label_27, ui->label_13, ui->label_14}) {
        const QString sheet = label->styleSheet();
        const int from = sheet.indexOf(QLatin1String(":/pic/")) + 6;
        icons << sheet.mid(from, sheet.indexOf(QLatin1String(".png")) - from);
    }
    return icons;
}

QStringList expectedIcons(bool brought) {
    if (!brought)
        return {"remote_stop_off", "remote_up_off", "remote_follow_off"};
    return {"remote_stop_on", "remote_up_on", "remote_follow_on"};
}

// Reports of every joined tag, a few at a time so that the program reads them as they come.
void sendReports(devsim::AoaAnchorSim* device, int rounds, bool alternateTypes = false) {
    for (int i = 0; i < rounds; ++i) {
        device->sendPositions(alternateTypes && i % 2);
        if (i % 5 == 4)
            QTest::qWait(1);
    }
}

// Keeps the unit choice's debug lines (several per frame) out of the test's output.
struct QuietDebug {
    QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
            if (type == QtFatalMsg)
                abort();
        });
    ~QuietDebug() { qInstallMessageHandler(previous); }
};

QDomDocument readXml(const QString& path) {
    QDomDocument doc;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        doc.setContent(&f);
    return doc;
}

// A simulated device (the 120° anchor or the 360° product) on the master side of a real
// pseudo-terminal, and the view connected to it through the serial link.
template <class Sim> struct DeviceLink {
    testsupport::PtyPair pty;
    devsim::PtyLink link{pty.masterFd()};
    devsim::DeviceSim sim{&link, kAnchor};
    Sim* device = nullptr;

    DeviceLink() {
        device = sim.addRole(std::make_unique<Sim>());
        device->attach(&sim);
    }

    // Opens the view for the product in the new protocol and connects the link; the device's
    // tag lists are then on their way.
    bool open(s_aoaView& view, LocClient* client, const QString& product) {
        client->_serialtool->addPortName(pty.slavePath());
        client->global_para.app_name = product;
        client->global_para.adp_newVersion = true;
        view.showView();
        return testsupport::connectSerial(client, view.ui->comboBox_2, view.ui->pushButton_connect, pty.slavePath());
    }

    bool waitTags(s_aoaView& view, int n) {
        return waitFor([&] { return view.m_aoa_para.tag_para.size() == n; });
    }

    bool waitCommands(int n, int ms = testsupport::kEventWaitMs) {
        return waitFor([&] { return device->commands().size() >= n; }, ms);
    }
};

using AnchorLink = DeviceLink<devsim::AoaAnchorSim>;
using FullAngleLink = DeviceLink<devsim::Aoa360Sim>;

// The anchor of an antenna calibration, of either protocol, with two joined tags and the offsets
// 7° and -120 mm from an earlier calibration; the view opened for the development board and
// connected, the tags registered and tag A chosen for the run.
struct CalibrationRig {
    testsupport::AoaDeviceLink d;
    devsim::AoaAnchorSim* anchor = d.anchor;
    bool newVersion;

    explicit CalibrationRig(bool newProtocol, bool withTags = true) : d(newProtocol, false), newVersion(newProtocol) {
        anchor->settings().pdoaOffset = 7;
        anchor->settings().rngOffset = -120;
        if (withTags) {
            anchor->addTag(kTagB, true, kShortB, 0, 1.0);
            anchor->addTag(kTagA, true, kShortA, 0, 1.0);
        }
    }

    bool open(s_aoaView& view, LocClient* client) {
        if (!d.open(view, client, kBoard, newVersion))
            return false;
        const int tags = anchor->tags().size();
        if (!waitFor([&] { return view.m_aoa_para.tag_para.size() == tags; }))
            return false;
        view.ui->comboBox_9->setCurrentIndex(view.ui->comboBox_9->findText(QStringLiteral("0123456789ABCDEF")));
        anchor->clearCommands();
        return true;
    }

    // Presses the button and waits until the anchor has been read and its offsets set to zero.
    bool start(s_aoaView& view) {
        QTest::mouseClick(view.ui->pushButton_calibration, Qt::LeftButton);
        return waitCommands(4) && anchor->commands() == kCalibrationStart &&
               view.m_calibration.phase == s_aoaView::CalibrationPhase::Counting;
    }

    bool feed(const QVector<devsim::AoaMeasurement>& script, bool rssi = false) {
        QSignalSpy fed(anchor, &devsim::AoaAnchorSim::fed);
        return anchor->feedScript(kTagA, script, rssi, 25) && fed.wait(testsupport::kEventWaitMs);
    }

    bool waitCommands(int n) { return d.waitCommands(n); }

    // Sends a version read to the device on the link now and waits until it has it: whatever the
    // view sent it before has arrived by then.
    bool settle() {
        Console* console = Loc_CoreLayor::console();
        if (!console)
            return false;
        console->Console_sendAtData(Cmd_Type_uwb_anccfg, "GETVER\r\n", newVersion);
        return testsupport::waitFor([&] { return anchor->commands().contains("GETVER\r\n"); });
    }
    // What the anchor got besides the tag-list poll and the settling read.
    QList<QByteArray> got() const {
        QList<QByteArray> commands = anchor->commands();
        for (const char* c : {"getDlist\r\n", "getKList\r\n", "GETVER\r\n"})
            commands.removeAll(c);
        return commands;
    }

    static inline const QList<QByteArray> kCalibrationStart = {"GETCFG\r\n", "pdoaoff 0000\r\n",
                                                               "rngoff 0000\r\n", "save\r\n"};
};

// The calibration's running wait: for its tag while it counts, for its anchor's answer while it
// reads the offsets (the view's active single-shot timers to the millisecond).
QList<QTimer*> calibrationWaits(s_aoaView& view) {
    QList<QTimer*> timers;
    for (QTimer* t : view.findChildren<QTimer*>())
        if (t->isActive() && t->isSingleShot() && t->timerType() == Qt::PreciseTimer)
            timers << t;
    return timers;
}

// The commands that write back the earlier offsets of the rig's anchor, and how the message
// names them.
const QList<QByteArray> kEarlierOffsets = {"pdoaoff 0007\r\n", "rngoff 65416\r\n", "save\r\n"};
const QString kEarlierRestored =
    QStringLiteral("\n   已恢复基站原有的校准参数: pdoaoff 0007 (7°), rngoff 65416 (-120 mm)");

// n measurements of the tag standing still.
QVector<devsim::AoaMeasurement> steady(int n, double phaseDeg, double rangeM) {
    return QVector<devsim::AoaMeasurement>(n, devsim::AoaMeasurement{phaseDeg, rangeM});
}

QVector<devsim::AoaMeasurement> with(QVector<devsim::AoaMeasurement> script, int at, double phaseDeg,
                                     double rangeM) {
    script[at] = devsim::AoaMeasurement{phaseDeg, rangeM};
    return script;
}

// The script with `other` after each of its measurements but the last.
QVector<devsim::AoaMeasurement> everySecond(const QVector<devsim::AoaMeasurement>& script,
                                            const devsim::AoaMeasurement& other) {
    QVector<devsim::AoaMeasurement> out;
    for (int i = 0; i < script.size(); ++i) {
        if (i > 0)
            out << other;
        out << script[i];
    }
    return out;
}

// The commands that write a calibration's offsets, and the message that names them.
QList<QByteArray> offsetWords(const char* pdoa, const char* rng) {
    return {QByteArray("pdoaoff ") + pdoa + "\r\n", QByteArray("rngoff ") + rng + "\r\n", "save\r\n"};
}

QString resultText(const QString& written) {
    return kCalibrationText + "\n   已写入基站: " + written;
}

} // namespace

Q_DECLARE_METATYPE(PositionRecord)
Q_DECLARE_METATYPE(QVector<devsim::AoaMeasurement>)

class TestS_aoaView : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Opening and the settings file
    void openingByProduct_data();
    void openingByProduct();
    void settingsFile();
    // The 120° anchor
    void linkUpAsksForListsAndPolls();
    // A test function per product (a view is opened for every row): the 120° anchors, and the
    // 360° product in either view.
    void positionRecordsOf120Anchors_data() { positionRecordRows(Products::Anchors120); }
    void positionRecordsOf120Anchors() { positionRecords(); }
    void positionRecordsOf360Product_data() { positionRecordRows(Products::Product360); }
    void positionRecordsOf360Product() { positionRecords(); }
    // The 360° product
    void twoTagsKeepTheirOwnDirections();
    void oneTagAsTheSelectionGives();
    void statusOfTheChosenUnit_data();
    void statusOfTheChosenUnit();
    void framesCutShort_data();
    void framesCutShort();
    void unitFramesCutShort_data();
    void unitFramesCutShort();
    void negativeDistanceDrawsNothing_data();
    void negativeDistanceDrawsNothing();
    void tagWalkingTowardsTheUnit_data();
    void tagWalkingTowardsTheUnit();
    // Calibration
    void calibrationResult_data();
    void calibrationResult();
    void calibrationEndsWithoutResult_data();
    void calibrationEndsWithoutResult();
    void calibrationCountsOnlyItsTag();
    void calibrationAtTheDevicesPace();
    void calibrationWaitsToTheMillisecond();
    void calibrationBesideAReplay_data();
    void calibrationBesideAReplay();
    void calibrationStaysWithItsAnchor_data();
    void calibrationStaysWithItsAnchor();
    void calibrationAfterAReadOfAnEarlierOpening_data();
    void calibrationAfterAReadOfAnEarlierOpening();
    void calibrationWhileAReadOfAnEarlierOpeningResends_data();
    void calibrationWhileAReadOfAnEarlierOpeningResends();
    void calibrationReadTakesOnlyItsAnchorsReply();
    void calibrationCountsOnlyNumbers_data();
    void calibrationCountsOnlyNumbers();
    void correctionWords_data();
    void correctionWords();
    // Firmware update of the 360° product
    void firmwareUpdateThroughTheView();
    // Hostile input
    // A test function per kind of frame (a view is opened for every row): the 360° unit's angle
    // and signal records, and the others.
    void hostileAngleRssiFrames_data() { hostileFrameRows(Frames::AngleRssi); }
    void hostileAngleRssiFrames() { hostileFrames(); }
    void hostileOtherFrames_data() { hostileFrameRows(Frames::Others); }
    void hostileOtherFrames() { hostileFrames(); }
    void tagAddressFlood();
    // The view as a user sees it
    void productsDrawnWithTags_data();
    void productsDrawnWithTags();
    void unitLabelStaysOnTheMap_data();
    void unitLabelStaysOnTheMap();
    void tipLinesShowOutcomesWhole_data();
    void tipLinesShowOutcomesWhole();

private:
    enum class Products { Anchors120, Product360 };
    static void positionRecordRows(Products products);
    void positionRecords();
    enum class Frames { AngleRssi, Others };
    static void hostileFrameRows(Frames frames);
    void hostileFrames();

    std::unique_ptr<testsupport::ViewCase> m_case;
};

void TestS_aoaView::init() {
    m_case = std::make_unique<testsupport::ViewCase>();
}

void TestS_aoaView::cleanup() {
    Upgrade::s_openFileName = nullptr;
    m_case.reset();
}

// ---------------------------------------------------------------------------
// Opening and the settings file
// ---------------------------------------------------------------------------

void TestS_aoaView::openingByProduct_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("newProtocol");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<bool>("fullAngle");
    const QStringList common = {QStringLiteral("轨迹显示(2D)"), QStringLiteral("波形分析"),
                                QStringLiteral("控制台配置")};
    const QStringList newPages =
        common + QStringList{QStringLiteral("基站配置(新)"), QStringLiteral("标签配置(新)")};
    QTest::newRow("old protocol, board")
        << kBoard << false << (common + QStringList{QStringLiteral("基站配置(旧)")}) << false;
    QTest::newRow("old protocol, 360 product")
        << kFenra << false << (common + QStringList{QStringLiteral("基站配置(旧)")}) << true;
    QTest::newRow("new protocol, 360 product")
        << kFenra << true << (newPages + QStringList{QStringLiteral("360 °配置")}) << true;
    QTest::newRow("new protocol, board") << kBoard << true << newPages << false;
    QTest::newRow("new protocol, Lumo") << kLumo << true << newPages << false;
}

// The pages left and the 2D page's panels follow the product and the protocol; the title ends
// with the version mark; the first page is shown.
void TestS_aoaView::openingByProduct() {
    QFETCH(QString, product);
    QFETCH(bool, newProtocol);
    QFETCH(bool, fullAngle);
    s_aoaView view;
    m_case->services.client->global_para.app_name = product;
    m_case->services.client->global_para.adp_newVersion = newProtocol;
    view.showView();
    QCOMPARE(view.m_fullAngle, fullAngle);
    QTEST(pageTitles(view.ui->tabWidget), "pages");
    QCOMPARE(view.ui->tabWidget->currentIndex(), 0);
    QCOMPARE(view.ui->comboBox_3->isEnabled(), fullAngle);
    QCOMPARE(view.ui->comboBox_3->currentIndex(), 0);
    for (QWidget* w :
         std::initializer_list<QWidget*>{view.ui->groupBox_14, view.ui->label_6, view.ui->label_8,
                                         view.ui->label_41, view.ui->label_11, view.ui->groupBox_13})
        QVERIFY2(w->isHidden() == fullAngle, qPrintable(w->objectName()));
    for (QWidget* w : std::initializer_list<QWidget*>{view.ui->label_44, view.ui->label_14})
        QVERIFY2(w->isHidden() == !fullAngle, qPrintable(w->objectName()));
    bool titled = false;
    for (const QLabel* l : view.ui->widget->findChildren<QLabel*>())
        titled = titled ||
                 (l->text().startsWith(QLatin1Char(' ')) && l->text().endsWith(QLatin1String("[AOAv3.6.3]")));
    QVERIFY(titled);
    // Nothing runs before the link comes up.
    QVERIFY(!view.m_loop_timer->isActive());
    QVERIFY(!view.m_timer->isActive());
}

// The display settings are written when the view goes, also by a view never opened; a stored
// track count of 0 loads as 10; what the console page changed is what the file holds next.
void TestS_aoaView::settingsFile() {
    const QString path = QStringLiteral("config/maoa/BasePara_Config.xml");
    { s_aoaView view; }
    QDomDocument doc = readXml(path);
    QDomElement root = doc.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("config"));
    QStringList groups;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        groups << e.tagName();
    QCOMPARE(groups, (QStringList{"grid", "Coordinate", "origin", "track", "show", "arithmetic"}));
    auto attr = [&](const char* group, const char* name) {
        return root.firstChildElement(QLatin1String(group))
            .attribute(QLatin1String(name), QStringLiteral("<none>"));
    };
    const QList<std::pair<std::pair<const char*, const char*>, const char*>> defaults = {
        {{"grid", "Grid_H"}, "1.00"},        {{"grid", "Grid_W"}, "1.00"},
        {{"grid", "Grid_Show"}, "1"},        {{"Coordinate", "Coord_H"}, "10.00"},
        {{"Coordinate", "Coord_Show"}, "1"}, {{"origin", "Origin_Show"}, "1"},
        {{"track", "TrackNum"}, "10"},       {{"track", "TrackShow"}, "1"},
        {{"show", "Show_AncIcon"}, "1"},     {{"show", "Show_TagName"}, "1"},
    };
    for (const auto& d : defaults)
        QCOMPARE(attr(d.first.first, d.first.second), QString::fromLatin1(d.second));
    QVERIFY(!QFile::exists(QStringLiteral("config/aoa/BasePara_Config.xml")));

    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(
        "<config><grid Grid_H=\"2.5\" Grid_W=\"0.5\" Grid_Show=\"0\"/><track TrackNum=\"0\" TrackShow=\"1\"/>"
        "<Coordinate Coord_H=\"6\" Coord_Show=\"1\"/></config>");
    f.close();
    {
        s_aoaView view;
        QCOMPARE(view.m_track_num, 10);
        QCOMPARE(view.m_grid_width, 0.5);
        QCOMPARE(view.m_coord_height, 12.0);
        QVERIFY(!view.ui->graphicsView->m_grid_show);
        m_case->services.client->global_para.app_name = kBoard;
        m_case->services.client->global_para.adp_newVersion = true;
        view.showView();
        QCOMPARE(view.ui->spinBox_3->value(), 10);
        view.ui->spinBox_3->setValue(7);
        QTest::mouseClick(view.ui->pushButton_track, Qt::LeftButton);
    }
    doc = readXml(path);
    root = doc.documentElement();
    QCOMPARE(attr("track", "TrackNum"), QStringLiteral("7"));
    QCOMPARE(attr("grid", "Grid_W"), QStringLiteral("0.50"));
    QCOMPARE(attr("grid", "Grid_H"), QStringLiteral("2.50"));
    QCOMPARE(attr("grid", "Grid_Show"), QStringLiteral("0"));
    QCOMPARE(attr("Coordinate", "Coord_H"), QStringLiteral("6.00"));
    // Groups the file lacked are written with their defaults.
    QCOMPARE(attr("show", "Show_TagName"), QStringLiteral("1"));
}

// ---------------------------------------------------------------------------
// The 120° anchor
// ---------------------------------------------------------------------------

// Link up: "getDlist" then "getKList"; the lists register the tags; the poll runs every 15 s;
// a tick on the poll's seam asks again.
void TestS_aoaView::linkUpAsksForListsAndPolls() {
    AnchorLink a;
    QVERIFY(a.pty.isValid());
    a.device->addTag(kTagA, true, kShortA, 20, 2.0);
    a.device->addTag(kHeard, false, 0, 0, 1.0);
    s_aoaView view;
    QVERIFY(a.open(view, m_case->services.client, kBoard));
    QVERIFY(a.waitCommands(2));
    QCOMPARE(a.device->commands(), (QList<QByteArray>{"getDlist\r\n", "getKList\r\n"}));
    QVERIFY(a.waitTags(view, 2));
    QTableWidget* table = view.ui->tableWidget_tagTable;
    QCOMPARE(table->rowCount(), 2);
    const aoa_Tag_t* joined = tagOf(view, kTagA);
    QVERIFY(joined);
    QCOMPARE(joined->eg_aoapara.addr16, kShortA);
    QVERIFY(joined->eg_aoapara.is_Join);
    QCOMPARE(table->item(joined->eg_aoapara.ridx, AoaView::ColumnJoin)->checkState(), Qt::Checked);
    const aoa_Tag_t* heard = tagOf(view, kHeard);
    QVERIFY(heard && !heard->eg_aoapara.is_Join);
    QCOMPARE(view.ui->comboBox_9->count(), 2);
    QVERIFY(view.ui->comboBox_9->findText(QStringLiteral("0123456789ABCDEF")) >= 0);
    QVERIFY(view.m_loop_timer->isActive());
    QCOMPARE(view.m_loop_timer->interval(), 15000);

    a.device->clearCommands();
    view.tagListPoll()->now = [] { return qint64(1700000000000); };
    QVERIFY(view.tagListPoll()->tick());
    QVERIFY(a.waitCommands(2));
    QCOMPARE(a.device->commands(), (QList<QByteArray>{"getDlist\r\n", "getKList\r\n"}));
    // Lists asked again register nothing twice.
    QTest::qWait(100);
    QCOMPARE(table->rowCount(), 2);
}

void TestS_aoaView::positionRecordRows(Products products) {
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("viewIndex");
    QTest::addColumn<bool>("rssi");
    QTest::addColumn<PositionRecord>("record");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("moved"); // the marker moves (a position other than the origin)
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QStringList>("cells"); // "column=text"

    auto rec = [](int ancId, int self, QList<int> angles, QList<int> ranges, int angle360 = 0) {
        PositionRecord p;
        p.ancId = ancId;
        p.selfAngle = self;
        p.selfRange = ranges.value(qBound(0, ancId, 3));
        p.angles = angles;
        p.ranges = ranges;
        p.angle360 = angle360;
        p.angleDir = 3;
        return p;
    };
    const double s30 = 0.5, c30 = std::sqrt(3.0) / 2;
    const double r45 = std::sqrt(0.5);
    const double s200 = std::sin(200 * M_PI / 180), c200 = std::cos(200 * M_PI / 180);

    testsupport::TablePart<Products> rows(products);
    // The 120° view: the reporting anchor's entry.
    rows.part(Products::Anchors120);
    rows.newRow("type 1, entry 0 at 30 deg, 2 m")
        << kBoard << 0 << false << rec(0, 30, {30, 5, 6, 7}, {200, 100, 100, 100}) << true << true << 2 * s30
        << 2 * c30 << QStringList{"4=30.00", "5=2.00", "6=0", "7=3", "9=30.00", "11=5.00", "18=3.700"};
    rows.newRow("type 100, entry 2 at -45 deg, 3.5 m")
        << kLumo << 0 << true << rec(2, -45, {0, 0, -45, 0}, {100, 100, 350, 100}) << true << true
        << -3.5 * r45 << 3.5 * r45 << QStringList{"4=-45.00", "5=3.50", "13=-45.00", "14=3.50"};
    // The 90° rule of type 1.
    rows.newRow("type 1, own angle 90: dropped")
        << kBoard << 0 << false << rec(0, 90, {10, 0, 0, 0}, {200, 0, 0, 0}) << false << false << 0.0 << 0.0
        << QStringList{"2=", "4=-"};
    rows.newRow("type 1, own angle -90: dropped")
        << kBoard << 0 << false << rec(0, -90, {10, 0, 0, 0}, {200, 0, 0, 0}) << false << false << 0.0 << 0.0
        << QStringList{"2=", "4=-"};
    rows.newRow("type 1, own angle 89: shown")
        << kBoard << 0 << false << rec(0, 89, {89, 0, 0, 0}, {300, 0, 0, 0}) << true << true
        << 3 * std::sin(89 * M_PI / 180) << 3 * std::cos(89 * M_PI / 180) << QStringList{"4=89.00"};
    rows.newRow("type 1, reporting entry at 90: dropped")
        << kBoard << 0 << false << rec(1, 10, {10, 90, 10, 10}, {200, 200, 200, 200}) << false << false << 0.0
        << 0.0 << QStringList{"2=", "4=-"};
    rows.newRow("type 1, another entry at 90: shown")
        << kBoard << 0 << false << rec(0, 30, {30, 90, 0, 0}, {200, 200, 0, 0}) << true << true << 2 * s30
        << 2 * c30 << QStringList{"11=90.00"};
    rows.newRow("type 100, every angle 90: shown")
        << kBoard << 0 << true << rec(0, 90, {90, 90, 90, 90}, {200, 200, 200, 200}) << true << true << 2.0
        << 0.0 << QStringList{"4=90.00"};
    // Anchor numbers past 3: shown without a position ("-", the marker where it was), its own
    // columns untouched; only the own angle decides the 90° rule.
    rows.newRow("type 1, anchor 4") << kBoard << 0 << false
                                    << rec(4, 30, {90, 90, 90, 90}, {200, 200, 200, 200}) << true << false
                                    << 0.0 << 0.0 << QStringList{"2=-", "3=-", "4=-",     "5=-",
                                                                 "6=-", "7=-", "9=90.00", "10=2.00"};
    rows.newRow("type 100, anchor 5")
        << kBoard << 0 << true << rec(5, 30, {12, 0, 0, 0}, {250, 0, 0, 0}) << true << false << 0.0 << 0.0
        << QStringList{"2=-", "3=-", "4=-", "5=-", "6=-", "7=-", "9=12.00", "10=2.50"};
    rows.newRow("type 1, anchor 4, own angle 90: dropped")
        << kBoard << 0 << false << rec(4, 90, {10, 0, 0, 0}, {200, 0, 0, 0}) << false << false << 0.0 << 0.0
        << QStringList{"2=", "9="};
    // The 360° product: in the 120° view as the others; in the 360° view from the 360° angle
    // and entry 0's range, whatever the anchor number and the entries' angles.
    rows.part(Products::Product360);
    rows.newRow("360 product, 120 view")
        << kFenra << 0 << false << rec(1, 30, {0, 30, 0, 0}, {0, 200, 0, 0}, 250) << true << true << 2 * s30
        << 2 * c30 << QStringList{"6=250", "7=3"};
    rows.newRow("360 product, 360 view, type 1, 90 deg at 3 m")
        << kFenra << 1 << false << rec(2, 10, {40, 40, 40, 40}, {300, 100, 100, 100}, 90) << true << true
        << 3.0 << 0.0 << QStringList{"4=40.00", "5=1.00", "6=90", "7=3"};
    rows.newRow("360 product, 360 view, type 100, 200 deg at 5 m")
        << kFenra << 1 << true << rec(1, 10, {0, 10, 0, 0}, {500, 100, 0, 0}, 200) << true << true << 5 * s200
        << 5 * c200 << QStringList{"6=200"};
    rows.newRow("360 product, 360 view, angle 0: at the origin")
        << kFenra << 1 << false << rec(0, 10, {10, 0, 0, 0}, {400, 0, 0, 0}, 0) << true << false << 0.0 << 0.0
        << QStringList{"2=0.00", "3=0.00", "6=0"};
    rows.newRow("360 product, 360 view, entry 0 range 0: at the origin")
        << kFenra << 1 << true << rec(1, 10, {0, 10, 0, 0}, {0, 300, 0, 0}, 45) << true << false << 0.0 << 0.0
        << QStringList{"2=0.00", "6=45"};
    rows.newRow("360 product, 360 view, anchor 4")
        << kFenra << 1 << false << rec(4, 10, {0, 0, 0, 0}, {200, 0, 0, 0}, 90) << true << true << 2.0 << 0.0
        << QStringList{"4=-", "6=-", "7=-"};
}

namespace {

// The anchor with tags A and B joined, the view opened for `product` on it, both tags known.
bool openWithTagsAB(AnchorLink& a, s_aoaView& view, LocClient* client, const QString& product) {
    a.device->addTag(kTagA, true, kShortA, 0, 1.0);
    a.device->addTag(kTagB, true, kShortB, 0, 1.0);
    return a.open(view, client, product) && a.waitTags(view, 2);
}

// Sends `frame` of tag A, then a record of tag B with every range 1 m, and waits until the view
// has read B's: it has read A's frame by then, whatever that frame did.
bool sendBeforeMarker(AnchorLink& a, s_aoaView& view, const QByteArray& frame) {
    PositionRecord marker;
    marker.tag = kShortB;
    marker.angles = {0, 0, 0, 0};
    marker.ranges = {100, 100, 100, 100};
    marker.selfRange = 100;
    marker.angle360 = 1;
    if (!a.sim.sendRaw(frame) || !a.sim.sendRaw(positionFrame(marker, false)))
        return false;
    const aoa_Tag_t* b = tagOf(view, kTagB);
    return waitFor([&] { return b->hd_aoapara.hw.filterdata.anc[0].range == 1.0f; });
}

// Each "<column>=<text>" of `cells` is what the table's row shows in that column.
void checkCells(QTableWidget* table, int row, const QStringList& cells) {
    const QString mismatch = testsupport::cellMismatch(table, row, cells);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

} // namespace

// Records of the anchor over the pseudo-terminal reach the table cells, the map marker and the
// status panel; dropped records change nothing. A second tag's record behind each one tells
// when the view has read it.
void TestS_aoaView::positionRecords() {
    QFETCH(QString, product);
    QFETCH(int, viewIndex);
    QFETCH(bool, rssi);
    QFETCH(PositionRecord, record);
    QFETCH(bool, shown);
    QFETCH(bool, moved);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QStringList, cells);
    AnchorLink a;
    s_aoaView view;
    QVERIFY(openWithTagsAB(a, view, m_case->services.client, product));
    view.ui->comboBox_3->setCurrentIndex(viewIndex);

    QVERIFY(sendBeforeMarker(a, view, positionFrame(record, rssi)));
    QTableWidget* table = view.ui->tableWidget_tagTable;
    const aoa_Tag_t* tag = tagOf(view, kTagA);
    const int row = tag->eg_aoapara.ridx;
    checkCells(table, row, cells);
    const double bound = 0.005;
    if (shown) {
        QVERIFY(qAbs(cell(table, row, AoaView::ColumnX).toDouble() - x) <= bound);
        QVERIFY(qAbs(cell(table, row, AoaView::ColumnY).toDouble() - y) <= bound);
    } else {
        QCOMPARE(tag->hd_aoapara.hw.tagid, quint16(0));
    }
    QCOMPARE(tag->vw_aoapara.ellipse->opacity(), moved ? 1.0 : 0.0);
    if (moved) {
        QVERIFY(qAbs(tag->vw_aoapara.ellipse->pos().x() - x) <= bound);
        QVERIFY(qAbs(tag->vw_aoapara.ellipse->pos().y() - y) <= bound);
        QCOMPARE(tag->vw_aoapara.tagLabel->opacity(), 1.0);
        // These frames carry no measurement of the 360° units: the label keeps the tag's name.
        QCOMPARE(tag->vw_aoapara.tagLabel->text(), tag->eg_aoapara.tagName);
        QCOMPARE(tag->vw_aoapara.histTrack.line_idx, 1);
    }
    // Nothing came out of the record that no list named.
    QCOMPARE(view.m_aoa_para.tag_para.size(), 2);
    QCOMPARE(table->rowCount(), 2);

    // The status panel shows the latest record shown: tag A's, else the marker's.
    view.serial_readData(positionFrame(record, rssi));
    if (shown) {
        QCOMPARE(view.ui->lineEdit_19->text(), QString::number(double(record.angles[0]), 'f', 2));
        QCOMPARE(view.ui->lineEdit_20->text(), QString::number(record.ranges[0] / 100.0, 'f', 2));
        QCOMPARE(view.ui->lineEdit_22->text(), QStringLiteral("3.70"));
        QCOMPARE(view.ui->lineEdit_37->text(), QString::number(record.angle360));
        QCOMPARE(view.ui->lineEdit_38->text(), QStringLiteral("3"));
    } else {
        QCOMPARE(view.ui->lineEdit_20->text(), QStringLiteral("1.00"));
        QCOMPARE(view.ui->lineEdit_37->text(), QStringLiteral("1"));
    }
}

void TestS_aoaView::framesCutShort_data() {
    QTest::addColumn<bool>("rssi");
    QTest::addColumn<int>("ancId");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("viewIndex"); // 1: the 360° product's 360° view
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QStringList>("cells"); // "column=text"
    QTest::addColumn<QStringList>("panel"); // angle, distance, 360° angle, 360° direction, battery
    QTest::addColumn<bool>("status");       // the frame brought its status word whole
    const QStringList panel{"30.00", "2.00", "250", "3", "3.70"};
    const QStringList noStatus{"30.00", "2.00", "-", "-", "-"};
    const QStringList no360{"30.00", "2.00", "-", "-", "3.70"};
    QTest::newRow("type 1, after entry 0")
        << false << 0 << 14 << 0 << true
        << QStringList{"4=30.00", "5=2.00", "6=-",  "7=-",  "9=30.00", "10=2.00",
                       "11=-",    "12=-",   "13=-", "14=-", "15=-",    "16=-"}
        << noStatus << false;
    QTest::newRow("type 1, in entry 1, anchor 1")
        << false << 1 << 16 << 0 << false
        << QStringList{"2=-", "3=-", "4=-", "5=-", "9=30.00", "11=-", "12=-"} << noStatus << false;
    QTest::newRow("type 1, header only")
        << false << 0 << 10 << 0 << false << QStringList{"4=-", "5=-", "6=-", "9=-", "10=-", "15=-", "16=-"}
        << QStringList{"-", "-", "-", "-", "-"} << false;
    QTest::newRow("type 1, before its 360 angle")
        << false << 2 << 50 << 0 << true
        << QStringList{"4=50.00", "5=4.00", "6=-", "7=-", "15=60.00", "16=5.00"} << no360 << true;
    QTest::newRow("type 1, after its 360 angle")
        << false << 2 << 53 << 0 << true << QStringList{"4=50.00", "5=4.00", "6=250", "7=3", "16=5.00"}
        << panel << true;
    QTest::newRow("type 100, after entry 2, anchor 2")
        << true << 2 << 28 << 0 << true << QStringList{"4=50.00", "5=4.00", "6=-", "13=50.00", "15=-", "16=-"}
        << noStatus << false;
    QTest::newRow("type 100, in its own measurement")
        << true << 3 << 52 << 0 << true
        << QStringList{"4=60.00", "5=5.00", "6=-", "7=-", "15=60.00", "16=5.00"} << no360 << true;
    QTest::newRow("type 100, whole") << true << 3 << AOA_RSSI_POSITION_SIZE << 0 << true
                                     << QStringList{"4=60.00", "5=5.00", "6=250", "7=3"} << panel << true;
    // Cut before the reporting anchor's entry: no position, as the marker shows.
    QTest::newRow("type 1, before entry 3, anchor 3")
        << false << 3 << 22 << 0 << false
        << QStringList{"2=-", "3=-", "4=-", "5=-", "13=50.00", "15=-", "16=-", "18=-"} << noStatus << false;
    QTest::newRow("type 100, in entry 1, anchor 1")
        << true << 1 << 19 << 0 << false << QStringList{"2=-", "3=-", "4=-", "5=-", "9=30.00", "11=-", "18=-"}
        << noStatus << false;
    // The 360° view takes its position from entry 0 and the 360° angle.
    QTest::newRow("360 view, before its 360 angle")
        << false << 1 << 50 << 1 << false << QStringList{"2=-", "3=-", "4=40.00", "6=-", "7=-", "18=3.700"}
        << no360 << true;
    // Cut before the end of the status word: nothing of it shows (battery, alarm, charging,
    // kind, keys); the position stands. Cut exactly after it: all of it shows.
    QTest::newRow("type 1, in the status word, anchor 1")
        << false << 1 << 29 << 0 << true << QStringList{"2=1.93", "3=2.30", "4=40.00", "5=3.00", "18=-"}
        << noStatus << false;
    QTest::newRow("type 1, exactly after the status word, anchor 1")
        << false << 1 << 30 << 0 << true << QStringList{"2=1.93", "3=2.30", "4=40.00", "5=3.00"} << no360
        << true;
    QTest::newRow("type 100, before the status word, anchor 2")
        << true << 2 << 34 << 0 << true << QStringList{"2=3.06", "3=2.57", "13=50.00", "16=5.00", "18=-"}
        << noStatus << false;
    QTest::newRow("type 100, one byte short of the status word's end, anchor 2")
        << true << 2 << 37 << 0 << true << QStringList{"2=3.06", "3=2.57", "13=50.00", "16=5.00"} << noStatus
        << false;
    QTest::newRow("type 100, exactly after the status word, anchor 2")
        << true << 2 << 38 << 0 << true << QStringList{"2=3.06", "3=2.57", "13=50.00", "16=5.00"} << no360
        << true;
}

// A position frame cut short, its checksum holding: what it did not bring whole shows as no
// measurement ("-", as before the tag's first), not as 0° and 0 m, nor its position as 0, 0, its
// battery as 0 V and its tag as a quiet, charged board; what it brought shows as it came, and the
// marker moves only to a position from a whole entry.
void TestS_aoaView::framesCutShort() {
    QFETCH(bool, rssi);
    QFETCH(int, ancId);
    QFETCH(int, bytes);
    QFETCH(int, viewIndex);
    QFETCH(bool, status);
    AnchorLink a;
    s_aoaView view;
    QVERIFY(openWithTagsAB(a, view, m_case->services.client, viewIndex == 1 ? kFenra : kBoard));
    view.ui->comboBox_3->setCurrentIndex(viewIndex);

    PositionRecord record;
    record.ancId = ancId;
    record.angles = {30, 40, 50, 60};
    record.ranges = {200, 300, 400, 500};
    record.selfAngle = record.angles[ancId];
    record.selfRange = record.ranges[ancId];
    record.angle360 = 250;
    record.angleDir = 3;
    record.status = kTagStatus;
    record.payloadBytes = bytes;
    QVERIFY(sendBeforeMarker(a, view, positionFrame(record, rssi)));
    const aoa_Tag_t* tag = tagOf(view, kTagA);
    QFETCH(QStringList, cells);
    checkCells(view.ui->tableWidget_tagTable, tag->eg_aoapara.ridx, cells + statusCells(status));
    QTEST(tag->vw_aoapara.ellipse->opacity() == 1.0, "moved");

    // The status panel, from the frame itself.
    view.serial_readData(positionFrame(record, rssi));
    QFETCH(QStringList, panel);
    QCOMPARE(
        (QStringList{view.ui->lineEdit_19->text(), view.ui->lineEdit_20->text(), view.ui->lineEdit_37->text(),
                     view.ui->lineEdit_38->text(), view.ui->lineEdit_22->text()}),
        panel);
    QCOMPARE(statusIcons(view.ui), expectedIcons(status));
}

void TestS_aoaView::unitFramesCutShort_data() {
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("status"); // the frame brought its status word whole
    QTest::newRow("cut in unit 3") << 150 << false;
    QTest::newRow("cut before the status word") << 178 << false;
    QTest::newRow("in the status word") << 180 << false;
    QTest::newRow("one byte short of the status word's end") << 181 << false;
    QTest::newRow("whole") << AOA_MULI_POSITION_SIZE << true;
}

// The 360° product's own frames cut short, their checksum holding, with unit 0 whole: the unit
// choice still reports the tag, and the status its frame did not bring whole shows as none in
// the table and the status panel.
void TestS_aoaView::unitFramesCutShort() {
    QFETCH(int, bytes);
    QFETCH(bool, status);
    AnchorLink a;
    s_aoaView view;
    QVERIFY(openWithTagsAB(a, view, m_case->services.client, kFenra));
    QuietDebug quiet;
    const QByteArray frame = cutPayload(unitFrame(kShortA, 20, -80, 100, 5, kTagStatus), bytes);
    QVERIFY(sendBeforeMarker(a, view, frame));
    const aoa_Tag_t* tag = tagOf(view, kTagA);
    QVERIFY(aoa::isUnitMeasurement(tag->hd_aoapara));
    QCOMPARE(int(tag->hd_aoapara.hw.seq), 5);
    checkCells(view.ui->tableWidget_tagTable, tag->eg_aoapara.ridx, statusCells(status));

    view.serial_readData(frame);
    QCOMPARE(view.ui->lineEdit_22->text(), status ? QStringLiteral("3.70") : QStringLiteral("-"));
    QCOMPARE(statusIcons(view.ui), expectedIcons(status));
}

// ---------------------------------------------------------------------------
// The 360° product
// ---------------------------------------------------------------------------

// Two joined tags in different directions, their unit frames interleaved: each comes out at its
// own place in the table and on the map, and its label tells the unit, angles and distance.
void TestS_aoaView::twoTagsKeepTheirOwnDirections() {
    FullAngleLink a;
    a.device->addTag(kTagA, true, kShortA, 45.0, 4.0);
    a.device->addTag(kTagB, true, kShortB, 200.0, 7.0);
    a.device->addTag(kHeard, false, 0, 0.0, 2.0);
    s_aoaView view;
    QVERIFY(a.open(view, m_case->services.client, kFenra));
    QVERIFY(a.waitTags(view, 3));
    const int frames = 150;
    sendReports(a.device, frames);
    const aoa_Tag_t* ta = tagOf(view, kTagA);
    const aoa_Tag_t* tb = tagOf(view, kTagB);
    QVERIFY2(
        waitFor([&] { return ta->hd_aoapara.hw.seq == frames - 1 && tb->hd_aoapara.hw.seq == frames - 1; }),
        "the last frame of a tag gave no position");
    QCOMPARE(view.selection360().trackedTags(), 2);

    QTableWidget* table = view.ui->tableWidget_tagTable;
    struct Expect {
        const aoa_Tag_t* tag;
        double deg, range;
        const char* unit;
        const char* raw;
    };
    for (const Expect& e : {Expect{ta, 45.0, 4.0, "1", "045"}, Expect{tb, 200.0, 7.0, "2", "200"}}) {
        const double x = e.range * std::sin(e.deg * M_PI / 180.0);
        const double y = e.range * std::cos(e.deg * M_PI / 180.0);
        const int row = e.tag->eg_aoapara.ridx;
        const double bound = 0.02;
        QVERIFY2(qAbs(cell(table, row, AoaView::ColumnX).toDouble() - x) <= bound,
                 qPrintable(cell(table, row, AoaView::ColumnX)));
        QVERIFY2(qAbs(cell(table, row, AoaView::ColumnY).toDouble() - y) <= bound,
                 qPrintable(cell(table, row, AoaView::ColumnY)));
        const vw_aoapara_t& vw = e.tag->vw_aoapara;
        QCOMPARE(vw.ellipse->opacity(), 1.0);
        QVERIFY(qAbs(vw.ellipse->pos().x() - x) <= bound);
        QVERIFY(qAbs(vw.ellipse->pos().y() - y) <= bound);
        const QString label = vw.tagLabel->text();
        QVERIFY2(label.startsWith(QStringLiteral("基站Idx:%1, 序号:%2, 原始角度:%3, 滤波角度:")
                                      .arg(QLatin1String(e.unit))
                                      .arg(frames - 1)
                                      .arg(QLatin1String(e.raw))),
                 qPrintable(label));
        QVERIFY2(label.endsWith(QStringLiteral(", 距离:%1").arg(e.range, 0, 'f', 2)), qPrintable(label));
    }
    // The heard tag got nothing.
    QCOMPARE(tagOf(view, kHeard)->vw_aoapara.ellipse->opacity(), 0.0);
}

// With one tag the view shows exactly what the unit choice gives for the same frames, also
// before the smoothing has settled.
void TestS_aoaView::oneTagAsTheSelectionGives() {
    FullAngleLink a;
    a.device->addTag(kTagA, true, kShortA, 130.0, 5.5);
    s_aoaView view;
    QVERIFY(a.open(view, m_case->services.client, kFenra));
    QVERIFY(a.waitTags(view, 1));
    aoa::Aoa360Selection reference;
    hd_aoapara_t expected;
    const int frames = 12;
    for (int i = 0; i < frames; ++i) {
        // The frame the device sends next.
        const QByteArray frame = a.device->report(*a.device->tag(kTagA));
        expected = testsupport::zeroRecord();
        QVERIFY(reference.decode(testsupport::received(frame), &expected));
        a.device->sendPositions();
    }
    const aoa_Tag_t* tag = tagOf(view, kTagA);
    QVERIFY(waitFor([&] { return tag->hd_aoapara.hw.seq == frames - 1; }));
    const int row = tag->eg_aoapara.ridx;
    QTableWidget* table = view.ui->tableWidget_tagTable;
    QCOMPARE(cell(table, row, AoaView::ColumnX), QString::number(expected.hw.pos_loc.x, 'f', 2));
    QCOMPARE(cell(table, row, AoaView::ColumnY), QString::number(expected.hw.pos_loc.y, 'f', 2));
    QCOMPARE(tag->vw_aoapara.ellipse->pos(), QPointF(expected.hw.pos_loc.x, expected.hw.pos_loc.y));
    QCOMPARE(tag->hd_aoapara.test360.view.lastFilterAngle, expected.test360.view.lastFilterAngle);
    // Twelve frames have not settled the smoothing: the direction is still on its way.
    QVERIFY(qAbs(expected.test360.view.lastFilterAngle - 130) > 5);
}

// The status panel and the tag's row show what the 360° product reported for the tag: the
// chosen unit's own angle and the distance of the map, the direction and the unit, the tag's
// battery, alarm and kind, and each unit that heard it in its own columns; not entry 0's zeros.
void TestS_aoaView::statusOfTheChosenUnit_data() {
    QTest::addColumn<double>("direction");
    QTest::addColumn<double>("range");
    QTest::addColumn<uint32_t>("status");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("ownAngle");
    QTest::addColumn<QString>("battery");
    QTest::addColumn<QString>("batteryCell");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("alarm");
    const uint32_t wristband = 1u << 25, remote = 2u << 25, alarm = 1u << 1;
    QTest::newRow("unit 1, a wristband raising its alarm")
        << 100.0 << 7.0 << ((385u << 4) | wristband | alarm) << 1 << QStringLiteral("10.00")
        << QStringLiteral("3.85") << QStringLiteral("3.850") << QStringLiteral("手环") << QStringLiteral("报警");
    QTest::newRow("unit 3, a remote control")
        << 250.0 << 4.5 << ((410u << 4) | remote) << 3 << QStringLiteral("-20.00") << QStringLiteral("4.10")
        << QStringLiteral("4.100") << QStringLiteral("遥控") << QStringLiteral("未报警");
}

void TestS_aoaView::statusOfTheChosenUnit() {
    QFETCH(double, direction);
    QFETCH(double, range);
    QFETCH(uint32_t, status);
    QFETCH(int, unit);
    QFETCH(QString, ownAngle);
    FullAngleLink a;
    a.device->addTag(kTagA, true, kShortA, direction, range).status = status;
    s_aoaView view;
    QVERIFY(a.open(view, m_case->services.client, kFenra));
    QVERIFY(a.waitTags(view, 1));
    // Enough frames for the smoothed direction to settle on the tag's.
    const int frames = 100;
    QuietDebug quiet;
    sendReports(a.device, frames);
    const aoa_Tag_t* tag = tagOf(view, kTagA);
    QVERIFY(waitFor([&] { return tag->hd_aoapara.hw.seq == frames - 1; }));

    const QString distance = QString::number(range, 'f', 2);
    const QString unitText = QString::number(unit);
    Ui::s_aoaView* ui = view.ui;
    QCOMPARE(ui->lineEdit_19->text(), ownAngle);
    QCOMPARE(ui->lineEdit_20->text(), distance);
    QTEST(ui->lineEdit_22->text(), "battery");
    const int shownDirection = ui->lineEdit_37->text().toInt();
    QVERIFY2(qAbs(shownDirection - direction) <= 1.0, qPrintable(ui->lineEdit_37->text()));
    QCOMPARE(ui->lineEdit_38->text(), unitText);

    QTableWidget* table = ui->tableWidget_tagTable;
    const int row = tag->eg_aoapara.ridx;
    QCOMPARE(cell(table, row, AoaView::ColumnselfAngle), ownAngle);
    QCOMPARE(cell(table, row, AoaView::ColumnselfDist), distance);
    QCOMPARE(cell(table, row, AoaView::ColumnMotorAngle), ui->lineEdit_37->text());
    QCOMPARE(cell(table, row, AoaView::ColumnMotorDir), unitText);
    QTEST(cell(table, row, AoaView::Column_TagLable), "kind");
    QTEST(cell(table, row, AoaView::ColumnAlarm), "alarm");
    QTEST(cell(table, row, AoaView::ColumnBattery), "batteryCell");
    QCOMPARE(cell(table, row, AoaView::ColumnA0Angle + 2 * unit), ownAngle);
    QCOMPARE(cell(table, row, AoaView::ColumnA0Dist + 2 * unit), distance);
    // The map and the label agree with the panel.
    const QPointF dot = tag->vw_aoapara.ellipse->pos();
    QVERIFY2(qAbs(std::hypot(dot.x(), dot.y()) - range) < 0.01, qPrintable(QString::number(dot.x())));
    QVERIFY(tag->vw_aoapara.tagLabel->text().startsWith(QStringLiteral("基站Idx:%1,").arg(unit)));
}

// A unit frame whose chosen unit reports a negative distance: the frame is a report (the panel
// shows its angle and the tag's status) but no position comes of it; the tag stays where it was
// on the map, or unshown when it has no position yet, instead of being put on the far side of
// the anchor.
void TestS_aoaView::negativeDistanceDrawsNothing_data() {
    QTest::addColumn<int>("validFrames");
    QTest::newRow("first frame of the tag") << 0;
    QTest::newRow("after five frames") << 5;
}

void TestS_aoaView::negativeDistanceDrawsNothing() {
    QFETCH(int, validFrames);
    FullAngleLink a;
    devsim::AoaSimTag& simTag = a.device->addTag(kTagA, true, kShortA, 100.0, 4.0);
    simTag.status = 380u << 4;
    s_aoaView view;
    QVERIFY(a.open(view, m_case->services.client, kFenra));
    QVERIFY(a.waitTags(view, 1));
    QuietDebug quiet;
    sendReports(a.device, validFrames);
    const aoa_Tag_t* tag = tagOf(view, kTagA);
    if (validFrames > 0)
        QVERIFY(waitFor([&] { return tag->hd_aoapara.hw.seq == validFrames - 1; }));
    const QPointF before = tag->vw_aoapara.ellipse->pos();
    const qreal opacity = tag->vw_aoapara.ellipse->opacity();
    const int segment = tag->vw_aoapara.histTrack.line_idx;

    aoa_MuliAngleRssi_position_t r = a.device->record(simTag);
    r.tag_sn = 200;
    for (tof2_t& unit : r.last_tof2)
        if (unit.dist != 0)
            unit.dist = -500;
    QVERIFY(a.sim.sendRaw(devsim::deviceFrame(Cmd_Type_aoa_muliAngleRssi_position, kAnchor,
                                              devsim::aoaMuliAngleRssiPayload(r))));
    QVERIFY(waitFor([&] { return tag->hd_aoapara.hw.seq == 200; }));
    QCOMPARE(tag->vw_aoapara.ellipse->opacity(), opacity);
    QCOMPARE(tag->vw_aoapara.ellipse->pos(), before);
    QCOMPARE(tag->vw_aoapara.histTrack.line_idx, segment);
    QCOMPARE(view.ui->lineEdit_19->text(), QStringLiteral("10.00"));
    QCOMPARE(view.ui->lineEdit_22->text(), QStringLiteral("3.80"));
}

// A tag that walks towards the product, or stands near it: the units report its distance less
// the 3 m that the view adds back, below 3 m a negative number. Every frame places the tag at
// the distance with the 3 m added (the median of the newest 20 once there are more) in the
// smoothed direction: its row, its marker and track, and each unit's distance as the frame gave
// it.
void TestS_aoaView::tagWalkingTowardsTheUnit_data() {
    QTest::addColumn<double>("from"); // metres
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("frames");
    QTest::newRow("from 5 m to 0 m") << 5.0 << 0.0 << 101;
    QTest::newRow("standing at 1 m") << 1.0 << 1.0 << 25;
}

void TestS_aoaView::tagWalkingTowardsTheUnit() {
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, frames);
    // At 100° unit 1 sees the tag 10° off its axis, more strongly than unit 2 at -80°.
    const double direction = 100.0;
    FullAngleLink a;
    devsim::AoaSimTag& simTag = a.device->addTag(kTagA, true, kShortA, direction, from);
    s_aoaView view;
    QVERIFY(a.open(view, m_case->services.client, kFenra));
    QVERIFY(a.waitTags(view, 1));
    QuietDebug quiet;
    const aoa_Tag_t* tag = tagOf(view, kTagA);
    QTableWidget* table = view.ui->tableWidget_tagTable;
    const int row = tag->eg_aoapara.ridx;
    // Frame i carries the sequence number i + 1: the record's 0 is none yet.
    simTag.seq = 1;

    // The direction smoothed from 0 towards the unit's raw 100° (a tenth of the difference per
    // frame, a twentieth beyond 50°), in single precision; the distances' median of 20.
    float smoothed = 0.0f;
    QVector<double> distances;
    for (int i = 0; i < frames; ++i) {
        const double range = from + (to - from) * i / std::max(1, frames - 1);
        const long cm = std::lround(range * 100.0);
        simTag.rangeM = range;
        a.device->sendPositions();
        QVERIFY2(waitFor([&] { return tag->hd_aoapara.hw.seq == uint16_t((i + 1) % 256); }),
                 qPrintable(QString::number(i)));

        const float d = float(direction) - smoothed;
        smoothed += (std::fabs(d) <= 50.0f ? 0.1f : 0.05f) * d;
        distances << double(cm);
        double shown = distances.last();
        if (distances.size() > 20) {
            QVector<double> window = distances.mid(distances.size() - 20);
            std::sort(window.begin(), window.end());
            shown = (window[9] + window[10]) / 2.0;
        }
        const double rad = smoothed * 0.017453292519943295;
        const QPointF place(std::sin(rad) * shown / 100.0, std::cos(rad) * shown / 100.0);

        const QString at = QStringLiteral("frame %1 at %2 m").arg(i).arg(range);
        const auto near = [](const QString& text, double value) {
            return qAbs(text.toDouble() - value) < 0.006;
        };
        QVERIFY2(near(cell(table, row, AoaView::ColumnX), place.x()),
                 qPrintable(at + ": X " + cell(table, row, AoaView::ColumnX)));
        QVERIFY2(near(cell(table, row, AoaView::ColumnY), place.y()),
                 qPrintable(at + ": Y " + cell(table, row, AoaView::ColumnY)));
        QVERIFY2(near(cell(table, row, AoaView::ColumnselfDist), shown / 100.0),
                 qPrintable(at + ": distance " + cell(table, row, AoaView::ColumnselfDist)));
        // Units 1 and 2 heard the tag: each shows the distance it reported, 3 m added back.
        const QString reported = QString::number(cm / 100.0, 'f', 2);
        QCOMPARE(cell(table, row, AoaView::ColumnA1Dist), reported);
        QCOMPARE(cell(table, row, AoaView::ColumnA2Dist), reported);

        const vw_aoapara_t& vw = tag->vw_aoapara;
        QVERIFY2(vw.ellipse->opacity() == 1.0, qPrintable(at));
        QVERIFY2(QLineF(vw.ellipse->pos(), place).length() < 1e-6, qPrintable(at));
        QVERIFY2(QLineF(QPointF(vw.histTrack.pre_coord.x, vw.histTrack.pre_coord.y), place).length() < 1e-6,
                 qPrintable(at));
    }
}

// ---------------------------------------------------------------------------
// Calibration
// ---------------------------------------------------------------------------

void TestS_aoaView::calibrationResult_data() {
    QTest::addColumn<bool>("newVersion");
    QTest::addColumn<bool>("rssi");
    QTest::addColumn<QVector<devsim::AoaMeasurement>>("script"); // its last measurement is the 401st counted
    QTest::addColumn<double>("distance");
    QTest::addColumn<QList<QByteArray>>("written");
    QTest::addColumn<int>("pdoa"); // the anchor's offsets afterwards
    QTest::addColumn<int>("rng");
    QTest::addColumn<QString>("message");
    const auto wrote = offsetWords;
    const auto result = resultText;
    QTest::newRow("phase -5, 0.25 m short")
        << true << false << steady(401, -5, 2.75) << 3.0 << wrote("65531", "65286") << -5 << -250
        << result("pdoaoff 65531 (-5°), rngoff 65286 (-250 mm)");
    QTest::newRow("phase 12, 0.25 m long, type 100")
        << true << true << steady(401, 12, 3.25) << 3.0 << wrote("0012", "0250") << 12 << 250
        << result("pdoaoff 0012 (12°), rngoff 0250 (250 mm)");
    // Means that the round trip through radians and single precision puts just below a whole
    // number (3.9999999999999836 degrees, -49.99995 mm) go out as that number.
    QTest::newRow("phase 4, 5 cm short")
        << true << false << steady(401, 4, 2.95) << 3.0 << wrote("0004", "65486") << 4 << -50
        << result("pdoaoff 0004 (4°), rngoff 65486 (-50 mm)");
    QTest::newRow("phase 45, 5 cm short, type 100")
        << true << true << steady(401, 45, 2.95) << 3.0 << wrote("0045", "65486") << 45 << -50
        << result("pdoaoff 0045 (45°), rngoff 65486 (-50 mm)");
    QTest::newRow("exact") << true << false << steady(401, 0, 3.0) << 3.0 << wrote("0000", "0000") << 0 << 0
                           << result("pdoaoff 0000 (0°), rngoff 0000 (0 mm)");
    QTest::newRow("phase -30, half a metre short at 2 m, type 100")
        << true << true << steady(401, -30, 1.5) << 2.0 << wrote("65506", "65036") << -30 << -500
        << result("pdoaoff 65506 (-30°), rngoff 65036 (-500 mm)");
    QTest::newRow("10 m short") << true << false << steady(401, 3, 0.5) << 10.5 << wrote("0003", "55536") << 3
                                << -10000 << result("pdoaoff 0003 (3°), rngoff 55536 (-10000 mm)");
    // What cannot be a measurement is skipped, and the run counts on.
    QTest::newRow("one range at the field's end among 3.20 m")
        << true << false << with(steady(402, 0, 3.2), 250, 0, 327.67) << 3.0 << wrote("0000", "0200") << 0
        << 200 << result("pdoaoff 0000 (0°), rngoff 0200 (200 mm)");
    QTest::newRow("one phase at the end of its 32 bits")
        << true << false << with(steady(402, 12, 3.25), 300, 2147483647.0, 3.25) << 3.0
        << wrote("0012", "0250") << 12 << 250 << result("pdoaoff 0012 (12°), rngoff 0250 (250 mm)");
    QVector<devsim::AoaMeasurement> around = steady(401, 179, 3.0);
    for (int i = 1; i < around.size(); i += 2)
        around[i].phaseDeg = -179;
    QTest::newRow("phase +179 and -179 in turn")
        << true << false << around << 3.0 << wrote("0180", "0000") << 180 << 0
        << result("pdoaoff 0180 (180°), rngoff 0000 (0 mm)");
    QTest::newRow("old protocol, phase -5, 0.1 m short")
        << false << false << steady(401, -5, 2.9) << 3.0 << wrote("65531", "65436") << -5 << -100
        << result("pdoaoff 65531 (-5°), rngoff 65436 (-100 mm)");
    QTest::newRow("old protocol, one phase of 1e308")
        << false << false << with(steady(402, 7, 3.0), 260, 1e308, 3.0) << 3.0 << wrote("0007", "0000") << 7 << 0
        << result("pdoaoff 0007 (7°), rngoff 0000 (0 mm)");
    // An old-protocol line without its phase or distance, or with it as a text, is no
    // measurement: the offsets are those of the sound lines (4°, 200 mm) however many such lines
    // come between them.
    using Field = devsim::OldLineField;
    const struct {
        const char* name;
        Field phaseAs, rangeAs;
    } unsound[] = {{"without P", Field::Missing, Field::Number},
                   {"without D", Field::Number, Field::Missing},
                   {"with P as a text", Field::Text, Field::Number},
                   {"with D as a text", Field::Number, Field::Text},
                   {"with neither", Field::Missing, Field::Missing}};
    for (const auto& u : unsound)
        QTest::newRow(qPrintable(QStringLiteral("old protocol, every second line %1").arg(u.name)))
            << false << false
            << everySecond(steady(401, 4, 3.2), devsim::AoaMeasurement{4, 3.2, u.phaseAs, u.rangeAs}) << 3.0
            << wrote("0004", "0200") << 4 << 200 << result("pdoaoff 0004 (4°), rngoff 0200 (200 mm)");
    // So is a new-protocol frame cut short before the end of its phase, however its checksum
    // holds: the offsets are those of the whole frames (-5°, 200 mm). The range and phase of a
    // frame cut in their middle (their low bytes alone) are no measurement either. Cut after
    // them, a frame counts.
    const struct {
        const char* name;
        bool rssi;
        int bytes;
    } cut[] = {{"without its phase", false, 46},
               {"with half its phase", false, 48},
               {"with half its range", false, 45},
               {"without phase and range", false, 44},
               {"with its header only", false, 10},
               {"without its phase, type 100", true, 54},
               {"with half its phase, type 100", true, 56},
               {"without phase and range, type 100", true, 52}};
    for (const auto& c : cut) {
        devsim::AoaMeasurement shortFrame{-5, 3.2};
        shortFrame.payloadBytes = c.bytes;
        QTest::newRow(qPrintable(QStringLiteral("every second frame %1").arg(c.name)))
            << true << c.rssi << everySecond(steady(401, -5, 3.2), shortFrame) << 3.0
            << wrote("65531", "0200") << -5 << 200 << result("pdoaoff 65531 (-5°), rngoff 0200 (200 mm)");
    }
    for (bool rssi : {false, true}) {
        QVector<devsim::AoaMeasurement> withoutTheRest = steady(401, -5, 3.2);
        for (devsim::AoaMeasurement& m : withoutTheRest)
            m.payloadBytes = rssi ? 58 : 50;
        QTest::newRow(rssi ? "every frame cut after its phase, type 100" : "every frame cut after its phase")
            << true << rssi << withoutTheRest << 3.0 << wrote("65531", "0200") << -5 << 200
            << result("pdoaoff 65531 (-5°), rngoff 0200 (200 mm)");
    }
    // Far ranges to the millimetre, from the whole centimetres the anchor sent (in single
    // precision 40.01 m is 40.0099983 m).
    const struct {
        double measured, distance;
        const char *rngWord, *rngText;
        bool newVersion;
    } far[] = {{29.01, 29.0, "0010", "10", true},    {32.76, 0.0, "32760", "32760", true},
               {34.56, 35.0, "65096", "-440", true}, {40.01, 40.0, "0010", "10", true},
               {49.99, 50.0, "65526", "-10", true},  {99.99, 99.98, "0010", "10", true},
               {99.99, 99.0, "0990", "990", true},   {40.01, 40.0, "0010", "10", false}};
    for (const auto& f : far)
        QTest::newRow(qPrintable(QStringLiteral("%1 m at %2 m%3")
                                     .arg(f.measured, 0, 'f', 2)
                                     .arg(f.distance, 0, 'f', 2)
                                     .arg(f.newVersion ? "" : ", old protocol")))
            << f.newVersion << false << steady(401, 1, f.measured) << f.distance << wrote("0001", f.rngWord)
            << 1 << QByteArray(f.rngText).toInt()
            << result(QStringLiteral("pdoaoff 0001 (1°), rngoff %1 (%2 mm)").arg(f.rngWord, f.rngText));
    // A result the anchor cannot hold is not written: the earlier offsets are.
    QTest::newRow("a tag at 40 m, the distance left at 3 m")
        << true << false << steady(401, 2, 40.0) << 3.0 << kEarlierOffsets << 7 << -120
        << "校准结果未写入:距离修正37000 mm超出基站可存的范围(-32768至32767 mm),请检查校准距离." + kEarlierRestored;
    QTest::newRow("300 m error") << true << false << steady(401, -179, 300.0) << 0.0 << kEarlierOffsets << 7 << -120
                                 << "校准结果未写入:距离修正300000 mm超出基站可存的范围(-32768至32767 mm),请检查校准距离." +
                                        kEarlierRestored;
    QVector<devsim::AoaMeasurement> scattered = steady(401, 0, 3.0);
    for (int i = 0; i < scattered.size(); ++i)
        scattered[i].phaseDeg = 90.0 * (i % 4);
    QTest::newRow("phases all around the circle")
        << true << false << scattered << 3.0 << kEarlierOffsets << 7 << -120
        << "校准结果未写入:标签的相位测量分散在整个圆周上,得不出角度修正." + kEarlierRestored;
}

// A run for the chosen tag: the button reads the anchor's offsets and sets them to zero; after
// 400 counted measurements nothing is sent yet; the 401st sends the mean corrections and
// "save" where they fit the anchor, else the earlier offsets, and says which in its message.
void TestS_aoaView::calibrationResult() {
    QFETCH(bool, newVersion);
    QFETCH(bool, rssi);
    QFETCH(QVector<devsim::AoaMeasurement>, script);
    QFETCH(double, distance);
    CalibrationRig r(newVersion);
    s_aoaView view;
    QVERIFY(r.open(view, m_case->services.client));
    view.ui->doubleSpinBox_13->setValue(distance);
    const int boxes = testsupport::ViewCase::messageBoxes().size();
    QVERIFY(r.start(view));
    QCOMPARE(r.anchor->settings().pdoaOffset, 0);
    QCOMPARE(r.anchor->settings().rngOffset, 0);
    // Sent at once, not through the retrying queue.
    QVERIFY(!view.m_timer->isActive());
    QCOMPARE(view.ui->progressBar_3->value(), 0);
    QCOMPARE(view.m_calibration.calibrationTagID, kTagA);

    r.anchor->clearCommands();
    QVERIFY(r.feed(script.mid(0, script.size() - 1), rssi));
    QVERIFY(waitFor([&] { return view.m_calibration.calibInx == 400; }));
    QCOMPARE(view.ui->progressBar_3->value(), 100);
    QVERIFY(r.anchor->commands().isEmpty());
    QCOMPARE(testsupport::ViewCase::messageBoxes().size(), boxes);

    QVERIFY(r.feed(script.mid(script.size() - 1), rssi));
    QVERIFY(r.waitCommands(3));
    QTEST(r.anchor->commands(), "written");
    QTEST(int(r.anchor->settings().pdoaOffset), "pdoa");
    QTEST(int(r.anchor->settings().rngOffset), "rng");
    QVERIFY(view.m_calibration.calibrationDone);
    QVERIFY(!view.m_calibration.calibrationStart());
    QFETCH(QString, message);
    QCOMPARE(testsupport::ViewCase::messageTexts().mid(boxes), QStringList{message});
    QCOMPARE(view.ui->progressBar_3->value(), message.startsWith(kCalibrationText) ? 100 : 0);

    // The 402nd measurement counts nothing and sends nothing.
    r.anchor->clearCommands();
    QVERIFY(r.feed(script.mid(script.size() - 1), rssi));
    QVERIFY(waitFor([&] { return tagOf(view, kTagA)->hd_aoapara.hw.seq == uint16_t(script.size() % 256); }));
    QCOMPARE(view.m_calibration.calibInx, 400);
    QVERIFY(r.anchor->commands().isEmpty());
    QCOMPARE(testsupport::ViewCase::messageBoxes().size(), boxes + 1);
}

void TestS_aoaView::calibrationEndsWithoutResult_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<QByteArray>>("sent"); // after the button, or after the run's start
    QTest::addColumn<int>("pdoa");               // the anchor's offsets afterwards
    QTest::addColumn<int>("rng");
    QTest::addColumn<QString>("message"); // empty: none
    const QString stopped = QStringLiteral("校准已停止:1秒内没有收到标签的可用测量(已计150/400).");
    QTest::newRow("the tag gone after 150") << "gone" << kEarlierOffsets << 7 << -120 << stopped + kEarlierRestored;
    // A second press keeps the offsets the anchor had before the first.
    QTest::newRow("pressed again at 300, then gone after 150")
        << "again" << (QList<QByteArray>{"pdoaoff 0000\r\n", "rngoff 0000\r\n", "save\r\n"} + kEarlierOffsets) << 7
        << -120 << stopped + kEarlierRestored;
    // A run after one that wrote its result reads the anchor again: what it writes back is that
    // result, not the offsets from before the first run.
    QTest::newRow("a run after a written result, the tag gone after 150")
        << "after a result" << offsetWords("0012", "0250") << 12 << 250
        << stopped + "\n   已恢复基站原有的校准参数: pdoaoff 0012 (12°), rngoff 0250 (250 mm)";
    QTest::newRow("the window closed at 150") << "closed" << kEarlierOffsets << 7 << -120 << QString();
    QTest::newRow("the link closed at 150")
        << "unplugged" << QList<QByteArray>() << 0 << 0
        << stopped + "\n   串口未连接,基站原有的校准参数未能恢复: pdoaoff 0007 (7°), rngoff 65416 (-120 mm)";
    QList<QByteArray> reads;
    for (int i = 0; i < CmdQueue::kTries; ++i)
        reads << "GETCFG\r\n";
    QTest::newRow("an anchor that does not answer")
        << "silent" << reads << 7 << -120 << QStringLiteral("基站未应答,校准未开始,基站的校准参数未改变.");
    // The button with the port closed: the anchor is not asked, and the message says why.
    QTest::newRow("the port closed, then pressed")
        << "no link" << QList<QByteArray>() << 7 << -120 << QStringLiteral("校准未开始:串口未连接");
    // Nothing sent: the save pressed afterwards is the first command the anchor gets.
    QTest::newRow("no tag to measure") << "none" << QList<QByteArray>{"saver\r\n"} << 7 << -120
                                       << QStringLiteral("没有可校准的标签,校准未开始.");
}

// A run that does not end with its result leaves the anchor the offsets it had before: written
// back where the run had set them to zero, never erased where it had not; each end but the
// window's says so in a message, a stopped run within its waiting time.
void TestS_aoaView::calibrationEndsWithoutResult() {
    QFETCH(QString, how);
    CalibrationRig r(true, how != QLatin1String("none"));
    s_aoaView view;
    QVERIFY(r.open(view, m_case->services.client));
    view.m_calibration.stallMs = 1000;
    int boxes = testsupport::ViewCase::messageBoxes().size();
    if (how == QLatin1String("after a result")) {
        QVERIFY(r.start(view));
        QVERIFY(r.feed(steady(401, 12, 3.25)));
        QVERIFY(waitFor([&] { return testsupport::ViewCase::messageBoxes().size() > boxes; }));
        QCOMPARE(testsupport::ViewCase::messageTexts().mid(boxes),
                 QStringList{resultText("pdoaoff 0012 (12°), rngoff 0250 (250 mm)")});
        QVERIFY(r.waitCommands(7));
        QCOMPARE(r.anchor->settings().rngOffset, 250);
        // The boxes come in no particular order: only the next run's is to be left.
        testsupport::ViewCase::closeMessageBoxes();
        boxes = 0;
        r.anchor->clearCommands();
    }
    if (how == QLatin1String("no link")) {
        QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
        QCOMPARE(m_case->services.client->_serialtool->connectionState(), Disconnected);
        QTest::mouseClick(view.ui->pushButton_calibration, Qt::LeftButton);
        QCOMPARE(view.m_calibration.phase, s_aoaView::CalibrationPhase::Idle);
    } else if (how == QLatin1String("none")) {
        QTest::mouseClick(view.ui->pushButton_calibration, Qt::LeftButton);
        QTest::mouseClick(view.ui->pushButton_save, Qt::LeftButton);
        QVERIFY(r.waitCommands(1));
    } else if (how == QLatin1String("silent")) {
        r.anchor->setIgnored({QStringLiteral("GETCFG")});
        QTest::mouseClick(view.ui->pushButton_calibration, Qt::LeftButton);
        QVERIFY(waitFor([&] { return testsupport::ViewCase::messageBoxes().size() > boxes; }));
    } else {
        QVERIFY(r.start(view));
        r.anchor->clearCommands();
        if (how == QLatin1String("again")) {
            QVERIFY(r.feed(steady(300, 4, 2.0)));
            QVERIFY(waitFor([&] { return view.m_calibration.calibInx == 300; }));
            QTest::mouseClick(view.ui->pushButton_calibration, Qt::LeftButton);
            QCOMPARE(view.m_calibration.calibInx, 0);
            QVERIFY(r.waitCommands(3));
        }
        QVERIFY(r.feed(steady(150, 4, 2.0)));
        QVERIFY(waitFor([&] { return view.m_calibration.calibInx == 150; }));
        QCOMPARE(view.ui->progressBar_3->value(), 37);
        if (how == QLatin1String("closed")) {
            // Closing the last window ends the program, whose link closes before the event loop
            // would run again.
            view.close();
            m_case->services.client->_serialtool->closeSerialPort();
        } else if (how == QLatin1String("unplugged")) {
            QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
            QVERIFY(waitFor([&] { return view.ui->comboBox_2->isEnabled(); }));
        }
    }
    QFETCH(QString, message);
    QFETCH(QList<QByteArray>, sent);
    if (!message.isEmpty()) {
        QVERIFY(waitFor([&] { return testsupport::ViewCase::messageBoxes().size() > boxes; }));
        QCOMPARE(testsupport::ViewCase::messageTexts().mid(boxes), QStringList{message});
    }
    QVERIFY(r.waitCommands(sent.size()));
    QCOMPARE(r.anchor->commands(), sent);
    QTEST(int(r.anchor->settings().pdoaOffset), "pdoa");
    QTEST(int(r.anchor->settings().rngOffset), "rng");
    QCOMPARE(view.ui->progressBar_3->value(), 0);
    QVERIFY(!view.m_calibration.calibrationStart());
    if (message.isEmpty())
        QCOMPARE(testsupport::ViewCase::messageBoxes().size(), boxes);
}

// Only the chosen tag's measurements without either calibration flag count; a new press starts
// the run afresh.
void TestS_aoaView::calibrationCountsOnlyItsTag() {
    CalibrationRig r(true);
    s_aoaView view;
    QVERIFY(r.open(view, m_case->services.client));
    QVERIFY(r.start(view));

    // Another tag's measurements.
    QSignalSpy fed(r.anchor, &devsim::AoaAnchorSim::fed);
    QVERIFY(r.anchor->feedMeasurements(kTagB, 50, 4, 2.0));
    QVERIFY(fed.wait(testsupport::kEventWaitMs));
    const aoa_Tag_t* b = tagOf(view, kTagB);
    QVERIFY(waitFor([&] { return b->hd_aoapara.hw.seq == 49; }));
    QCOMPARE(view.m_calibration.calibInx, 0);

    // The chosen tag's measurements with a calibration flag set (range: bit 14, angle: bit 15).
    const aoa_Tag_t* tag = tagOf(view, kTagA);
    for (uint32_t flag : {1u << 14, 1u << 15, (1u << 14) | (1u << 15)}) {
        PositionRecord p;
        p.tag = kShortA;
        p.status |= flag;
        p.ranges = {200, 200, 200, 200};
        p.selfRange = 200;
        p.angles = {10, 10, 10, 10};
        p.selfAngle = 10;
        for (bool rssi : {false, true})
            QVERIFY(r.d.sim->sendRaw(positionFrame(p, rssi)));
    }
    QVERIFY(waitFor(
        [&] { return tag->hd_aoapara.hw.is_anglecalibration && tag->hd_aoapara.hw.is_rangecalibration; }));
    QCOMPARE(view.m_calibration.calibInx, 0);
    QCOMPARE(view.ui->progressBar_3->value(), 0);

    // Its plain measurements count.
    QVERIFY(r.anchor->feedMeasurements(kTagA, 10, 4, 2.0));
    QVERIFY(waitFor([&] { return view.m_calibration.calibInx == 10; }));
    QCOMPARE(view.ui->progressBar_3->value(), 2);
    // The button again: a new run from the start.
    QTest::mouseClick(view.ui->pushButton_calibration, Qt::LeftButton);
    QCOMPARE(view.m_calibration.calibInx, 0);
    QCOMPARE(view.ui->progressBar_3->value(), 0);
    QCOMPARE(view.m_calibration.phase, s_aoaView::CalibrationPhase::Counting);
}

// The tag is switched on a second after the press and then reports at the device's pace, ten
// measurements a second for the whole run (about 40 s), with the stall time at its real 5 s:
// the run waits out the tag's start and is kept alive by every measurement it counts, and ends
// with its result.
void TestS_aoaView::calibrationAtTheDevicesPace() {
    CalibrationRig r(true);
    s_aoaView view;
    QVERIFY(r.open(view, m_case->services.client));
    QCOMPARE(view.m_calibration.stallMs, s_aoaView::CalibrationStallMs);
    const int boxes = testsupport::ViewCase::messageBoxes().size();
    QVERIFY(r.start(view));
    r.anchor->clearCommands();
    const int measurements = 2 * s_aoaView::CalibrationSamples + 1;
    QVERIFY(r.anchor->feedScript(kTagA, steady(measurements, 12, 3.25), false, 1, 100, 1000));
    QVERIFY(waitFor([&] { return testsupport::ViewCase::messageBoxes().size() > boxes; },
                    measurements * 100 + testsupport::kEventWaitMs));
    QCOMPARE(testsupport::ViewCase::messageTexts().mid(boxes),
             QStringList{resultText("pdoaoff 0012 (12°), rngoff 0250 (250 mm)")});
    QCOMPARE(r.anchor->feedPending(), 0);
    // Besides the tag-list poll (every 15 s) only the result goes to the anchor.
    const auto sent = [&] {
        QList<QByteArray> commands = r.anchor->commands();
        commands.removeAll("getDlist\r\n");
        commands.removeAll("getKList\r\n");
        return commands;
    };
    QVERIFY(waitFor([&] { return sent().size() >= 3; }));
    QCOMPARE(sent(), offsetWords("0012", "0250"));
}

// The run's wait for its tag is kept to the millisecond, from the offsets set to zero and from
// each measurement counted: a coarse timer may end a 5 s wait after 4.75 s or let 5.25 s pass.
void TestS_aoaView::calibrationWaitsToTheMillisecond() {
    CalibrationRig r(true);
    s_aoaView view;
    QVERIFY(r.open(view, m_case->services.client));
    QVERIFY(r.start(view));
    const auto waits = [&] {
        QList<QTimer*> timers;
        for (QTimer* t : view.findChildren<QTimer*>())
            if (t->isActive() && t->isSingleShot() && t->interval() == s_aoaView::CalibrationStallMs)
                timers << t;
        return timers;
    };
    QCOMPARE(waits().size(), 1);
    QCOMPARE(waits().first()->timerType(), Qt::PreciseTimer);
    QVERIFY(r.feed(steady(3, 4, 2.0)));
    QVERIFY(waitFor([&] { return view.m_calibration.calibInx == 3; }));
    QCOMPARE(waits().size(), 1);
    QCOMPARE(waits().first()->timerType(), Qt::PreciseTimer);
}

// A log of an earlier calibration replays while a run is under way and the live tag is silent:
// nothing of it counts. Its measurements (the tag at 30° and 5 m) are shown but not counted; its
// reply of the anchor's settings is not the live anchor's answer. The run then goes on with
// what the live anchor and tag say.
void TestS_aoaView::calibrationBesideAReplay_data() {
    QTest::addColumn<bool>("whileCounting"); // else while the run reads the anchor's offsets
    QTest::newRow("measurements replayed while the run counts") << true;
    QTest::newRow("a getcfg reply replayed while the run reads the anchor") << false;
}

void TestS_aoaView::calibrationBesideAReplay() {
    QFETCH(bool, whileCounting);
    CalibrationRig r(true);
    s_aoaView view;
    LocClient* client = m_case->services.client;
    QVERIFY(r.open(view, client));
    const int boxes = testsupport::ViewCase::messageBoxes().size();

    // The earlier run's log: 450 measurements of tag A, then, for a run that reads the anchor,
    // the anchor's reply with the offsets that run wrote.
    devsim::AoaSimTag recorded = *r.anchor->tag(kTagA);
    recorded.phaseDeg = 30.0;
    recorded.rangeM = 5.0;
    QFile log(QStringLiteral("aoa_frames.log"));
    QVERIFY(log.open(QIODevice::WriteOnly));
    const QDateTime start(QDate(2024, 5, 1), QTime(14, 3, 7, 125));
    const int replayed = 450;
    if (!whileCounting)
        log.write(testsupport::replayLogLine(
            start, devsim::deviceFrame(Cmd_Type_uwb_anccfg, kAnchor,
                                       "getcfg Dlist:0 KList:1 Net:1111 AncID:0 Rate:1 Filter:1 UserCmd:0 "
                                       "pdoaOffset:30 rngOffset:2000\r\n")));
    for (int i = 0; i < replayed; ++i) {
        recorded.seq = uint8_t(i == replayed - 1 ? 250 : i % 200);
        log.write(
            testsupport::replayLogLine(start.addMSecs(i + 1), r.anchor->positionFrame(recorded, false)));
    }
    log.close();
    const aoa_Tag_t* tag = tagOf(view, kTagA);
    auto replay = [&] {
        emit client->Start_ReplayLog(QStringLiteral("aoa_frames.log"));
        return waitFor([&] { return tag->hd_aoapara.hw.seq == 250 && !client->t_ReplayLog->isFeeding(); });
    };

    if (!whileCounting) {
        // The live anchor does not answer: the run does not start, whatever the log says.
        r.anchor->setIgnored({QStringLiteral("GETCFG")});
        QTest::mouseClick(view.ui->pushButton_calibration, Qt::LeftButton);
        QVERIFY(replay());
        QVERIFY(waitFor([&] { return testsupport::ViewCase::messageBoxes().size() > boxes; }));
        QCOMPARE(testsupport::ViewCase::messageTexts().mid(boxes),
                 QStringList{QStringLiteral("基站未应答,校准未开始,基站的校准参数未改变.")});
        QCOMPARE(r.anchor->commands(), QVector<QByteArray>(CmdQueue::kTries, "GETCFG\r\n").toList());
        QCOMPARE(r.anchor->settings().pdoaOffset, 7);
        QCOMPARE(r.anchor->settings().rngOffset, -120);
        return;
    }

    // A long wait for the live tag, so that the replay's own length does not stop the run.
    view.m_calibration.stallMs = 10 * testsupport::kEventWaitMs;
    QVERIFY(r.start(view));
    r.anchor->clearCommands();
    QVERIFY(replay());
    QCOMPARE(view.m_calibration.calibInx, 0);
    QCOMPARE(view.ui->progressBar_3->value(), 0);
    QCOMPARE(testsupport::ViewCase::messageBoxes().size(), boxes);
    // The replayed measurements were shown.
    QCOMPARE(cell(view.ui->tableWidget_tagTable, tag->eg_aoapara.ridx, AoaView::ColumnselfDist),
             QStringLiteral("5.00"));

    // The live tag's run.
    QVERIFY(r.feed(steady(2 * s_aoaView::CalibrationSamples + 1, 12, 3.25)));
    QVERIFY(waitFor([&] { return testsupport::ViewCase::messageBoxes().size() > boxes; }));
    QCOMPARE(testsupport::ViewCase::messageTexts().mid(boxes),
             QStringList{resultText("pdoaoff 0012 (12°), rngoff 0250 (250 mm)")});
    QVERIFY(r.waitCommands(3));
    QCOMPARE(r.anchor->commands(), offsetWords("0012", "0250"));
}

// The port closed during a run and another anchor connected on it: that anchor's measurements
// count in no run, and neither a result nor the offsets the run owes its own anchor go to it; the
// message says the earlier offsets could not be written back. A press meanwhile says that the
// earlier anchor's run is still ending and in how many whole seconds, rounded up, it can be made
// again: the run's wait (for its tag, or for its anchor's answer) and, while it reads the anchor's
// offsets, the tries of the read still to come, 300 ms each. Once it has ended, a press starts a
// run on the anchor there.
void TestS_aoaView::calibrationStaysWithItsAnchor_data() {
    QTest::addColumn<QString>("pressed"); // once the other anchor is on the port: "never", or while
                                          // the run "counts" or still "reads" its anchor's offsets
    QTest::addColumn<int>("stallMs");     // the run's wait for its tag
    QTest::addColumn<int>("seconds");     // the press's "press again in N s"
    QTest::addColumn<QString>("translation"); // the interface's; none: Chinese
    QTest::newRow("the other anchor measures") << "never" << 1000 << 0 << QString();
    QTest::newRow("pressed again, the other anchor measures") << "counts" << 1000 << 1 << QString();
    QTest::newRow("pressed again, in English") << "counts" << 1000 << 1 << QStringLiteral(UWB_QM_DIR "/en.qm");
    QTest::newRow("pressed again after a longer stall: 3 s") << "counts" << 3000 << 3 << QString();
    // The first of the five tries just sent: its 300 ms and four more.
    QTest::newRow("pressed while the gone anchor's offsets are still read: 2 s")
        << "reads" << 1000 << 2 << QString();
}

void TestS_aoaView::calibrationStaysWithItsAnchor() {
    QFETCH(QString, pressed);
    QFETCH(int, stallMs);
    QFETCH(int, seconds);
    QFETCH(QString, translation);
    testsupport::InstalledTranslation translator(translation);
    QVERIFY(translator.isValid());
    const bool english = !translation.isEmpty();
    const bool reads = pressed == QLatin1String("reads");
    LocClient* client = m_case->services.client;
    client->global_para.language = english ? QStringLiteral("English") : QStringLiteral("Chinese");
    const QString stillEnding =
        english ? QStringLiteral("Calibration not started: The earlier anchor's calibration is still ending "
                                 "(that anchor is gone); press again in %1 s")
                      .arg(seconds)
                : QStringLiteral("校准未开始:上一台基站的校准仍在结束(该基站已断开),%1秒后可再按").arg(seconds);
    // How the run ends: stopped for want of measurements, or, still reading, unanswered.
    const QString ended =
        reads ? QStringLiteral("基站未应答,校准未开始,基站的校准参数未改变.")
        : english
            ? QStringLiteral("The anchor has left the link; its earlier offsets could not be written back")
            : QStringLiteral("基站已断开,基站原有的校准参数未能恢复");
    CalibrationRig r(true);
    s_aoaView view;
    QVERIFY(r.open(view, client));
    view.m_calibration.stallMs = stallMs;
    const int boxes = testsupport::ViewCase::messageBoxes().size();
    if (reads) {
        // The run's anchor does not answer its read, which asks on until the press.
        r.anchor->setIgnored({QStringLiteral("GETCFG")});
        QTest::mouseClick(view.ui->pushButton_calibration, Qt::LeftButton);
        QVERIFY(r.waitCommands(1));
        view.m_calibration.readTriesLeft = 1000;
    } else {
        QVERIFY(r.start(view));
    }
    const s_aoaView::CalibrationPhase phase = view.m_calibration.phase;

    QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
    QCOMPARE(client->_serialtool->connectionState(), Disconnected);
    // Another anchor on the same port: the simulated device now stands for it.
    r.anchor->setIgnored({});
    r.anchor->settings().pdoaOffset = 3;
    r.anchor->settings().rngOffset = 40;
    QVERIFY(testsupport::connectSerial(client, view.ui->comboBox_2, view.ui->pushButton_connect, r.d.pty.slavePath()));
    r.anchor->clearCommands();
    QStringList expected;
    if (pressed != QLatin1String("never")) {
        // The press comes right after a step of the run: its wait begun anew (a measurement
        // counted, a try of its read sent), with every try of the read but the first to come.
        const QList<QTimer*> waits = calibrationWaits(view);
        QCOMPARE(waits.size(), 1);
        if (reads)
            view.m_calibration.readTriesLeft = CmdQueue::kTries - 1;
        waits.first()->start();
        // The run's anchor is gone: the press reaches nothing, and the run goes on as it was.
        QTest::mouseClick(view.ui->pushButton_calibration, Qt::LeftButton);
        expected << stillEnding;
        QCOMPARE(testsupport::ViewCase::messageTexts().mid(boxes), expected);
        QCOMPARE(view.m_calibration.phase, phase);
    }
    QVERIFY(r.feed(steady(2 * s_aoaView::CalibrationSamples + 1, 12, 3.25)));
    QCOMPARE(view.m_calibration.calibInx, 0);
    QVERIFY(waitFor([&] { return testsupport::ViewCase::messageBoxes().size() > boxes + expected.size(); }));
    const QStringList said = testsupport::ViewCase::messageTexts().mid(boxes);
    // The boxes come in no particular order.
    QCOMPARE(said.size(), expected.size() + 1);
    for (const QString& text : expected)
        QVERIFY2(said.contains(text), qPrintable(said.join('|')));
    QCOMPARE(said.filter(ended).size(), 1);
    QVERIFY(!view.m_calibration.calibrationStart());
    QVERIFY(r.settle());
    QCOMPARE(r.got(), QList<QByteArray>());
    QCOMPARE(r.anchor->settings().pdoaOffset, 3);
    QCOMPARE(r.anchor->settings().rngOffset, 40);
    if (pressed == QLatin1String("never"))
        return;
    // The earlier run has ended: a press now is for the anchor on the port.
    view.m_calibration.stallMs = 10 * testsupport::kEventWaitMs;
    r.anchor->clearCommands();
    QVERIFY(r.start(view));
    QCOMPARE(view.m_calibration.earlierPdoa, 3);
    QCOMPARE(view.m_calibration.earlierRng, 40);
}

void TestS_aoaView::calibrationAfterAReadOfAnEarlierOpening_data() {
    QTest::addColumn<bool>("newProtocol");
    QTest::addColumn<QString>("next"); // what is on the link after the port was closed
    for (bool newProtocol : {true, false}) {
        const char* protocol = newProtocol ? "new protocol" : "old protocol";
        for (const char* next :
             {"the same anchor", "another anchor, same port", "another anchor, another port"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(protocol, next)))
                << newProtocol << QString(next);
    }
}

// The anchor page read (as the calibration's own message asks, to verify), the port closed and
// an anchor connected: its calibration reads it, whatever device the page's read was for, and the
// page shows its answer.
void TestS_aoaView::calibrationAfterAReadOfAnEarlierOpening() {
    QFETCH(bool, newProtocol);
    QFETCH(QString, next);
    CalibrationRig r(newProtocol);
    s_aoaView view;
    LocClient* client = m_case->services.client;
    QVERIFY(r.open(view, client));
    QTest::mouseClick(newProtocol ? view.ui->pushButton_read : view.ui->pushButton_read_3, Qt::LeftButton);
    QLineEdit* tip = newProtocol ? view.ui->lineEdit_6 : view.ui->lineEdit_10;
    QVERIFY(waitFor([&] { return tip->text() == QStringLiteral("操作完成"); }));
    QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
    QCOMPARE(client->_serialtool->connectionState(), Disconnected);

    std::unique_ptr<CalibrationRig> other;
    CalibrationRig* now = &r;
    if (next != QLatin1String("the same anchor")) {
        if (next.endsWith(QLatin1String("another port"))) {
            other = std::make_unique<CalibrationRig>(newProtocol);
            now = other.get();
            client->_serialtool->addPortName(now->d.pty.slavePath());
        }
        now->anchor->settings().pdoaOffset = 3;
        now->anchor->settings().rngOffset = 40;
    }
    now->anchor->clearCommands();
    QVERIFY(testsupport::connectSerial(client, view.ui->comboBox_2, view.ui->pushButton_connect,
                                       now->d.pty.slavePath()));
    // The link's first tag-list requests.
    QVERIFY(now->waitCommands(2));
    now->anchor->clearCommands();
    const int boxes = testsupport::ViewCase::messageBoxes().size();
    const int earlierPdoa = now->anchor->settings().pdoaOffset;
    const int earlierRng = now->anchor->settings().rngOffset;
    QVERIFY(now->start(view));
    QCOMPARE(view.m_calibration.earlierPdoa, earlierPdoa);
    QCOMPARE(view.m_calibration.earlierRng, earlierRng);
    QCOMPARE(testsupport::ViewCase::messageBoxes().size(), boxes);
    // As on a fresh start, the anchor page shows what the anchor on the link now answered.
    QLineEdit* range = newProtocol ? view.ui->lineEdit_21 : view.ui->lineEdit_27;
    QCOMPARE(range->text(), QStringLiteral("%1(已校准)").arg(ushort(earlierRng), 4, 10, QLatin1Char('0')));
}

void TestS_aoaView::calibrationWhileAReadOfAnEarlierOpeningResends_data() {
    QTest::addColumn<bool>("newProtocol");
    QTest::newRow("new protocol") << true;
    QTest::newRow("old protocol") << false;
}

// The anchor page's read still resending its getcfg to an anchor that does not answer when the
// port is closed and another anchor connected on another port: a calibration then reads the
// anchor on the link, counts its measurements and writes its result there. The read's resends go
// to neither anchor (the first one is gone), and the first anchor keeps its offsets.
void TestS_aoaView::calibrationWhileAReadOfAnEarlierOpeningResends() {
    QFETCH(bool, newProtocol);
    CalibrationRig r(newProtocol);
    s_aoaView view;
    LocClient* client = m_case->services.client;
    QVERIFY(r.open(view, client));
    r.anchor->setIgnored({QStringLiteral("GETCFG")});
    QTest::mouseClick(newProtocol ? view.ui->pushButton_read : view.ui->pushButton_read_3, Qt::LeftButton);
    QVERIFY(waitFor([&] { return r.anchor->commands().contains("GETCFG\r\n"); }));
    // The read is held between two of its sends until the calibration has read the other anchor,
    // however long the reconnection takes.
    view.m_timer->stop();
    QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
    QCOMPARE(client->_serialtool->connectionState(), Disconnected);
    r.anchor->clearCommands();

    CalibrationRig other(newProtocol);
    other.anchor->settings().pdoaOffset = 3;
    other.anchor->settings().rngOffset = 40;
    client->_serialtool->addPortName(other.d.pty.slavePath());
    QVERIFY(testsupport::connectSerial(client, view.ui->comboBox_2, view.ui->pushButton_connect,
                                       other.d.pty.slavePath()));
    QVERIFY(other.waitCommands(2));
    other.anchor->clearCommands();
    const int boxes = testsupport::ViewCase::messageBoxes().size();
    QVERIFY(other.start(view));
    QCOMPARE(view.m_calibration.earlierPdoa, 3);
    QCOMPARE(view.m_calibration.earlierRng, 40);
    // The read resends while the run counts.
    view.m_timer->start();
    QVERIFY(other.feed(steady(2 * s_aoaView::CalibrationSamples + 1, 12, 3.25)));
    QVERIFY(waitFor([&] { return testsupport::ViewCase::messageBoxes().size() > boxes; }));
    QCOMPARE(testsupport::ViewCase::messageTexts().mid(boxes),
             QStringList{resultText("pdoaoff 0012 (12°), rngoff 0250 (250 mm)")});
    // The read ends without its answer.
    QLineEdit* tip = newProtocol ? view.ui->lineEdit_6 : view.ui->lineEdit_10;
    QVERIFY(waitFor([&] {
        return tip->text() == CmdQueue::resultText(false) || tip->text() == CmdQueue::resultText(true);
    }));
    QCOMPARE(tip->text(), CmdQueue::resultText(false));
    QVERIFY(other.settle());
    QCOMPARE(other.got(), CalibrationRig::kCalibrationStart + offsetWords("0012", "0250"));
    QCOMPARE(other.anchor->settings().pdoaOffset, 12);
    QCOMPARE(other.anchor->settings().rngOffset, 250);
    QCOMPARE(r.anchor->commands(), QList<QByteArray>());
    QCOMPARE(r.anchor->settings().pdoaOffset, 7);
    QCOMPARE(r.anchor->settings().rngOffset, -120);
}

// A run reading its anchor's offsets when the port is closed and another anchor connected: the
// other anchor's getcfg reply (to the anchor page's read) fills the page but is not the run's
// answer; the run ends unanswered, and the other anchor gets none of its commands.
void TestS_aoaView::calibrationReadTakesOnlyItsAnchorsReply() {
    CalibrationRig r(true);
    s_aoaView view;
    LocClient* client = m_case->services.client;
    QVERIFY(r.open(view, client));
    r.anchor->setIgnored({QStringLiteral("GETCFG")});
    QTest::mouseClick(view.ui->pushButton_calibration, Qt::LeftButton);
    QVERIFY(waitFor([&] { return r.anchor->commands().contains("GETCFG\r\n"); }));
    QCOMPARE(view.m_calibration.phase, s_aoaView::CalibrationPhase::ReadingOffsets);
    // The run asks on until the test lets it end, however long the reconnection takes.
    view.m_calibration.readTriesLeft = 1000;
    QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
    QCOMPARE(client->_serialtool->connectionState(), Disconnected);
    // Another anchor on the same port, one that answers.
    r.anchor->setIgnored({});
    r.anchor->settings().pdoaOffset = 3;
    r.anchor->settings().rngOffset = 40;
    QVERIFY(testsupport::connectSerial(client, view.ui->comboBox_2, view.ui->pushButton_connect,
                                       r.d.pty.slavePath()));
    QVERIFY(r.waitCommands(2));
    r.anchor->clearCommands();
    const int boxes = testsupport::ViewCase::messageBoxes().size();
    QTest::mouseClick(view.ui->pushButton_read, Qt::LeftButton);
    QVERIFY(waitFor([&] { return view.ui->lineEdit_6->text() == CmdQueue::resultText(true); }));
    QCOMPARE(view.ui->lineEdit_21->text(), QStringLiteral("0040(已校准)"));
    QCOMPARE(view.m_calibration.phase, s_aoaView::CalibrationPhase::ReadingOffsets);

    view.m_calibration.readTriesLeft = 0;
    QVERIFY(waitFor([&] { return testsupport::ViewCase::messageBoxes().size() > boxes; }));
    QCOMPARE(testsupport::ViewCase::messageTexts().mid(boxes),
             QStringList{QStringLiteral("基站未应答,校准未开始,基站的校准参数未改变.")});
    QVERIFY(r.settle());
    QCOMPARE(r.got(), (QList<QByteArray>{"GETCFG\r\n", "GETFILTER\r\n", "GETSLOT\r\n"}));
    QCOMPARE(r.anchor->settings().pdoaOffset, 3);
    QCOMPARE(r.anchor->settings().rngOffset, 40);
}

void TestS_aoaView::calibrationCountsOnlyNumbers_data() {
    QTest::addColumn<double>("phase"); // radians
    QTest::addColumn<double>("range"); // metres
    QTest::addColumn<bool>("counted");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("numbers") << 0.1 << -0.05 << true;
    QTest::newRow("phase not a number") << std::nan("") << 0.1 << false;
    QTest::newRow("infinite phase") << -inf << 0.1 << false;
    QTest::newRow("infinite range") << 0.1 << inf << false;
    QTest::newRow("range not a number") << 0.1 << std::nan("") << false;
}

// A measurement that is no number counts for nothing: not among the dropped ones, not among the
// kept ones, and not as the one that ends the run.
void TestS_aoaView::calibrationCountsOnlyNumbers() {
    QFETCH(double, phase);
    QFETCH(double, range);
    QFETCH(bool, counted);
    s_aoaView view;
    auto& c = view.m_calibration;
    for (int at : {0, s_aoaView::CalibrationSamples, 2 * s_aoaView::CalibrationSamples}) {
        c.calibInx = at;
        c.calibrationDone = false;
        view.aoa_phaseAndRangeCalibration(phase, range);
        const bool ended = at == 2 * s_aoaView::CalibrationSamples;
        QCOMPARE(c.calibInx, at + (counted && !ended ? 1 : 0));
        QCOMPARE(c.calibrationDone, counted && ended);
        QVERIFY(std::isfinite(c.phaseCorection) && std::isfinite(c.rangeCorection));
    }
}

void TestS_aoaView::correctionWords_data() {
    QTest::addColumn<double>("phase"); // radians
    QTest::addColumn<double>("range"); // metres
    QTest::addColumn<QList<QByteArray>>("sent"); // empty: nothing
    const double degree = 3.141592653589793 / 180.0;
    QTest::newRow("0.1 rad, 0.1234 m") << 0.1 << 0.1234
                                       << QList<QByteArray>{"pdoaoff 0005\r\n", "rngoff 0123\r\n", "save\r\n"};
    QTest::newRow("-0.1 rad, -0.05 m") << -0.1 << -0.05
                                       << QList<QByteArray>{"pdoaoff 65531\r\n", "rngoff 65486\r\n", "save\r\n"};
    // The anchor's fields are signed 16 bits: their ends fit, one beyond is refused, never
    // wrapped.
    QTest::newRow("the fields' upper ends") << 32767 * degree << 32.767
                                            << QList<QByteArray>{"pdoaoff 32767\r\n", "rngoff 32767\r\n", "save\r\n"};
    QTest::newRow("the fields' lower ends") << -32768 * degree << -32.768
                                            << QList<QByteArray>{"pdoaoff 32768\r\n", "rngoff 32768\r\n", "save\r\n"};
    QTest::newRow("range one millimetre beyond") << 0.0 << 32.768 << QList<QByteArray>();
    QTest::newRow("phase one degree beyond") << -32769 * degree << 0.0 << QList<QByteArray>();
    QTest::newRow("huge positive") << 1e10 << 3e9 << QList<QByteArray>();
    QTest::newRow("huge negative") << -1e10 << -3e9 << QList<QByteArray>();
    QTest::newRow("not a number") << std::nan("") << 0.0 << QList<QByteArray>();
    QTest::newRow("infinite range") << 0.0 << std::numeric_limits<double>::infinity() << QList<QByteArray>();
}

// The correction words as the anchor receives them, for means the device path cannot give
// exactly and for means past its fields. The zero corrections sent afterwards show that a
// refused pair sent nothing before them.
void TestS_aoaView::correctionWords() {
    QFETCH(double, phase);
    QFETCH(double, range);
    QFETCH(QList<QByteArray>, sent);
    AnchorLink a;
    s_aoaView view;
    QVERIFY(a.open(view, m_case->services.client, kBoard));
    QVERIFY(a.waitCommands(2));
    a.device->clearCommands();
    QCOMPARE(view.aoa_sendPhaseAndRangeCorrectionToNode(phase, range), !sent.isEmpty());
    QVERIFY(view.aoa_sendPhaseAndRangeCorrectionToNode(0.0, 0.0));
    sent << "pdoaoff 0000\r\n" << "rngoff 0000\r\n" << "save\r\n";
    QVERIFY(a.waitCommands(sent.size()));
    QCOMPARE(a.device->commands(), sent);
}

// ---------------------------------------------------------------------------
// Firmware update of the 360° product
// ---------------------------------------------------------------------------

// The product asks for its image in type-99 frames; the view hands them to the update window,
// whose answers take the device through the whole image. While the update talks to the device
// the tag-list poll holds back.
void TestS_aoaView::firmwareUpdateThroughTheView() {
    FullAngleLink a;
    a.device->addTag(kTagA, true, kShortA, 30.0, 3.0);
    devsim::FirmwareUpdateRole* update = a.device->enableFirmwareUpdate(a.sim, devsim::PacketKind::Large);
    QVERIFY(update);
    s_aoaView view;
    QVERIFY(a.open(view, m_case->services.client, kFenra));
    QVERIFY(a.waitTags(view, 1));
    QVERIFY(a.waitCommands(2));
    a.device->clearCommands();

    QByteArray image(40000, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 131 + 7) & 0xFF);
    QFile f(QStringLiteral("image.bin"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(image);
    f.close();
    const QString path = QFileInfo(f).absoluteFilePath();
    Upgrade* upgrade = m_case->services.upgrade;
    Upgrade::s_openFileName = [path](QWidget*, const QString&, const QString&) { return path; };
    QTest::mouseClick(upgrade->findChild<QToolButton*>(QStringLiteral("toolButton")), Qt::LeftButton);
    upgrade->findChild<QComboBox*>(QStringLiteral("comboBox"))->setCurrentIndex(DEVTYPE_CLOUD);

    // A poll tick in the middle of the update, on the wall clock.
    auto* bar = upgrade->findChild<QProgressBar*>(QStringLiteral("progressBar"));
    QVERIFY(bar);
    int ticks = 0;
    int sent = 0;
    QMetaObject::Connection midway = connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        if (value > 0 && value < 100 && ticks == 0) {
            ++ticks;
            sent += view.tagListPoll()->tick() ? 1 : 0;
        }
    });
    QTest::mouseClick(upgrade->findChild<QPushButton*>(QStringLiteral("pushButton")), Qt::LeftButton);
    QVERIFY2(waitFor([&] { return update->state() >= devsim::FirmwareUpdateRole::Succeeded; }, testsupport::kLongEventWaitMs),
             qPrintable(update->failure()));
    disconnect(midway);
    QVERIFY2(update->state() == devsim::FirmwareUpdateRole::Succeeded, qPrintable(update->failure()));
    QVERIFY(update->matches(image));
    QVERIFY(waitFor([&] { return bar->value() == 100; }));
    QCOMPARE(ticks, 1);
    QCOMPARE(sent, 0);
    // No tag list was asked for while the update ran; the firmware frames made no tag.
    QVERIFY(a.device->commandsStartingWith("get").isEmpty());
    QCOMPARE(view.m_aoa_para.tag_para.size(), 1);
    const qint64 stamp = upgrade->m_serial_update_timestamp;
    QVERIFY(stamp > 0);
    // Six seconds after the last firmware message the poll asks again.
    view.tagListPoll()->now = [stamp] { return stamp + 6000; };
    QVERIFY(view.tagListPoll()->tick());
    QVERIFY(a.waitCommands(2));
    QCOMPARE(a.device->commands(), (QList<QByteArray>{"getDlist\r\n", "getKList\r\n"}));
    // Reports go on after the update.
    a.device->sendPositions();
    const aoa_Tag_t* tag = tagOf(view, kTagA);
    QVERIFY(waitFor([&] { return tag->hd_aoapara.hw.tagid == kShortA; }));
}

// ---------------------------------------------------------------------------
// Hostile input
// ---------------------------------------------------------------------------

void TestS_aoaView::hostileFrameRows(Frames frames) {
    QTest::addColumn<QByteArray>("bytes");
    // 1 where the row's type-101 frame names the registered tag: the 360° choice then keeps
    // state for it (whatever its samples); every other row leaves the choice without a tag.
    QTest::addColumn<int>("kept");
    testsupport::TablePart<Frames> rows(frames);
    rows.part(Frames::AngleRssi);
    const QByteArray unit = devsim::aoaMuliAngleRssiPayload([] {
        auto r = devsim::zeroed<aoa_MuliAngleRssi_position_t>();
        r.tag_addr16 = 0x22;
        r.tag_mask = 0x0F;
        for (int k = 0; k < 4; ++k) {
            r.last_tof2[k].dist = 100;
            for (auto& s : r.last_tof2[k].arr) {
                s.angle = int16_t(10 * (k + 1));
                s.rssi = int16_t(-80 + 5 * k);
            }
        }
        return r;
    }());
    auto frame101 = [](const QByteArray& payload) {
        return devsim::deviceFrame(Cmd_Type_aoa_muliAngleRssi_position, kAnchor, payload);
    };
    rows.newRow("101, 5 bytes") << frame101(unit.left(5)) << 0;
    rows.newRow("101, cut in unit 0") << frame101(unit.left(20)) << 1;
    rows.newRow("101, cut in unit 2") << frame101(unit.left(100)) << 1;
    rows.newRow("101, empty") << frame101(QByteArray()) << 0;
    rows.newRow("101, all zero") << frame101(QByteArray(unit.size(), '\0')) << 0;
    rows.newRow("101, all 0xFF") << frame101(QByteArray(unit.size(), '\xFF')) << 0;
    {
        auto r = devsim::zeroed<aoa_MuliAngleRssi_position_t>();
        r.tag_addr16 = 0x22;
        r.anc_addr16 = 0xFFFF;
        r.tag_mask = 0xFF;
        for (int k = 0; k < 4; ++k) {
            r.last_tof2[k].dist = int16_t(k % 2 ? 32767 : -32768);
            for (auto& s : r.last_tof2[k].arr) {
                s.angle = int16_t(k % 2 ? 32767 : -32768);
                s.rssi = int16_t(k == 0 ? -32768 : 32767);
            }
        }
        rows.newRow("101, extreme values of a known tag")
            << frame101(devsim::aoaMuliAngleRssiPayload(r)) << 1;
    }
    rows.newRow("101, longer than its record") << frame101(unit + QByteArray(300, '\x7F')) << 1;
    rows.part(Frames::Others);
    PositionRecord p;
    p.tag = 0x22;
    p.ranges = {200, 200, 200, 200};
    p.angles = {30, 30, 30, 30};
    const QByteArray type1 = positionFrame(p, false);
    const QByteArray type100 = positionFrame(p, true);
    rows.newRow("type 1, 8 bytes") << cutPayload(type1, 8) << 0;
    rows.newRow("type 1, cut in entry 0") << cutPayload(type1, 12) << 0;
    rows.newRow("type 100, 3 bytes") << cutPayload(type100, 3) << 0;
    rows.newRow("type 100, cut in entry 0") << cutPayload(type100, 13) << 0;
    rows.newRow("unknown type 5") << devsim::deviceFrame(5, kAnchor, "abc") << 0;
    rows.newRow("unknown type 200") << devsim::deviceFrame(200, kAnchor, unit) << 0;
    rows.newRow("type 97") << devsim::deviceFrame(Cmd_Type_aoa_position_dbg, kAnchor,
                                                  type1.mid(FRAME_PAYLOAD_OFFSET))
                           << 0;
    rows.newRow("anchor reply without keyword")
        << devsim::deviceFrame(Cmd_Type_uwb_anccfg, kAnchor, "hello\r\n") << 0;
    rows.newRow("tag reply without keyword")
        << devsim::deviceFrame(Cmd_Type_uwb_tagcfg, kAnchor, "a64:22\r\n") << 0;
    rows.newRow("360 reply without keyword")
        << devsim::deviceFrame(Cmd_Type_cloud_cfg, kAnchor, "mode 3\r\n") << 0;
    rows.newRow("empty reply") << devsim::deviceFrame(Cmd_Type_uwb_anccfg, kAnchor, QByteArray()) << 0;
    rows.newRow("list line of an unknown tag, cut")
        << devsim::deviceFrame(Cmd_Type_uwb_anccfg, kAnchor, "KList slot:0001,a64:") << 0;
    static const char outside[] = "\x00\x01*\x7F\xFF#garbage\r\n";
    rows.newRow("bytes outside frames") << QByteArray(outside, int(sizeof outside) - 1) << 0;
}

// Hostile bytes through the view's receive path (360° product, new protocol): no crash, no tag
// that no list named, no position made of bytes the frame lacks; the view still works after.
void TestS_aoaView::hostileFrames() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, kept);
    s_aoaView view;
    m_case->services.client->global_para.app_name = kFenra;
    m_case->services.client->global_para.adp_newVersion = true;
    view.showView();
    view.aoa_InsertTag(kTagA, 0x22, true);
    view.serial_readData(bytes);
    // Also in pieces, as a serial link may cut them.
    for (int i = 0; i < bytes.size(); i += 7)
        view.serial_readData(bytes.mid(i, 7));
    QCOMPARE(view.m_aoa_para.tag_para.size(), 1);
    QCOMPARE(view.ui->tableWidget_tagTable->rowCount(), 1);
    QCOMPARE(view.ui->comboBox_9->count(), 1);
    QCOMPARE(view.selection360().trackedTags(), kept);
    const aoa_Tag_t* tag = tagOf(view, kTagA);
    // No position, or none shown ("-" for a frame cut before what it would come from).
    const QString x = cell(view.ui->tableWidget_tagTable, 0, AoaView::ColumnX);
    bool ok = true;
    const double xv = x.isEmpty() || x == QLatin1String("-") ? 0.0 : x.toDouble(&ok);
    QVERIFY2(ok && std::isfinite(xv), qPrintable(x));
    QVERIFY(std::isfinite(tag->vw_aoapara.ellipse->pos().x()) &&
            std::isfinite(tag->vw_aoapara.ellipse->pos().y()));

    // A good record afterwards is shown.
    PositionRecord good;
    good.tag = 0x22;
    good.ranges = {200, 0, 0, 0};
    good.angles = {30, 0, 0, 0};
    view.serial_readData(positionFrame(good, true));
    QVERIFY(qAbs(tag->vw_aoapara.ellipse->pos().x() - 1.0) < 1e-6);
    QCOMPARE(tag->vw_aoapara.ellipse->opacity(), 1.0);
}

// A device that invents 5000 tag addresses in type-101 frames: nothing is registered, the 360°
// choice keeps state for the registered tag alone, and that tag still gets its positions.
void TestS_aoaView::tagAddressFlood() {
    s_aoaView view;
    m_case->services.client->global_para.app_name = kFenra;
    m_case->services.client->global_para.adp_newVersion = true;
    view.showView();
    view.aoa_InsertTag(kTagA, kShortA, true);
    const aoa_Tag_t* tag = tagOf(view, kTagA);
    view.serial_readData(unitFrame(kShortA, 20, -80, 100));
    QCOMPARE(tag->vw_aoapara.ellipse->opacity(), 1.0);
    QuietDebug quiet;
    QByteArray flood;
    for (int i = 0; i < 5000; ++i) {
        const quint16 addr = quint16(0x8000 + i);
        flood += unitFrame(addr, 20, -80, 100);
        if (flood.size() > 64 * 1024) {
            view.serial_readData(flood);
            flood.clear();
        }
    }
    view.serial_readData(flood);
    QCOMPARE(view.selection360().trackedTags(), 1);
    QCOMPARE(view.m_aoa_para.tag_para.size(), 1);
    QCOMPARE(view.ui->tableWidget_tagTable->rowCount(), 1);
    QCOMPARE(view.ui->comboBox->count(), 1);
    view.serial_readData(unitFrame(kShortA, 20, -80, 100, 7));
    QCOMPARE(int(tag->hd_aoapara.hw.seq), 7);
}

// ---------------------------------------------------------------------------
// The view as a user sees it
// ---------------------------------------------------------------------------

void TestS_aoaView::productsDrawnWithTags_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("name");
    QTest::newRow("120 product") << kBoard << QStringLiteral("s_aoa_120");
    QTest::newRow("360 product") << kFenra << QStringLiteral("s_aoa_360");
}

// Each product with a few tags from its simulated device: every moved marker lies inside the
// map's shown area after the return-to-centre button, in the view the user picked (the 360°
// view for the 360° product). Set UWB_RENDER_DIR to keep the pictures of every page.
void TestS_aoaView::productsDrawnWithTags() {
    QFETCH(QString, product);
    QFETCH(QString, name);
    const bool full = product == kFenra;
    std::unique_ptr<AnchorLink> anchor;
    std::unique_ptr<FullAngleLink> unit;
    devsim::AoaAnchorSim* device = nullptr;
    s_aoaView view;
    bool open = false;
    if (full) {
        unit = std::make_unique<FullAngleLink>();
        device = unit->device;
        device->addTag(kTagA, true, kShortA, 45.0, 4.0);
        device->addTag(kTagB, true, kShortB, 200.0, 7.0);
        open = unit->open(view, m_case->services.client, product);
    } else {
        anchor = std::make_unique<AnchorLink>();
        device = anchor->device;
        device->addTag(kTagA, true, kShortA, 30.0, 2.0);
        device->addTag(kTagB, true, kShortB, -40.0, 5.0);
        open = anchor->open(view, m_case->services.client, product);
    }
    QVERIFY(open);
    device->addTag(kHeard, false, 0, 0.0, 1.0);
    device->reportNewTag(kHeard);
    QVERIFY(waitFor([&] { return view.m_aoa_para.tag_para.size() == 3; }));
    view.resize(1500, 900);
    QVERIFY(testsupport::waitExposed(&view));
    if (full)
        view.ui->comboBox_3->setCurrentIndex(1);
    sendReports(device, full ? 120 : 3, !full);
    const aoa_Tag_t* b = tagOf(view, kTagB);
    QVERIFY(waitFor([&] { return b->hd_aoapara.hw.seq == (full ? 119 : 2); }));
    QTest::mouseClick(view.ui->pushButton_showRect, Qt::LeftButton);
    QTest::qWait(100);

    const QString dir = qEnvironmentVariable("UWB_RENDER_DIR");
    for (int page = 0; page < view.ui->tabWidget->count(); ++page) {
        view.ui->tabWidget->setCurrentIndex(page);
        QTest::qWait(50);
        const QImage shot = view.grab().toImage();
        QVERIFY(!shot.isNull());
        if (!dir.isEmpty())
            QVERIFY(shot.save(QStringLiteral("%1/%2_page%3.png").arg(dir, name).arg(page)));
    }
    view.ui->tabWidget->setCurrentIndex(0);
    QTest::qWait(50);
    GraphicsView* map = view.ui->graphicsView;
    const QRectF shown = map->mapToScene(map->viewport()->rect()).boundingRect();
    for (quint64 addr : {kTagA, kTagB}) {
        const QGraphicsEllipseItem* dot = tagOf(view, addr)->vw_aoapara.ellipse;
        QCOMPARE(dot->opacity(), 1.0);
        QVERIFY2(shown.contains(dot->pos()), qPrintable(QStringLiteral("%1,%2 outside %3,%4 %5x%6")
                                                            .arg(dot->pos().x())
                                                            .arg(dot->pos().y())
                                                            .arg(shown.x())
                                                            .arg(shown.y())
                                                            .arg(shown.width())
                                                            .arg(shown.height())));
    }
}

void TestS_aoaView::unitLabelStaysOnTheMap_data() {
    testsupport::addLanguageRows();
}

// A tag of the 360° product a little right of the map's middle, the view at its own size: its
// label, the chosen unit's values in either language, lies wholly on the shown map and below its
// marker, its beginning under the marker where the map leaves room. Set UWB_RENDER_DIR to keep
// the picture.
void TestS_aoaView::unitLabelStaysOnTheMap() {
    QFETCH(QString, translation);
    testsupport::InstalledTranslation translator(translation);
    QVERIFY(translator.isValid());
    const bool english = !translation.isEmpty();
    m_case->services.client->global_para.language =
        english ? QStringLiteral("English") : QStringLiteral("Chinese");
    FullAngleLink a;
    a.device->addTag(kTagA, true, kShortA, 45.0, 2.0);
    s_aoaView view;
    QVERIFY(a.open(view, m_case->services.client, kFenra));
    QVERIFY(a.waitTags(view, 1));
    QVERIFY(testsupport::waitExposed(&view));
    view.ui->comboBox_3->setCurrentIndex(1);
    QTest::mouseClick(view.ui->pushButton_showRect, Qt::LeftButton);
    const int frames = 120;
    sendReports(a.device, frames);
    const aoa_Tag_t* tag = tagOf(view, kTagA);
    QVERIFY(waitFor([&] { return tag->hd_aoapara.hw.seq == frames - 1; }));

    const QGraphicsSimpleTextItem* label = tag->vw_aoapara.tagLabel;
    QVERIFY2(label->text().startsWith(english ? QStringLiteral("Anchor idx:") : QStringLiteral("基站Idx:")),
             qPrintable(label->text()));
    GraphicsView* map = view.ui->graphicsView;
    const QRectF shown = map->mapToScene(map->viewport()->rect()).boundingRect();
    const QPointF marker = tag->vw_aoapara.ellipse->pos();
    QVERIFY(shown.contains(marker));
    QVERIFY(marker.x() > shown.center().x());
    const QRectF box = label->sceneBoundingRect();
    const auto text = [](const QRectF& r) {
        return QStringLiteral("%1..%2 x %3..%4").arg(r.left()).arg(r.right()).arg(r.top()).arg(r.bottom());
    };
    QVERIFY2(shown.contains(box), qPrintable(text(box) + " outside " + text(shown)));
    QVERIFY(box.bottom() <= marker.y());
    QVERIFY(box.left() <= marker.x() && marker.x() <= box.right());
    // On the screen too, to the pixel.
    const QRect pixels = map->mapFromScene(box).boundingRect();
    QVERIFY2(map->viewport()->rect().contains(pixels), qPrintable(QStringLiteral("%1..%2 in %3")
                                                                      .arg(pixels.left())
                                                                      .arg(pixels.right())
                                                                      .arg(map->viewport()->width())));

    const QString dir = qEnvironmentVariable("UWB_RENDER_DIR");
    if (!dir.isEmpty())
        QVERIFY(
            view.grab().save(QStringLiteral("%1/s_aoa_360_label_%2.png").arg(dir, english ? "en" : "ch")));
}

void TestS_aoaView::tipLinesShowOutcomesWhole_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("newProtocol");
    QTest::addColumn<QStringList>("tips"); // the tip lines on the pages left
    QTest::newRow("old protocol, board") << kBoard << false << QStringList{"lineEdit_10"};
    QTest::newRow("new protocol, board") << kBoard << true << QStringList{"lineEdit_6", "lineEdit_12"};
    QTest::newRow("new protocol, 360 product")
        << kFenra << true << QStringList{"lineEdit_6", "lineEdit_12", "lineEdit_40"};
}

// Under the program's style sheet, in English, every page's command-tip line shows the longest
// outcome of a batch, and the one it ends with most, whole.
void TestS_aoaView::tipLinesShowOutcomesWhole() {
    QFETCH(QString, product);
    QFETCH(bool, newProtocol);
    testsupport::ProgramStyle style;
    QVERIFY(style.applied);
    m_case->services.client->global_para.language = QStringLiteral("English");
    s_aoaView view;
    m_case->services.client->global_para.app_name = product;
    m_case->services.client->global_para.adp_newVersion = newProtocol;
    view.showView();
    QVERIFY(testsupport::waitExposed(&view));
    QStringList shown;
    for (QLineEdit* tip :
         {view.ui->lineEdit_6, view.ui->lineEdit_10, view.ui->lineEdit_12, view.ui->lineEdit_40}) {
        int page = -1;
        for (int i = 0; i < view.ui->tabWidget->count() && page < 0; ++i)
            if (view.ui->tabWidget->widget(i)->isAncestorOf(tip))
                page = i;
        if (page < 0)
            continue;
        view.ui->tabWidget->setCurrentIndex(page);
        QVERIFY(waitFor([&] { return tip->isVisible(); }));
        shown << tip->objectName();
        for (const QString& text :
             {CmdQueue::handOverText(CmdQueue::JoinPending), CmdQueue::resultText(true)})
            QVERIFY2(testsupport::showsWhole(tip, text),
                     qPrintable(tip->objectName() + QLatin1Char(' ') + text));
    }
    QTEST(shown, "tips");
}

UWB_TEST_MAIN(TestS_aoaView)
#include "tst_s_aoaview.moc"
