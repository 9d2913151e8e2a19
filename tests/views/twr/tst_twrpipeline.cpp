// The TWR position pipeline over streamed frames: tags walking known paths among the anchors,
// their frames built by the device simulator's position streamer, cut by the program's frame
// decoder from a byte stream that arrives in pieces, and solved by each method, in the plane
// and in space, for the product, module and old frames. After a warm-up every position lies
// within the bound the row states. Then hostile frames, the coordinate message back to the tag,
// and the same stream over a real pseudo-terminal and over UDP with one sender per anchor.
//
// The views' display step lists a tag the first time it reports; the rig here does the same,
// so the smoothing of method 2 starts as it does in a view.
#include <QtTest>

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSerialPort>
#include <QUdpSocket>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

#include "FrameBuilder.h"
#include "PositionStreamer.h"
#include "TwrPipeline.h"
#include "TwrPositionDecode.h"
#include "ViewSupport.h"
#include "testsupport.h"

using namespace devsim;

namespace {

// Every tag address the old fixed tables would have mishandled, and their neighbours.
const QVector<uint16_t> kTagAddresses = {0, 63, 64, 255, 256, 65535};

// Anchors at one height: the plane (dimension 0).
const QVector<Point3> kFlat = {{0, 0, 2.5}, {12, 0, 2.5}, {12, 10, 2.5}, {0, 10, 2.5}, {6, 0, 2.5}, {6, 10, 2.5}};
// Anchors at several heights: space (dimension 1).
const QVector<Point3> kSpatial = {{0, 0, 0.4},  {12, 0, 2.8}, {12, 10, 0.4}, {0, 10, 2.8},
                                  {6, 0, 2.2},  {6, 10, 1.0}, {0, 5, 1.6},   {12, 5, 3.0}};

QVector<StreamAnchor> streamAnchors(const QVector<Point3>& places) {
    QVector<StreamAnchor> out;
    for (const Point3& p : places) {
        StreamAnchor a;
        a.at = p;
        out.append(a);
    }
    return out;
}

// Every tag walks at 0.25 m/s, on a circle or a rectangle round the middle of the room, each
// with its own address from kTagAddresses.
const double kTagSpeed = 0.25;
QVector<StreamTag> streamTags(double height) {
    QVector<StreamTag> tags;
    for (int i = 0; i < kTagAddresses.size(); ++i) {
        StreamTag t;
        t.address = kTagAddresses[i];
        if (i % 3 == 2) {
            t.path = TagPath::polyline({{3, 3, height}, {9, 3, height}, {9, 7, height}, {3, 7, height}}, kTagSpeed);
        } else {
            const double radius = 1.5 + 0.5 * i;
            t.path = TagPath::circle({6, 5, height}, radius, 2 * M_PI * radius / kTagSpeed);
        }
        tags.append(t);
    }
    return tags;
}

PositionFrameKind frameKind(TwrLayout layout, bool newVersion) {
    if (!newVersion)
        return PositionFrameKind::Old;
    return layout == TwrLayout::Module ? PositionFrameKind::Module : PositionFrameKind::Product;
}

// A view's position path without the view: decoder state, frame dispatch, pipeline, and the
// display's listing of new tags.
struct Rig {
    TwrViewPara para;
    bool anchorsChanged = true;
    TwrLayout layout;
    bool newVersion;
    std::unique_ptr<TwrPipeline> pipeline;
    viewsupport::RxState rx;
    QVector<hd_twrpara_t> records;
    QVector<QByteArray> coordMessages;

    Rig(TwrLayout l, bool newProtocol, const QVector<Point3>& anchors, int method, int dimen)
        : layout(l), newVersion(newProtocol) {
        makeDefaultTwrAnchors(para.anch_para, layout);
        for (int i = 0; i < anchors.size() && i < para.anch_para.size(); ++i) {
            twr_Anch_t* a = para.anch_para.value(i);
            a->x = anchors[i].x;
            a->y = anchors[i].y;
            a->z = anchors[i].z;
            a->is_Show = true;
        }
        para.base_para.arithmetic.method = uint8_t(method);
        para.base_para.arithmetic.dimen = uint8_t(dimen);
        pipeline = std::make_unique<TwrPipeline>(twrPipelineLayout(layout), &para, &anchorsChanged);
        pipeline->setCoordSender([this](uint8_t* b, int n) { coordMessages.append(QByteArray((const char*)b, n)); });
    }

    void feed(const QByteArray& bytes) {
        viewsupport::feedBytes(rx, bytes, newVersion, ProcessTwr_readData,
                               [this](const CommunicationData_t& d) { frame(d); });
    }

    void frame(const CommunicationData_t& d) {
        hd_twrpara_t hd;
        const auto* b = reinterpret_cast<const uint8_t*>(d.buf);
        if (newVersion) {
            const uint8_t type = frame_type(b, d.len);
            const uint8_t wanted = layout == TwrLayout::Module ? Cmd_Type_uwb_mposition : Cmd_Type_uwb_position;
            if (type != wanted)
                return;
            QVERIFY(pipeline->analysNewPositionData(d, &hd));
        } else {
            if (d.len < 7 || std::memcmp(d.buf, "CmdM:4", 6) != 0)
                return;
            QVERIFY(pipeline->analysOldPositionData(d, &hd));
        }
        if (!para.tag_para.contains(hd.hw.tagid))
            para.tag_para.insert(hd.hw.tagid, new twr_Tag_t);
        records.append(hd);
    }
};

double errorOf(const hd_twrpara_t& hd, const Point3& truth, bool spatial) {
    const double dx = hd.sw.pos_loc.x - truth.x, dy = hd.sw.pos_loc.y - truth.y, dz = hd.sw.pos_loc.z - truth.z;
    return spatial ? std::sqrt(dx * dx + dy * dy + dz * dz) : std::sqrt(dx * dx + dy * dy);
}

// Streams `rounds` rounds through the rig, the bytes of each round cut into random pieces, and
// returns the largest error after `warmUp` rounds; -1 when a record after the warm-up has no
// position although enough anchors heard the tag, when a record has a position although too few
// did, or when the records do not match the frames sent.
double streamAndMeasure(Rig& rig, PositionStreamer& streamer, int rounds, int warmUp, bool spatial) {
    double worst = 0.0;
    for (int r = 0; r < rounds; ++r) {
        const QVector<StreamFrame> frames = streamer.nextRound();
        QByteArray bytes;
        for (const StreamFrame& f : frames)
            bytes += f.bytes;
        const int before = rig.records.size();
        for (const QByteArray& piece : Chunker::random(bytes, uint32_t(r + 1), 1, 97))
            rig.feed(piece);
        if (rig.records.size() != before + frames.size()) {
            qWarning() << "round" << r << "records" << rig.records.size() - before << "of" << frames.size();
            return -1.0;
        }
        for (int k = 0; k < frames.size(); ++k) {
            const hd_twrpara_t& hd = rig.records[before + k];
            if (hd.hw.tagid != frames[k].tag)
                return -1.0;
            int ranged = 0;
            for (int mm : frames[k].rangeMm)
                ranged += mm != 0 ? 1 : 0;
            if (ranged < (spatial ? 4 : 3)) {
                // Too few anchors heard the tag: no position, whatever the tag's history.
                if (hd.sw.Coord_valid)
                    return -1.0;
                continue;
            }
            if (r < warmUp)
                continue;
            if (!hd.sw.Coord_valid) {
                qWarning() << "round" << r << "tag" << frames[k].tag << "has no position";
                return -1.0;
            }
            worst = std::max(worst, errorOf(hd, frames[k].truth, spatial));
        }
    }
    return worst;
}

} // namespace

Q_DECLARE_METATYPE(TwrLayout)

class TestTwrPipeline : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void streamedPositionsWithinBound_data();
    void streamedPositionsWithinBound();
    void dropoutsAndMaskedAnchors_data();
    void dropoutsAndMaskedAnchors();
    void hostileFrames_data();
    void hostileFrames();
    void shortOldFrame();
    void randomPayloadsDoNoHarm();
    void coordinateGoesBack_data();
    void coordinateGoesBack();
    void overPseudoTerminal();
    void overUdpOneSenderPerAnchor();
};

void TestTwrPipeline::initTestCase() {
    // The subset lines of the mean of fixes would fill the log.
    QLoggingCategory::setFilterRules(QStringLiteral("uwb.twr.pipeline.debug=false"));
}

// Noise 2 cm, 10 frames a second per tag, tags at 0.25 m/s. The bounds, in metres (horizontal
// error in the plane, 3D error in space), after a warm-up of 3 s:
//   method 0, mean of fixes: 0.4, most of it the distance filter's lag behind a walking tag
//     (about 0.2 m of range at this pace);
//   method 1, multi-anchor solver: 0.6, the filter's lag and the solver's own smoothing;
//   method 2, Gauss-Newton on raw ranges, smoothed over 10 fixes: 0.3;
//   method 3, 3D pipeline with a range weight of 0.3 instead of the default 0.02 (whose range
//     filter lags a walking tag by metres): 0.4.
void TestTwrPipeline::streamedPositionsWithinBound_data() {
    QTest::addColumn<TwrLayout>("layout");
    QTest::addColumn<bool>("newVersion");
    QTest::addColumn<bool>("spatial");
    QTest::addColumn<int>("method");
    QTest::addColumn<double>("bound");
    const double bound[4] = {0.4, 0.6, 0.3, 0.4}; // the same in the plane and in space
    struct Frames {
        const char* name;
        TwrLayout layout;
        bool newVersion;
    };
    for (const Frames& f : {Frames{"product", TwrLayout::Product, true}, Frames{"module", TwrLayout::Module, true},
                            Frames{"old", TwrLayout::Product, false}}) {
        for (int spatial = 0; spatial < 2; ++spatial)
            for (int m = 0; m < 4; ++m)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, method %3")
                                             .arg(QLatin1String(f.name), spatial ? QStringLiteral("space")
                                                                                 : QStringLiteral("plane"))
                                             .arg(m)))
                    << f.layout << f.newVersion << bool(spatial) << m << bound[m];
    }
}

void TestTwrPipeline::streamedPositionsWithinBound() {
    QFETCH(TwrLayout, layout);
    QFETCH(bool, newVersion);
    QFETCH(bool, spatial);
    QFETCH(int, method);
    QFETCH(double, bound);
    const QVector<Point3>& places = spatial ? kSpatial : kFlat;
    Rig rig(layout, newVersion, places, method, spatial ? 1 : 0);
    rig.para.base_para.arithmetic.kalmanAlpha = 0.3;
    StreamOptions opt;
    opt.kind = frameKind(layout, newVersion);
    opt.noise = 0.02;
    opt.seed = 7 + uint32_t(method);
    PositionStreamer streamer(streamAnchors(places), streamTags(spatial ? 1.2 : 1.0), opt);
    const double worst = streamAndMeasure(rig, streamer, 200, 30, spatial);
    qInfo("largest error %.3f m (bound %.2f)", worst, bound);
    QVERIFY2(worst >= 0.0, "a record is missing or has no position");
    QVERIFY2(worst <= bound, qPrintable(QStringLiteral("largest error %1 m").arg(worst)));
    QCOMPARE(rig.pipeline->tagCount(), kTagAddresses.size());
}

// Ranges that drop out (their mask bit cleared, or set with a range of 0) and anchors a tag
// never hears: positions keep within the bounds as long as enough anchors remain.
void TestTwrPipeline::dropoutsAndMaskedAnchors_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("keepsBit");
    QTest::addColumn<double>("bound");
    for (int m = 0; m < 3; ++m) {
        QTest::newRow(qPrintable(QStringLiteral("method %1, bit cleared").arg(m))) << m << false << 0.6;
        QTest::newRow(qPrintable(QStringLiteral("method %1, bit kept, range 0").arg(m))) << m << true << 0.6;
    }
}

void TestTwrPipeline::dropoutsAndMaskedAnchors() {
    QFETCH(int, method);
    QFETCH(bool, keepsBit);
    QFETCH(double, bound);
    // Eight anchors at one height; every tag misses anchor 5, and 10 % of the other ranges drop.
    QVector<Point3> places = kFlat;
    places << Point3{0, 5, 2.5} << Point3{12, 5, 2.5};
    Rig rig(TwrLayout::Product, true, places, method, 0);
    StreamOptions opt;
    opt.noise = 0.02;
    opt.dropout = 0.1;
    opt.dropoutKeepsBit = keepsBit;
    opt.seed = 99;
    QVector<StreamTag> tags = streamTags(1.0);
    for (StreamTag& t : tags)
        t.masked = 1u << 5;
    PositionStreamer streamer(streamAnchors(places), tags, opt);
    const double worst = streamAndMeasure(rig, streamer, 200, 30, false);
    qInfo("largest error %.3f m", worst);
    QVERIFY2(worst >= 0.0, "a record is missing or has no position");
    QVERIFY2(worst <= bound, qPrintable(QStringLiteral("largest error %1 m").arg(worst)));
}

// Frames that carry nothing to solve from: each gives a record and no position, by any method.
void TestTwrPipeline::hostileFrames_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("newVersion");
    QTest::addColumn<int>("records");

    auto full = zeroed<twr_position_t>();
    full.tag_addr16 = 0x0001;
    full.tag_mask = 0xFFFF;
    for (int i = 0; i < 16; ++i)
        full.tof[i].dist = uint16_t(300 + 10 * i);
    const QByteArray payload = twrPositionPayload(full);
    QByteArray shortOnes;
    // Cut before the third range: the ranges that arrive are too few.
    for (int n : {0, 1, 9, 10, 11, 16, 20})
        shortOnes += deviceFrame(Cmd_Type_uwb_position, 1, payload.left(n));
    QTest::newRow("short payloads") << shortOnes << true << 7;

    auto zero = zeroed<twr_position_t>();
    zero.tag_addr16 = 2;
    QTest::newRow("no mask, no ranges") << deviceFrame(Cmd_Type_uwb_position, 1, twrPositionPayload(zero)) << true
                                        << 1;
    zero.tag_mask = 0xFFFF;
    QByteArray masks;
    for (int k = 0; k < 5; ++k)
        masks += deviceFrame(Cmd_Type_uwb_position, 1, twrPositionPayload(zero));
    QTest::newRow("every mask bit, no range") << masks << true << 5;

    auto g = zeroed<twr_old_General_t>();
    g.tagid = 3;
    g.mask = 0xFF;
    QByteArray olds;
    for (int k = 0; k < 5; ++k)
        olds += oldTwrFrame(g);
    QTest::newRow("old frames, every mask bit, no range") << olds << false << 5;
}

void TestTwrPipeline::hostileFrames() {
    QFETCH(QByteArray, stream);
    QFETCH(bool, newVersion);
    QFETCH(int, records);
    for (int method = 0; method < 4; ++method) {
        for (int dimen = 0; dimen < 2; ++dimen) {
            Rig rig(TwrLayout::Product, newVersion, kSpatial, method, dimen);
            rig.para.base_para.arithmetic.sysntag = true;
            for (int k = 0; k < 3; ++k)
                rig.feed(stream);
            QCOMPARE(rig.records.size(), 3 * records);
            for (const hd_twrpara_t& hd : rig.records)
                QVERIFY(!hd.sw.Coord_valid);
            QVERIFY(rig.coordMessages.isEmpty());
        }
    }
}

// The decoder hands on old binary frames of 101 bytes only; the frame analysis still reads no
// further than the bytes it is given.
void TestTwrPipeline::shortOldFrame() {
    auto g = zeroed<twr_old_General_t>();
    g.tagid = 4;
    g.mask = 0xFF;
    for (int i = 0; i < 8; ++i)
        g.rawrange[i] = 3000 + 100 * i;
    const QByteArray whole = oldTwrFrame(g);
    for (int method = 0; method < 4; ++method) {
        Rig rig(TwrLayout::Product, false, kSpatial, method, 0);
        // Cut before the third range.
        for (int n : {7, 17, 20, 24}) {
            CommunicationData_t d;
            setCommunicationData(&d, whole.constData(), n);
            hd_twrpara_t hd;
            QVERIFY(rig.pipeline->analysOldPositionData(d, &hd));
            QVERIFY(!hd.sw.Coord_valid);
            QCOMPARE(hd.hw.range[2], 0);
        }
    }
}

// Payloads of random bytes and random lengths, through every method: no crash, and whatever
// comes out as a position is a finite one.
void TestTwrPipeline::randomPayloadsDoNoHarm() {
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int method = 0; method < 4; ++method) {
        for (TwrLayout layout : {TwrLayout::Product, TwrLayout::Module}) {
            Rig rig(layout, true, kSpatial, method, method % 2);
            const uint8_t type = layout == TwrLayout::Module ? Cmd_Type_uwb_mposition : Cmd_Type_uwb_position;
            for (int k = 0; k < 300; ++k) {
                QByteArray p(std::uniform_int_distribution<int>(0, 200)(rng), Qt::Uninitialized);
                for (char& c : p)
                    c = char(byte(rng));
                // A few tags only, so that some tags see many frames.
                if (p.size() >= 8)
                    p[7] = 0;
                rig.feed(deviceFrame(type, 1, p));
            }
            QCOMPARE(rig.records.size(), 300);
            for (const hd_twrpara_t& hd : rig.records)
                if (hd.sw.Coord_valid)
                    QVERIFY(std::isfinite(hd.sw.pos_loc.x) && std::isfinite(hd.sw.pos_loc.y) &&
                            std::isfinite(hd.sw.pos_loc.z));
        }
    }
}

void TestTwrPipeline::coordinateGoesBack_data() {
    QTest::addColumn<TwrLayout>("layout");
    QTest::addColumn<bool>("newVersion");
    QTest::addColumn<bool>("sysntag");
    QTest::addColumn<bool>("sent");
    QTest::newRow("product, asked for") << TwrLayout::Product << true << true << true;
    QTest::newRow("product, not asked for") << TwrLayout::Product << true << false << false;
    QTest::newRow("module, asked for") << TwrLayout::Module << true << true << true;
    QTest::newRow("old protocol sends none") << TwrLayout::Product << false << true << false;
}

// One 19-byte message per valid position, with the tag's address, the position as single-
// precision numbers and the clock's time word; none for a record without a position.
void TestTwrPipeline::coordinateGoesBack() {
    QFETCH(TwrLayout, layout);
    QFETCH(bool, newVersion);
    QFETCH(bool, sysntag);
    QFETCH(bool, sent);
    Rig rig(layout, newVersion, kFlat, Cfg_Arithmetic_TS_AVG, 0);
    rig.para.base_para.arithmetic.sysntag = sysntag;
    rig.pipeline->setUtcClock([] { return qint64(1700000000); });
    StreamOptions opt;
    opt.kind = frameKind(layout, newVersion);
    QVector<StreamTag> tags = streamTags(1.0);
    tags[1].masked = 0xFFFF; // never ranged: no position, no message
    PositionStreamer streamer(streamAnchors(kFlat), tags, opt);
    for (int r = 0; r < 3; ++r)
        for (const StreamFrame& f : streamer.nextRound())
            rig.feed(f.bytes);
    QCOMPARE(rig.records.size(), 3 * tags.size());
    QVector<hd_twrpara_t> valid;
    for (const hd_twrpara_t& hd : rig.records)
        if (hd.sw.Coord_valid)
            valid << hd;
    QCOMPARE(valid.size(), 3 * (tags.size() - 1));
    QCOMPARE(rig.coordMessages.size(), sent ? valid.size() : 0);
    for (int k = 0; k < rig.coordMessages.size(); ++k) {
        const QByteArray& m = rig.coordMessages[k];
        QCOMPARE(m.size(), TS_A2T_COORD_SIZE);
        const ts_A2T_coord_t c = ts_A2T_coord_decode(reinterpret_cast<const uint8_t*>(m.constData()), m.size());
        QCOMPARE(int(c.cmd), int(Transport_A2T_RespCoord));
        QCOMPARE(c.tagaddr, valid[k].hw.tagid);
        QCOMPARE(c.tagCoordData.x, float(valid[k].sw.pos_loc.x));
        QCOMPARE(c.tagCoordData.y, float(valid[k].sw.pos_loc.y));
        QCOMPARE(c.tagCoordData.UTC_time, 1700028800u);
    }
}

// The streamer on the device side of a pseudo-terminal, the program's serial port on the other:
// the stream arrives as the serial link delivers it and places every tag.
void TestTwrPipeline::overPseudoTerminal() {
    testsupport::PtyPair pty;
    QVERIFY(pty.isValid());
    PtyLink device(pty.masterFd());
    StreamOptions opt;
    opt.noise = 0.02;
    opt.interval = 0.05;
    PositionStreamer streamer(streamAnchors(kFlat), streamTags(1.0), opt);
    streamer.setLink(&device);
    QVector<StreamFrame> sentFrames;
    connect(&streamer, &PositionStreamer::roundSent, this,
            [&](const QVector<StreamFrame>& frames) { sentFrames += frames; });

    QSerialPort port(pty.slavePath());
    port.setBaudRate(460800);
    QVERIFY(port.open(QIODevice::ReadWrite));
    Rig rig(TwrLayout::Product, true, kFlat, Cfg_Arithmetic_TS_SMOOTH, 0);
    connect(&port, &QSerialPort::readyRead, this, [&] { rig.feed(port.readAll()); });

    const int rounds = 60;
    streamer.start(5, rounds);
    QVERIFY(testsupport::waitFor([&] { return rig.records.size() >= rounds * kTagAddresses.size(); }, testsupport::kEventWaitMs));
    QCOMPARE(rig.records.size(), sentFrames.size());
    double worst = 0.0;
    for (int k = 30 * kTagAddresses.size(); k < rig.records.size(); ++k) {
        QCOMPARE(rig.records[k].hw.tagid, sentFrames[k].tag);
        QVERIFY(rig.records[k].sw.Coord_valid);
        worst = std::max(worst, errorOf(rig.records[k], sentFrames[k].truth, false));
    }
    QVERIFY2(worst <= 0.6, qPrintable(QString::number(worst)));
}

// Over UDP every anchor is a sender of its own on its own loopback address; the program keeps a
// decoder per sender. Each frame comes from the anchor that reports it, and still places the tag.
void TestTwrPipeline::overUdpOneSenderPerAnchor() {
    QUdpSocket server;
    QVERIFY(server.bind(QHostAddress(QHostAddress::LocalHost), 0));
    StreamOptions opt;
    opt.noise = 0.02;
    PositionStreamer streamer(streamAnchors(kFlat), streamTags(1.0), opt);
    if (!streamer.useUdpAnchors(server.localPort()))
        QSKIP("this system has no loopback addresses besides 127.0.0.1");
    QVector<StreamFrame> sentFrames;
    connect(&streamer, &PositionStreamer::roundSent, this,
            [&](const QVector<StreamFrame>& frames) { sentFrames += frames; });

    Rig rig(TwrLayout::Product, true, kFlat, Cfg_Arithmetic_TS_AVG, 0);
    QHash<QString, viewsupport::RxState> perSender;
    QVector<QString> senders;
    connect(&server, &QUdpSocket::readyRead, this, [&] {
        while (server.hasPendingDatagrams()) {
            const QNetworkDatagram d = server.receiveDatagram();
            const QString from = d.senderAddress().toString();
            viewsupport::feedBytes(perSender[from], d.data(), true, ProcessTwr_readData,
                                   [&](const CommunicationData_t& f) {
                                       senders << from;
                                       rig.frame(f);
                                   });
        }
    });
    const int rounds = 20;
    streamer.start(5, rounds);
    QVERIFY(testsupport::waitFor([&] { return rig.records.size() >= rounds * kTagAddresses.size(); }, testsupport::kEventWaitMs));
    QCOMPARE(rig.records.size(), sentFrames.size());
    QSet<QString> distinct;
    for (int k = 0; k < rig.records.size(); ++k) {
        QCOMPARE(rig.records[k].hw.tagid, sentFrames[k].tag);
        QCOMPARE(senders[k], streamer.anchorSenderAddress(sentFrames[k].reporter).toString());
        QCOMPARE(int(rig.records[k].hw.ancid), sentFrames[k].reporter);
        distinct << senders[k];
        QVERIFY(rig.records[k].sw.Coord_valid);
        QVERIFY(errorOf(rig.records[k], sentFrames[k].truth, false) <= 0.4);
    }
    QCOMPARE(distinct.size(), kFlat.size());
}

UWB_TEST_MAIN(TestTwrPipeline)
#include "tst_twrpipeline.moc"
