// The position road of both TWR views end to end: the device simulator's position streamer on
// the device side of a real pseudo-terminal, the view's own serial link on the other, three tags
// walking known paths among four anchors. What the user sees (one tag-table row per tag with its
// position, the map dot where the tag is) and what leaves the program (the JSON reports to a
// positioning engine on 127.0.0.1, the coordinate messages back to the tags) is checked against
// the paths. Written once over the view's class; each view's test program runs the checks under
// the services fixture and a private working directory of its own.
#pragma once

#include <QtTest>

#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsEllipseItem>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>
#include <functional>

#include "DeviceSim.h"
#include "FrameBuilder.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "LogSupport.h"
#include "PositionStreamer.h"
#include "Pthread_ReplayLog.h"
#include "SerialTool.h"
#include "TwrDisplay.h"
#include "TwrViewChecks.h"
#include "testsupport.h"

namespace twrpositions {

using namespace devsim;
using testsupport::waitFor;

// What tells the two views apart on this road.
struct ViewKind {
    TwrLayout layout;
    QString product;         // the product name that gives the view its serial link
    PositionFrameKind frames; // the position frame the product's devices send
};

// Four anchors at the corners of a 12 m x 10 m room, all at one height: the plane.
const QVector<Point3> kAnchors = {{0, 0, 2.5}, {12, 0, 2.5}, {12, 10, 2.5}, {0, 10, 2.5}};

// Three tags at 0.25 m/s: two circles round the middle of the room and a rectangle.
const QVector<uint16_t> kTags = {7, 300, 65535};
inline QVector<StreamTag> streamTags() {
    const double speed = 0.25, h = 1.0;
    QVector<StreamTag> tags;
    for (int i = 0; i < kTags.size(); ++i) {
        StreamTag t;
        t.address = kTags[i];
        if (i == 1) {
            t.path = TagPath::polyline({{3, 3, h}, {9, 3, h}, {9, 7, h}, {3, 7, h}}, speed);
        } else {
            const double radius = 2.0 + i * 0.5;
            t.path = TagPath::circle({6, 5, h}, radius, 2 * M_PI * radius / speed);
        }
        tags.append(t);
    }
    return tags;
}

inline QVector<StreamAnchor> streamAnchors() {
    QVector<StreamAnchor> out;
    for (const Point3& p : kAnchors) {
        StreamAnchor a;
        a.at = p;
        out.append(a);
    }
    return out;
}

// Noise 2 cm and a frame per tag every 50 ms of stream time; the view's default method (the
// multi-anchor solver). As in the pipeline's own test over a pseudo-terminal, every position
// after 30 rounds lies within 0.6 m of the truth: most of it the range filter's lag.
inline StreamOptions streamOptions(const ViewKind& kind) {
    StreamOptions opt;
    opt.kind = kind.frames;
    opt.noise = 0.02;
    opt.interval = 0.05;
    return opt;
}
constexpr int kWarmUpRounds = 30;
constexpr double kBound = 0.6;

inline double distance2D(double x, double y, const Point3& truth) { return std::hypot(x - truth.x, y - truth.y); }

// The view with a count of the frames its receive paths cut.
template <typename View> class Probe : public View {
public:
    int frames = 0;

protected:
    void frameArrived(const CommunicationData_t& data, const QString& client) override {
        ++frames;
        View::frameArrived(data, client);
    }
};

// The device's side: the pseudo-terminal's master, the frames the program sends it read back.
struct Device {
    testsupport::PtyPair pty;
    std::unique_ptr<PtyLink> link;
    FrameReader reader;
    QList<ParsedFrame> received;

    bool open() {
        if (!pty.isValid())
            return false;
        link = std::make_unique<PtyLink>(pty.masterFd());
        QObject::connect(link.get(), &DeviceLink::received, [this](const QByteArray& b) { received += reader.feed(b); });
        return true;
    }
    // The coordinate messages among what the device received.
    QList<ts_A2T_coord_t> coordMessages() const {
        QList<ts_A2T_coord_t> out;
        for (const ParsedFrame& f : received)
            if (f.type == Cmd_Type_uwb_transport && f.payload.size() == TS_A2T_COORD_SIZE)
                out << ts_A2T_coord_decode(reinterpret_cast<const uint8_t*>(f.payload.constData()), f.payload.size());
        return out;
    }
};

template <typename View> class Checks {
public:
    // The anchors in place before the view opens; the other slots are not shown.
    static void placeAnchors(View& view, bool syncTags) {
        for (auto it = view.m_twr_para.anch_para.begin(); it != view.m_twr_para.anch_para.end(); ++it) {
            twr_Anch_t* a = it.value();
            const int id = it.key();
            a->is_Show = id < kAnchors.size();
            if (a->is_Show) {
                a->x = kAnchors[id].x;
                a->y = kAnchors[id].y;
                a->z = kAnchors[id].z;
            }
        }
        arithmetic_t& arith = view.m_twr_para.base_para.arithmetic;
        arith.method = Cfg_Arithmetic_TS_SMOOTH;
        arith.dimen = 0;
        arith.sysntag = syncTags;
    }

    // Opens the view and its serial link on the pseudo-terminal, as the user does.
    static void openOnPty(View& view, Device& device) {
        view.showView();
        const int port = view.ui->comboBox_2->findText(device.pty.slavePath());
        QVERIFY(port >= 0);
        view.ui->comboBox_2->setCurrentIndex(port);
        QTest::mouseClick(view.ui->pushButton_connect, Qt::LeftButton);
        QCOMPARE(Loc_CoreLayor::locClient()->_serialtool->connectionState(), Connected);
    }

    // The last frame of every tag, by address.
    static QHash<uint16_t, StreamFrame> lastFrames(const QVector<StreamFrame>& frames) {
        QHash<uint16_t, StreamFrame> last;
        for (const StreamFrame& f : frames)
            last.insert(f.tag, f);
        return last;
    }

    // One table row per tag, in the order the tags first reported, its position near where the
    // tag last was; the tag's dot shown at the row's position, its place put in `dots`.
    static void checkTableAndMap(View& view, const ViewKind& kind, const QVector<StreamFrame>& frames,
                                 QHash<uint16_t, QPointF>* dots = nullptr) {
        QTableWidget* table = view.ui->tableWidget_tagTable;
        const TwrTagColumns cols = twrTagColumns(kind.layout);
        QCOMPARE(table->rowCount(), kTags.size());
        QCOMPARE(view.m_twr_para.tag_para.size(), kTags.size());
        const QHash<uint16_t, StreamFrame> last = lastFrames(frames);
        for (int i = 0; i < kTags.size(); ++i) {
            const uint16_t id = kTags[i];
            twr_Tag_t* tag = view.m_twr_para.tag_para.value(id);
            QVERIFY2(tag, qPrintable(QStringLiteral("tag %1 has no record").arg(id)));
            const int row = tag->eg_twrpara.ridx;
            QCOMPARE(row, i);
            const Point3 truth = last.value(id).truth;
            auto cell = [&](int column) {
                const QTableWidgetItem* item = table->item(row, column);
                return item ? item->text() : QString();
            };
            QCOMPARE(cell(cols.id), twrTagName(id));
            bool okX = false, okY = false;
            const double x = cell(cols.x).toDouble(&okX);
            const double y = cell(cols.y).toDouble(&okY);
            const QString what = QStringLiteral("tag %1: (%2, %3), truth (%4, %5)")
                                     .arg(id).arg(cell(cols.x), cell(cols.y)).arg(truth.x).arg(truth.y);
            QVERIFY2(okX && okY && distance2D(x, y, truth) <= kBound, qPrintable(what));
            // The dot: shown, at the solved position the row shows.
            QGraphicsEllipseItem* dot = tag->vw_twrpara.ellipse;
            QVERIFY2(dot, qPrintable(what));
            QCOMPARE(dot->opacity(), 1.0);
            QVERIFY2(std::abs(dot->pos().x() - x) <= 0.005 && std::abs(dot->pos().y() - y) <= 0.005,
                     qPrintable(QStringLiteral("dot at (%1, %2) for ").arg(dot->pos().x()).arg(dot->pos().y()) + what));
            if (dots)
                dots->insert(id, dot->pos());
        }
    }

    // Streams `rounds` rounds over the pseudo-terminal and waits until the view has cut them all.
    static void stream(PositionStreamer& streamer, Probe<View>& view, int rounds) {
        const int before = view.frames;
        streamer.start(5, rounds);
        QVERIFY(waitFor([&] { return view.frames >= before + rounds * kTags.size(); }, testsupport::kEventWaitMs));
        QCOMPARE(view.frames, before + rounds * kTags.size());
    }

    // Live frames over the pseudo-terminal: the table and the map follow the tags, and, with the
    // engine's address and auto-connect stored, every solved position reaches the engine as a
    // report of its tag, at its place.
    static void livePositions(const ViewKind& kind) {
        twrchecks::Engine engine;
        QVERIFY(engine.listen());
        Device device;
        QVERIFY(device.open());
        Loc_CoreLayor::locClient()->_serialtool->addPortName(device.pty.slavePath());
        Probe<View> view;
        placeAnchors(view, false);
        third_connect_t& link = view.m_twr_para.base_para.third_connect;
        link = {QStringLiteral("127.0.0.1"), engine.port(), true, false};
        openOnPty(view, device);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitFor([&] { return link.state; }));

        PositionStreamer streamer(streamAnchors(), streamTags(), streamOptions(kind));
        streamer.setLink(device.link.get());
        QVector<StreamFrame> sent;
        QObject::connect(&streamer, &PositionStreamer::roundSent,
                         [&](const QVector<StreamFrame>& frames) { sent += frames; });

        // Two legs: the dots stand where the tags were at the end of each.
        stream(streamer, view, 60);
        if (QTest::currentTestFailed())
            return;
        QHash<uint16_t, QPointF> firstDots;
        checkTableAndMap(view, kind, sent, &firstDots);
        if (QTest::currentTestFailed())
            return;
        const QHash<uint16_t, StreamFrame> firstLast = lastFrames(sent);
        stream(streamer, view, 40);
        if (QTest::currentTestFailed())
            return;
        QHash<uint16_t, QPointF> dots;
        checkTableAndMap(view, kind, sent, &dots);
        if (QTest::currentTestFailed())
            return;
        const QHash<uint16_t, StreamFrame> last = lastFrames(sent);
        for (uint16_t id : kTags) {
            // 2 s at 0.25 m/s: each tag went about half a metre, and its dot with it.
            const Point3 a = firstLast.value(id).truth, b = last.value(id).truth;
            const double walked = std::hypot(b.x - a.x, b.y - a.y);
            const QPointF moved = dots.value(id) - firstDots.value(id);
            QVERIFY2(walked > 0.3, qPrintable(QString::number(walked)));
            QVERIFY2(std::abs(std::hypot(moved.x(), moved.y()) - walked) < 2 * kBound,
                     qPrintable(QStringLiteral("tag %1 walked %2 m, its dot moved (%3, %4)")
                                    .arg(id).arg(walked).arg(moved.x()).arg(moved.y())));
        }
        // Without the sync asked for, nothing went back to the tags.
        QVERIFY(device.coordMessages().isEmpty());

        // One report per frame, in the order of the frames: every position was solved.
        QVERIFY2(waitFor([&] { return engine.documents().size() >= sent.size(); }),
                 qPrintable(QStringLiteral("%1 reports of %2").arg(engine.documents().size()).arg(sent.size())));
        const QList<QByteArray> docs = engine.documents();
        QCOMPARE(docs.size(), sent.size());
        for (int k = 0; k < docs.size(); ++k) {
            QJsonParseError error;
            const QJsonObject info = QJsonDocument::fromJson(docs[k], &error)
                                         .object()[QStringLiteral("tag")]
                                         .toObject()[QStringLiteral("tag_info")]
                                         .toObject();
            QCOMPARE(error.error, QJsonParseError::NoError);
            QCOMPARE(info[QStringLiteral("tagID")].toInt(), int(sent[k].tag));
            if (k < kWarmUpRounds * kTags.size())
                continue;
            const QJsonObject c = info[QStringLiteral("coord")].toObject();
            const double err = distance2D(c[QStringLiteral("x")].toDouble(), c[QStringLiteral("y")].toDouble(),
                                          sent[k].truth);
            QVERIFY2(err <= kBound, qPrintable(QStringLiteral("report %1 of tag %2: %3 m off")
                                                   .arg(k).arg(sent[k].tag).arg(err)));
        }
    }

    // A device that sends ever new tag addresses over the pseudo-terminal: the first
    // TWR_MAX_TAGS tags get their rows and map items, every later address is dropped (no row,
    // no map item, no record), with a debug line now and then rather than one per frame; a tag
    // already shown goes on updating among the dropped ones. The frames go out in a batch.
    static void tagBound(const ViewKind& kind) {
        Device device;
        QVERIFY(device.open());
        Loc_CoreLayor::locClient()->_serialtool->addPortName(device.pty.slavePath());
        Probe<View> view;
        placeAnchors(view, false);
        // One frame places a tag exactly where it is.
        arithmetic_t& arith = view.m_twr_para.base_para.arithmetic;
        arith.method = Cfg_Arithmetic_TS_AVG;
        arith.distKalman = false;
        openOnPty(view, device);
        if (QTest::currentTestFailed())
            return;
        // The link stays open; the window is not painted after every read, which with thousands
        // of tags on the map would take most of the run (drawing has benchmarks of its own).
        view.hide();
        // Keeps the line per new tag out of the test's output.
        testsupport::DebugCapture debug;

        const int extra = 300;
        QVector<StreamTag> tags;
        for (int i = 0; i < TWR_MAX_TAGS + extra; ++i) {
            StreamTag t;
            t.address = uint16_t(1000 + i);
            // At the anchors' height, where a fix in the plane is exact.
            t.path = TagPath::still({2.0 + (i % 80) * 0.1, 2.0 + (i / 80 % 60) * 0.1, 2.5});
            tags.append(t);
        }
        PositionStreamer streamer(streamAnchors(), tags, streamOptions(kind));
        const QVector<StreamFrame> round = streamer.nextRound();
        auto send = [&](int from, int to) {
            for (int k = from; k < to; ++k)
                QVERIFY(device.pty.write(round[k].bytes));
            QVERIFY2(waitFor([&] { return view.frames >= to; }, testsupport::kLongEventWaitMs),
                     qPrintable(QStringLiteral("%1 of %2 frames read").arg(view.frames).arg(to)));
        };
        send(0, TWR_MAX_TAGS);
        if (QTest::currentTestFailed())
            return;
        QTableWidget* table = view.ui->tableWidget_tagTable;
        QCOMPARE(table->rowCount(), TWR_MAX_TAGS);
        QCOMPARE(view.m_twr_para.tag_para.size(), TWR_MAX_TAGS);
        const int items = view.m_Positon_scene->items().size();

        // The known tag moves to a new place in the middle of the new addresses.
        StreamTag moved = tags.first();
        const Point3 there{9.0, 7.0, 2.5};
        moved.path = TagPath::still(there);
        PositionStreamer mover(streamAnchors(), {moved}, streamOptions(kind));
        const QByteArray movedFrame = mover.nextRound().first().bytes;
        debug.clear();
        QElapsedTimer clock;
        clock.start();
        send(TWR_MAX_TAGS, TWR_MAX_TAGS + extra / 2);
        QVERIFY(device.pty.write(movedFrame));
        send(TWR_MAX_TAGS + extra / 2, TWR_MAX_TAGS + extra);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitFor([&] { return view.frames >= TWR_MAX_TAGS + extra + 1; }, testsupport::kLongEventWaitMs));
        const qint64 seconds = clock.elapsed() / 1000;

        QCOMPARE(table->rowCount(), TWR_MAX_TAGS);
        QCOMPARE(view.m_twr_para.tag_para.size(), TWR_MAX_TAGS);
        QCOMPARE(view.m_Positon_scene->items().size(), items);
        for (int i = TWR_MAX_TAGS; i < tags.size(); ++i)
            QVERIFY(!view.m_twr_para.tag_para.contains(tags[i].address));
        const twr_Tag_t* known = view.m_twr_para.tag_para.value(moved.address);
        QVERIFY(known);
        const TwrTagColumns cols = twrTagColumns(kind.layout);
        const double x = table->item(known->eg_twrpara.ridx, cols.x)->text().toDouble();
        const double y = table->item(known->eg_twrpara.ridx, cols.y)->text().toDouble();
        QVERIFY2(distance2D(x, y, there) < 0.1, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
        QVERIFY(std::abs(known->vw_twrpara.ellipse->pos().x() - x) < 0.01);

        int lines = 0;
        for (const QString& line : testsupport::DebugCapture::lines())
            lines += line.contains(QStringLiteral("不再显示新标签")) ? 1 : 0;
        QVERIFY2(
            lines >= 1 && lines <= seconds + 1,
            qPrintable(
                QStringLiteral("%1 lines in %2 s for %3 dropped frames").arg(lines).arg(seconds).arg(extra)));
    }

    // The same frames written to a frame log and fed back by the replay worker while the serial
    // link is open, the tag sync asked for: the table and the map show the tags, and no
    // coordinate message goes to the device connected now. Live frames afterwards do sync, so
    // the device would have seen the replay's messages.
    static void replayedPositions(const ViewKind& kind) {
        Device device;
        QVERIFY(device.open());
        LocClient* client = Loc_CoreLayor::locClient();
        client->_serialtool->addPortName(device.pty.slavePath());
        Probe<View> view;
        placeAnchors(view, true);
        openOnPty(view, device);
        if (QTest::currentTestFailed())
            return;

        const int rounds = 60;
        PositionStreamer recorded(streamAnchors(), streamTags(), streamOptions(kind));
        QVector<StreamFrame> frames;
        QFile log(QStringLiteral("twr_frames.log"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        const QDateTime start(QDate(2024, 5, 1), QTime(14, 3, 7, 125));
        for (int r = 0; r < rounds; ++r) {
            const QVector<StreamFrame> round = recorded.nextRound();
            for (int k = 0; k < round.size(); ++k) {
                const QDateTime when = start.addMSecs(10 * r + k);
                log.write("打印时间:" + when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8() +
                          ",data:" + round[k].bytes.toHex(' ') + " \n");
            }
            frames += round;
        }
        log.close();

        emit client->Start_ReplayLog(QStringLiteral("twr_frames.log"));
        QVERIFY(waitFor([&] { return view.frames >= frames.size(); }, testsupport::kEventWaitMs));
        QVERIFY(waitFor([&] { return !client->t_ReplayLog->isFeeding(); }));
        QCOMPARE(view.frames, frames.size());
        checkTableAndMap(view, kind, frames);
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(200); // room for anything on its way to the device
        QCOMPARE(device.coordMessages().size(), 0);

        // The stream goes on live: each solved position is synced back to its tag.
        recorded.setLink(device.link.get());
        stream(recorded, view, 5);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitFor([&] { return device.coordMessages().size() >= 5 * kTags.size(); }));
        const QList<ts_A2T_coord_t> messages = device.coordMessages();
        QCOMPARE(messages.size(), 5 * kTags.size());
        for (int k = 0; k < messages.size(); ++k)
            QCOMPARE(int(messages[k].tagaddr), int(kTags[k % kTags.size()]));
    }
};

} // namespace twrpositions
