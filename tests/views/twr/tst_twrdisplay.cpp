// What both TWR views show of anchors and tags, on a bare scene and two bare tables for each
// layout (product: 16 anchors and 31 columns, module: 10 and 25): the tag row and its map items,
// the display step of valid and unsolved records with what it hands on (curves, log, report, 3D
// points), the track ring under every track count, the busy flag that never blocks, the anchor
// table's edits and the position log message.
#include <QtTest>

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QTableWidget>

#include <cmath>
#include <memory>

#include "TwrDisplay.h"
#include "testsupport.h"

Q_DECLARE_METATYPE(TwrLayout)

namespace {

// A view's share of the display: its records, map fields, scene, flags and two tables, set up as
// a view's page set-ups leave them.
struct Rig {
    explicit Rig(TwrLayout l, int trackNum = 10) : layout(l) {
        fields.m_track_num = trackNum;
        fields.m_track_show = true;
        fields.m_show_anchIcon = true;
        fields.m_show_anchName = true;
        fields.m_show_tagName = true;
        fields.m_show_anchDist = true;
        makeDefaultTwrAnchors(para.anch_para, layout);
        // Anchor k at (0 or 10, 5 * (k / 2)), all shown.
        for (auto it = para.anch_para.cbegin(); it != para.anch_para.cend(); ++it) {
            it.value()->is_Show = true;
            it.value()->x = 10.0 * (it.key() % 2);
            it.value()->y = 5.0 * (it.key() / 2);
        }
        anchTable.setColumnCount(4);
        tagTable.setColumnCount(twrTagColumns(layout).count());
        TwrDisplay d = display();
        d.makeScene(nullptr, &owner);
        d.setUpTableHeaders();
        for (auto it = para.anch_para.cbegin(); it != para.anch_para.cend(); ++it)
            d.insertAnchorRow(it.key(), it.value());
    }
    TwrDisplay display() {
        TwrDisplay::Parts p;
        p.layout = layout;
        p.para = &para;
        p.fields = &fields;
        p.scene = &scene;
        p.busy = &busy;
        p.smoothAxisChange = &smoothAxisChange;
        p.hue = &hue;
        p.anchTable = &anchTable;
        p.tagTable = &tagTable;
        return TwrDisplay(p);
    }
    void show(const hd_twrpara_t& hd) { display().showPosition(hd, hooks, {}); }
    twr_Tag_t* tag(int id) const { return para.tag_para.value(id); }
    QString cell(int row, int column) const {
        const QTableWidgetItem* item = tagTable.item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }

    TwrLayout layout;
    TwrViewPara para;
    TwrMapFields fields;
    QObject owner;
    QGraphicsScene* scene = nullptr;
    bool busy = false;
    bool smoothAxisChange = false;
    viewitems::TagHue hue;
    QTableWidget anchTable;
    QTableWidget tagTable;
    TwrDisplay::Hooks hooks;
};

hd_twrpara_t record(uint16_t tagid, bool valid, double x = 0, double y = 0, double z = 0) {
    hd_twrpara_t hd;
    hd.hw.tagid = tagid;
    hd.sw.Coord_valid = valid;
    if (valid) {
        hd.sw.pos_loc.x = x;
        hd.sw.pos_loc.y = y;
        hd.sw.pos_loc.z = z;
    }
    for (int i = 0; i < TWR_MAX_ANCHORS; ++i) {
        hd.hw.range[i] = 1000 * (i + 1) + 7;
        hd.sw.kalmanrange[i] = 1000 * (i + 1);
    }
    hd.hw.mask = 0xFFFF;
    return hd;
}

void addLayoutColumn() {
    QTest::addColumn<TwrLayout>("layout");
}

void layoutRows() {
    addLayoutColumn();
    QTest::newRow("product") << TwrLayout::Product;
    QTest::newRow("module") << TwrLayout::Module;
}

} // namespace

class TestTwrDisplay : public QObject {
    Q_OBJECT

private slots:
    void tagRowAndItems_data() { layoutRows(); }
    void tagRowAndItems();
    void solvedRecord_data() { layoutRows(); }
    void solvedRecord();
    void unsolvedRecord_data() { layoutRows(); }
    void unsolvedRecord();
    void statusCells_data();
    void statusCells();
    void handsOn_data();
    void handsOn();
    void waveformPoints_data();
    void waveformPoints();
    void trackRing_data();
    void trackRing();
    void clearThenNextPosition();
    void busyFlagNeverBlocks();
    void anchorEdits_data();
    void anchorEdits();
    void anchorCheckAndRows();
    void positionLogMessage();
    void positionLogKeepsLineEnd();
};

// A tag's row: its cells and the order they are put in (what the cell handler sees), the hue
// sequence of new tags, hidden map items, a ring of the track count, one circle per anchor.
void TestTwrDisplay::tagRowAndItems() {
    QFETCH(TwrLayout, layout);
    Rig rig(layout);
    const TwrTagColumns cols = twrTagColumns(layout);
    QCOMPARE(cols.count(), layout == TwrLayout::Product ? 31 : 25);
    QCOMPARE(rig.tagTable.horizontalHeaderItem(cols.dist0 + cols.anchors - 1)->text(),
             QStringLiteral("基站%1\n 距离(m)").arg(cols.anchors - 1));
    QCOMPARE(rig.tagTable.horizontalHeaderItem(cols.count() - 1)->text(), QStringLiteral("六轴\n 陀螺仪Z"));
    QCOMPARE(rig.tagTable.columnWidth(cols.alarm()), 70);
    QCOMPARE(rig.tagTable.columnWidth(cols.dist0), 60);

    QVector<int> putOrder;
    QObject::connect(&rig.tagTable, &QTableWidget::cellChanged, [&](int, int c) { putOrder << c; });
    const QVector<double> hues{0.668034, 0.236068, 0.804102};
    for (int n = 0; n < 3; ++n) {
        auto* tag = new twr_Tag_t;
        tag->eg_twrpara.tagName = twrTagName(40 + n);
        rig.para.tag_para.insert(40 + n, tag);
        putOrder.clear();
        QCOMPARE(rig.display().insertTagRow(tag), n);
        QCOMPARE(rig.hue.hue(), hues[n]);
        const QColor colour = tag->vw_twrpara.ellipse->brush().color();
        QVERIFY(qAbs(colour.hsvHueF() - hues[n]) < 0.002);
        QVERIFY(qAbs(colour.hsvSaturationF() - 0.55) < 0.01);
        QVERIFY(qAbs(colour.valueF() - 0.98) < 0.01);
    }
    QVector<int> expectedOrder{0, 1, 2, 3, 4, 5};
    for (int c = cols.alarm(); c < cols.count(); ++c)
        expectedOrder << c;
    for (int c = cols.dist0; c < cols.alarm(); ++c)
        expectedOrder << c;
    QCOMPARE(putOrder, expectedOrder);

    QTableWidgetItem* id = rig.tagTable.item(2, 0);
    QCOMPARE(id->text(), QStringLiteral("标签42"));
    QCOMPARE(id->checkState(), Qt::Checked);
    QVERIFY(!(id->flags() & Qt::ItemIsEditable));
    QVERIFY(id->flags() & Qt::ItemIsUserCheckable);
    QTableWidgetItem* name = rig.tagTable.item(2, cols.name);
    QCOMPARE(name->text(), QStringLiteral("自定义标签名称"));
    QVERIFY(name->flags() & Qt::ItemIsEditable);
    QCOMPARE(rig.cell(2, cols.dist0 + 3), QStringLiteral("-"));
    QCOMPARE(rig.cell(2, cols.x), QString());
    QVERIFY(!(rig.tagTable.item(2, cols.battery())->flags() & (Qt::ItemIsEditable | Qt::ItemIsSelectable)));
    QCOMPARE(int(rig.tagTable.item(2, cols.alarm())->textAlignment()), int(Qt::AlignHCenter));

    twr_Tag_t* tag = rig.para.tag_para.value(42);
    QCOMPARE(tag->vw_twrpara.ellipse->opacity(), 0.0);
    QCOMPARE(tag->vw_twrpara.tagLabel->opacity(), 0.0);
    QCOMPARE(tag->vw_twrpara.tagLabel->text(), QStringLiteral("标签42"));
    QCOMPARE(tag->vw_twrpara.histTrack.line.size(), 10);
    QCOMPARE(tag->vw_twrpara.histTrack.line_idx, 0);
    for (QGraphicsLineItem* line : tag->vw_twrpara.histTrack.line) {
        QCOMPARE(line->opacity(), 0.0);
        QCOMPARE(line->pen().widthF(), 0.08);
        QCOMPARE(line->pen().capStyle(), Qt::RoundCap);
    }
    QCOMPARE(rig.para.anch_para.size(), cols.anchors);
    for (twr_Anch_t* a : qAsConst(rig.para.anch_para))
        QCOMPARE(a->tagDistList.size(), 3);
}

// A solved record fills the row and moves the tag's dot, name and track; every anchor gets a
// circle of the filtered range around it, seen only where the anchor is shown.
void TestTwrDisplay::solvedRecord() {
    QFETCH(TwrLayout, layout);
    Rig rig(layout);
    const TwrTagColumns cols = twrTagColumns(layout);
    rig.para.anch_para.value(1)->is_Show = false;
    int rows = 0;
    rig.show(record(5, true, 3.456, -1.2, 0.5));
    rig.show(record(5, true, 4.0, -1.0, 0.5));
    rig.display().showPosition(record(9, true, 1, 1), rig.hooks, [&](twr_Tag_t* t) {
        ++rows;
        return rig.display().insertTagRow(t);
    });
    QCOMPARE(rows, 1);
    QCOMPARE(rig.tagTable.rowCount(), 2);
    twr_Tag_t* tag = rig.tag(5);
    QVERIFY(tag);
    QCOMPARE(tag->eg_twrpara.ridx, 0);
    QCOMPARE(tag->eg_twrpara.tagName, QStringLiteral("标签5"));
    QVERIFY(tag->eg_twrpara.is_Show);
    QCOMPARE(rig.tag(9)->eg_twrpara.ridx, 1);
    QCOMPARE(rig.cell(0, cols.x), QStringLiteral("4.00"));
    QCOMPARE(rig.cell(0, cols.y), QStringLiteral("-1.00"));
    QCOMPARE(rig.cell(0, cols.z), QStringLiteral("0.50"));
    for (int i = 0; i < cols.anchors; ++i)
        QCOMPARE(rig.cell(0, cols.dist0 + i), QString::number(i + 1.0, 'f', 2));

    const vw_twrpara_t& vw = tag->vw_twrpara;
    QCOMPARE(vw.ellipse->pos(), QPointF(4.0, -1.0));
    QCOMPARE(vw.ellipse->opacity(), 1.0);
    QCOMPARE(vw.tagLabel->pos(), QPointF(3.25, -1.5));
    QCOMPARE(vw.tagLabel->opacity(), 1.0);
    // The first position draws a segment of length 0, the second joins it to the new point.
    QCOMPARE(vw.histTrack.line[0]->line(), QLineF(3.456, -1.2, 3.456, -1.2));
    QCOMPARE(vw.histTrack.line[1]->line(), QLineF(3.456, -1.2, 4.0, -1.0));
    QCOMPARE(vw.histTrack.line[1]->opacity(), 1.0);
    QCOMPARE(vw.histTrack.line_idx, 2);

    int k = 0;
    for (twr_Anch_t* a : qAsConst(rig.para.anch_para)) {
        QGraphicsEllipseItem* c = a->tagDistList.value(0);
        QVERIFY(c);
        QCOMPARE(c->scene(), rig.scene);
        QCOMPARE(c->rect(), QRectF(-(k + 1.0), -(k + 1.0), 2 * (k + 1.0), 2 * (k + 1.0)));
        QCOMPARE(c->pos(), QPointF(a->x, a->y));
        QCOMPARE(c->opacity(), a->is_Show ? 1.0 : 0.0);
        QCOMPARE(c->pen().color(), QColor(Qt::darkGreen));
        QCOMPARE(c->pen().width(), 0);
        QCOMPARE(c->brush().style(), Qt::NoBrush);
        ++k;
    }
    // The circles follow the ranges, they do not pile up: per anchor one circle per tag on the scene.
    int circles = 0;
    for (QGraphicsItem* item : rig.scene->items())
        if (auto* e = qgraphicsitem_cast<QGraphicsEllipseItem*>(item); e && e->pen().color() == QColor(Qt::darkGreen))
            ++circles;
    QCOMPARE(circles, 2 * cols.anchors);
}

// A record without a solved position: the row's position keeps its text, the tag's items stay,
// the circles are still rebuilt; a first report still makes the tag, hidden.
void TestTwrDisplay::unsolvedRecord() {
    QFETCH(TwrLayout, layout);
    Rig rig(layout);
    const TwrTagColumns cols = twrTagColumns(layout);
    rig.show(record(3, false));
    twr_Tag_t* tag = rig.tag(3);
    QVERIFY(tag);
    QCOMPARE(rig.cell(0, cols.x), QString());
    QCOMPARE(rig.cell(0, cols.dist0 + 1), QStringLiteral("2.00"));
    QCOMPARE(tag->vw_twrpara.ellipse->opacity(), 0.0);
    QCOMPARE(rig.para.anch_para.first()->tagDistList[0]->rect().width(), 2.0);

    rig.show(record(3, true, 1.5, 2.5, 0));
    hd_twrpara_t lost = record(3, false);
    lost.sw.kalmanrange[0] = 7000;
    lost.sw.pos_loc.x = 99; // what an unsolved record carries is not a position
    rig.show(lost);
    QCOMPARE(tag->hd_twrpara.sw.kalmanrange[0], 7000);
    QCOMPARE(rig.cell(0, cols.x), QStringLiteral("1.50"));
    QCOMPARE(tag->vw_twrpara.ellipse->pos(), QPointF(1.5, 2.5));
    QCOMPARE(tag->vw_twrpara.histTrack.line_idx, 1);
    QCOMPARE(rig.para.anch_para.first()->tagDistList[0]->rect().width(), 14.0);
}

void TestTwrDisplay::statusCells_data() {
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<int>("charge");
    QTest::addColumn<float>("battery");
    QTest::addColumn<int>("sensor");
    QTest::addColumn<QStringList>("texts"); // alarm, battery, charge, first sensor word
    QTest::newRow("alarm, not charging") << true << 0 << 3.7f << 0 << QStringList{"报警", "3.700", "未充电", "0"};
    QTest::newRow("charging") << false << 1 << 4.15f << 65535 << QStringList{"未报警", "4.150", "正在充电", "65535"};
    QTest::newRow("full (2)") << false << 2 << 0.0f << 1 << QStringList{"未报警", "0.000", "充满电", "1"};
    QTest::newRow("full (7)") << false << 7 << 3.0f << 32768 << QStringList{"未报警", "3.000", "充满电", "32768"};
}

// Alarm, battery, charge and sensor cells of the row, in both layouts.
void TestTwrDisplay::statusCells() {
    QFETCH(bool, alarm);
    QFETCH(int, charge);
    QFETCH(float, battery);
    QFETCH(int, sensor);
    QFETCH(QStringList, texts);
    for (TwrLayout layout : {TwrLayout::Product, TwrLayout::Module}) {
        Rig rig(layout);
        const TwrTagColumns cols = twrTagColumns(layout);
        hd_twrpara_t hd = record(1, false);
        hd.hw.is_alarm = alarm;
        hd.hw.charge_state = charge;
        hd.hw.battery_val = battery;
        hd.hw.sensor.a_x = uint16_t(sensor);
        hd.hw.sensor.g_z = uint16_t(sensor);
        rig.show(hd);
        QCOMPARE(rig.cell(0, cols.alarm()), texts[0]);
        QCOMPARE(rig.cell(0, cols.battery()), texts[1]);
        QCOMPARE(rig.cell(0, cols.charge()), texts[2]);
        QCOMPARE(rig.cell(0, cols.sensor0()), texts[3]);
        QCOMPARE(rig.cell(0, cols.count() - 1), texts[3]);
        QCOMPARE(rig.cell(0, cols.sensor0() + 1), QStringLiteral("0"));
    }
}

void TestTwrDisplay::handsOn_data() {
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("engineUp");
    QTest::addColumn<bool>("enable3D");
    QTest::addColumn<int>("reports");
    QTest::addColumn<int>("points");
    QTest::newRow("solved, engine up, 3D on") << true << true << true << 1 << 1;
    QTest::newRow("solved, engine down, 3D off") << true << false << false << 0 << 0;
    // An unsolved record sends no report and adds no 3D point at the origin.
    QTest::newRow("unsolved, engine up, 3D on") << false << true << true << 0 << 0;
}

// The report to the positioning engine and the 3D point, each only for a solved position and
// only while its side is on; the report goes out before the tag's first row is made.
void TestTwrDisplay::handsOn() {
    QFETCH(bool, valid);
    QFETCH(bool, engineUp);
    QFETCH(bool, enable3D);
    QFETCH(int, reports);
    QFETCH(int, points);
    Rig rig(TwrLayout::Product);
    rig.para.base_para.third_connect.state = engineUp;
    rig.para.base_para.scatter3D.enable = enable3D;
    int seenReports = 0;
    QVector<vec3d_t> seenPoints;
    bool rowBeforeReport = false;
    rig.hooks.report = [&](const hd_twrpara_t& hd) {
        QCOMPARE(hd.hw.tagid, uint16_t(5));
        rowBeforeReport = rig.tagTable.rowCount() > 0;
        ++seenReports;
    };
    rig.hooks.point3D = [&](uint16_t tagid, const vec3d_t& p) {
        QCOMPARE(tagid, uint16_t(5));
        seenPoints << p;
    };
    rig.show(record(5, valid, 1.25, 2.5, 0.75));
    QCOMPARE(seenReports, reports);
    QVERIFY(!rowBeforeReport);
    QCOMPARE(seenPoints.size(), points);
    if (points) {
        QCOMPARE(seenPoints[0].x, 1.25);
        QCOMPARE(seenPoints[0].y, 2.5);
        QCOMPARE(seenPoints[0].z, 0.75);
    }
}

void TestTwrDisplay::waveformPoints_data() {
    QTest::addColumn<bool>("watched");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("zeroRange"); // an anchor whose raw range is 0, -1 for none
    QTest::addColumn<QStringList>("curves");
    QTest::newRow("another tag") << false << 0xFFFF << -1 << QStringList{};
    QTest::newRow("mask 0x0005, range 2 zero") << true << 0x0005 << 2 << QStringList{"基站0", "基站0(滤波)"};
    QTest::newRow("mask 0x0006") << true << 0x0006 << -1
                                 << QStringList{"基站1", "基站2", "基站1(滤波)", "基站2(滤波)"};
    // Anchors 8 and up have no curves.
    QTest::newRow("mask 0xFF80") << true << 0xFF80 << -1 << QStringList{"基站7", "基站7(滤波)"};
}

// The curves of the watched tag: raw ranges first, then filtered ones, in metres, for the
// anchors 0 to 7 that reported a range.
void TestTwrDisplay::waveformPoints() {
    QFETCH(bool, watched);
    QFETCH(int, mask);
    QFETCH(int, zeroRange);
    QFETCH(QStringList, curves);
    Rig rig(TwrLayout::Module);
    QStringList seen;
    QList<double> values;
    if (watched) {
        rig.hooks.curvePoint = [&](int curve, double metres) {
            seen << twrWaveformCurveNames().value(curve);
            values << metres;
        };
    }
    hd_twrpara_t hd = record(3, true, 1, 1);
    hd.hw.mask = uint16_t(mask);
    if (zeroRange >= 0)
        hd.hw.range[zeroRange] = 0;
    rig.show(hd);
    QCOMPARE(seen, curves);
    for (int i = 0; i < seen.size(); ++i) {
        const int anchor = seen[i].mid(2, 1).toInt();
        const bool filtered = seen[i].contains(QStringLiteral("滤波"));
        QCOMPARE(values[i], filtered ? hd.sw.kalmanrange[anchor] / 1000.0 : hd.hw.range[anchor] / 1000.0);
    }
}

void TestTwrDisplay::trackRing_data() {
    QTest::addColumn<int>("countAtCreation");
    QTest::addColumn<int>("countLater");
    QTest::addColumn<int>("positions");
    QTest::addColumn<int>("ringSize");
    QTest::addColumn<int>("lineIdx");
    QTest::addColumn<int>("lastDrawn"); // the line that holds the last segment, -1 for none
    QTest::newRow("10: the eleventh overwrites the first") << 10 << 10 << 11 << 10 << 1 << 0;
    QTest::newRow("10 then 4: wraps at 4") << 10 << 4 << 6 << 10 << 2 << 1;
    QTest::newRow("10 then 20: wraps at the ring") << 10 << 20 << 12 << 10 << 2 << 1;
    QTest::newRow("0: no track") << 0 << 0 << 3 << 0 << 0 << -1;
    QTest::newRow("negative: no track") << -5 << -5 << 3 << 0 << 0 << -1;
    QTest::newRow("huge: the longest ring") << 5000 << 5000 << 2 << 1000 << 2 << 1;
}

// The ring keeps the size it was made with (never more than the longest ring, nothing for a
// count of 0 or below) and is never indexed past its end whatever the count is now; hiding and
// clearing touch only existing lines below the count.
void TestTwrDisplay::trackRing() {
    QFETCH(int, countAtCreation);
    QFETCH(int, countLater);
    QFETCH(int, positions);
    QFETCH(int, ringSize);
    QFETCH(int, lineIdx);
    QFETCH(int, lastDrawn);
    Rig rig(TwrLayout::Product, countAtCreation);
    rig.show(record(7, true, 0, 0));
    rig.fields.m_track_num = countLater;
    for (int i = 1; i < positions; ++i)
        rig.show(record(7, true, i, 2 * i));
    const histTrack_t& track = rig.tag(7)->vw_twrpara.histTrack;
    QCOMPARE(track.line.size(), ringSize);
    QCOMPARE(track.line_idx, lineIdx);
    if (lastDrawn >= 0) {
        const double n = positions - 1;
        QCOMPARE(track.line[lastDrawn]->line(), QLineF(n - 1, 2 * (n - 1), n, 2 * n));
    }
    // Hiding reaches the lines below the count only; clearing likewise.
    QVector<double> before;
    for (QGraphicsLineItem* line : track.line)
        before << line->opacity();
    rig.fields.m_track_show = false;
    rig.display().hideTracks();
    for (int i = 0; i < track.line.size(); ++i)
        QCOMPARE(track.line[i]->opacity(), i < countLater ? 0.0 : before[i]);
    rig.display().clearTracks();
    for (int i = 0; i < track.line.size(); ++i)
        QCOMPARE(track.line[i]->opacity(), i < countLater ? 0.0 : before[i]);
}

// After a clear, the next solved position shows the dot again and draws one segment from the
// last point before the clear; the other segments stay hidden.
void TestTwrDisplay::clearThenNextPosition() {
    Rig rig(TwrLayout::Module);
    for (int i = 0; i < 4; ++i)
        rig.show(record(2, true, i, 0));
    rig.display().clearTracks();
    const vw_twrpara_t& vw = rig.tag(2)->vw_twrpara;
    QCOMPARE(vw.ellipse->opacity(), 0.0);
    QCOMPARE(vw.tagLabel->opacity(), 0.0);
    for (QGraphicsLineItem* line : vw.histTrack.line)
        QCOMPARE(line->opacity(), 0.0);
    rig.show(record(2, true, 9, 9));
    QCOMPARE(vw.ellipse->opacity(), 1.0);
    QCOMPARE(vw.tagLabel->opacity(), 1.0);
    int shown = 0;
    for (QGraphicsLineItem* line : vw.histTrack.line)
        shown += line->opacity() > 0 ? 1 : 0;
    QCOMPARE(shown, 1);
    QCOMPARE(vw.histTrack.line[4]->line(), QLineF(3, 0, 9, 9));
    // Tracks off: the ring goes on, the segment is drawn hidden; a tag name switch off hides the name.
    rig.fields.m_track_show = false;
    rig.fields.m_show_tagName = false;
    rig.show(record(2, true, 8, 8));
    QCOMPARE(vw.histTrack.line[5]->opacity(), 0.0);
    QCOMPARE(vw.histTrack.line_idx, 6);
    QCOMPARE(vw.tagLabel->opacity(), 0.0);
}

// A busy flag left set never holds a pass: each pass runs and leaves the flag clear.
void TestTwrDisplay::busyFlagNeverBlocks() {
    Rig rig(TwrLayout::Module);
    rig.show(record(4, true, 1, 1));
    rig.busy = true;
    rig.display().clearTracks();
    QVERIFY(!rig.busy);
    QCOMPARE(rig.tag(4)->vw_twrpara.ellipse->opacity(), 0.0);
    rig.busy = true;
    rig.show(record(4, true, 2, 2));
    QVERIFY(!rig.busy);
    QCOMPARE(rig.tag(4)->vw_twrpara.ellipse->pos(), QPointF(2, 2));
    rig.busy = true;
    rig.fields.m_track_show = false;
    rig.display().hideTracks();
    QVERIFY(!rig.busy);
}

void TestTwrDisplay::anchorEdits_data() {
    addLayoutColumn();
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    for (TwrLayout l : {TwrLayout::Product, TwrLayout::Module}) {
        const char* name = l == TwrLayout::Product ? "product" : "module";
        const int last = twrLayoutInfo(l).anchorCount - 1;
        QTest::addRow("%s: x 3.14159", name) << l << 2 << 1 << "3.14159" << 3.14 << "3.14";
        QTest::addRow("%s: y of the last anchor", name) << l << last << 2 << " -12.5 " << -12.5 << "-12.50";
        QTest::addRow("%s: z letters", name) << l << 2 << 3 << "abc" << 0.0 << "0.00";
        QTest::addRow("%s: x nan", name) << l << 3 << 1 << "nan" << 10.0 << "10.00";
        QTest::addRow("%s: y inf", name) << l << 3 << 2 << "inf" << 5.0 << "5.00";
    }
}

// Coordinate edits: a number moves the anchor's items and is kept as the cell shows it; a text
// that is no finite number brings back the stored value (the rewrite of the cell runs the
// handler once more, which keeps that value and marks the anchors as changed).
void TestTwrDisplay::anchorEdits() {
    QFETCH(TwrLayout, layout);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    Rig rig(layout);
    int anchorsChanged = 0;
    QObject::connect(&rig.anchTable, &QTableWidget::cellChanged, [&](int r, int c) {
        rig.display().anchorCellChanged(r, c, [&] { ++anchorsChanged; });
    });
    twr_Anch_t* a = rig.para.anch_para.value(row);
    rig.anchTable.item(row, column)->setText(typed);
    const double value = column == 1 ? a->x : column == 2 ? a->y : a->z;
    QCOMPARE(value, stored);
    QCOMPARE(rig.anchTable.item(row, column)->text(), shown);
    QVERIFY(rig.smoothAxisChange);
    QVERIFY(anchorsChanged > 0);
    QCOMPARE(a->ellipse->pos(), QPointF(a->x, a->y));
    QCOMPARE(a->ancLabel->pos(), QPointF(a->x - 0.75, a->y - 0.5));
    QCOMPARE(a->ancPixmap->pos(), QPointF(a->x + 0.7, a->y + 0.7));
}

// The check box shows and hides the anchor by the icon and name switches; rows past the last
// anchor are ignored; circles of a hidden anchor stay hidden at the next report.
void TestTwrDisplay::anchorCheckAndRows() {
    Rig rig(TwrLayout::Module);
    rig.fields.m_show_anchName = false;
    int anchorsChanged = 0;
    twr_Anch_t* a = rig.para.anch_para.value(3);
    QCOMPARE(a->ellipse->opacity(), 1.0);
    rig.anchTable.item(3, 0)->setCheckState(Qt::Unchecked);
    rig.display().anchorCellChanged(3, 0, [&] { ++anchorsChanged; });
    QVERIFY(!a->is_Show);
    QCOMPARE(a->ellipse->opacity(), 0.0);
    QCOMPARE(a->ancPixmap->opacity(), 0.0);
    QCOMPARE(anchorsChanged, 1);
    rig.anchTable.item(3, 0)->setCheckState(Qt::Checked);
    rig.display().anchorCellChanged(3, 0, [&] { ++anchorsChanged; });
    QCOMPARE(a->ellipse->opacity(), 1.0);
    QCOMPARE(a->ancPixmap->opacity(), 1.0);
    QCOMPARE(a->ancLabel->opacity(), 0.0); // the name switch is off
    rig.anchTable.insertRow(10);
    rig.anchTable.setItem(10, 1, new QTableWidgetItem(QStringLiteral("1")));
    rig.display().anchorCellChanged(10, 1, [&] { ++anchorsChanged; });
    QCOMPARE(anchorsChanged, 2);

    // Writing x and y of a row: rows that exist only.
    rig.display().setAnchorRowXY(4, 1.234f, -5.0f);
    QCOMPARE(rig.anchTable.item(4, 1)->text(), QStringLiteral("1.23"));
    QCOMPARE(rig.anchTable.item(4, 2)->text(), QStringLiteral("-5.00"));
    const int rows = rig.anchTable.rowCount();
    const QTableWidgetItem* lastX = rig.anchTable.item(rows - 1, 1);
    QVERIFY(lastX);
    const QString lastXText = lastX->text();
    rig.display().setAnchorRowXY(uint16_t(rows), 1, 1);
    rig.display().setAnchorRowXY(65535, 1, 1);
    QCOMPARE(rig.anchTable.rowCount(), rows);
    QCOMPARE(rig.anchTable.item(rows - 1, 1)->text(), lastXText);
}

// The exact text of one position log message.
void TestTwrDisplay::positionLogMessage() {
    hd_twrpara_t hd;
    hd.hw.timer = 0xFFFFFFFEu; // prints as a signed number
    hd.hw.tagid = 65535;
    hd.hw.ancid = 3;
    hd.hw.seq = 200;
    hd.hw.mask = 0x0A0F;
    hd.hw.sensor = {1, 2, 3, 65535, 5, 6, 1.5f, -2.25f, 0.125f};
    for (int i = 0; i < TWR_MAX_ANCHORS; ++i) {
        hd.hw.range[i] = i * 10;
        hd.sw.kalmanrange[i] = -i;
    }
    hd.hw.Coord_valid = true;
    hd.hw.pos_loc = {1.5, 2.25, -3.0};
    hd.sw.Coord_valid = false;
    hd.sw.pos_loc = {0.1, 0.2, 0.3};
    hd.rssi = {1, 2, 3, 4, 5, 6, 7, 8, 9.5f, -10.25f};
    QCOMPARE(QString::fromLatin1(twrPositionLogMessage(hd)),
             QStringLiteral("hw:(timer:-2 tagid:65535 ancid:3 seq:200 mask:0A0F acc:1 2 3 65535 5 6 pitch:1.50 "
                            "roll:-2.25 yaw:0.12 rawrange:0 10 20 30 40 50 60 70 80 90 100 110 120 130 140 150 "
                            "pos_loc:1 1.500000 2.250000 -3.000000) sw:(kalmanrange:0 -1 -2 -3 -4 -5 -6 -7 -8 -9 -10 "
                            "-11 -12 -13 -14 -15 pos_loc:0 0.100000 0.200000 0.300000) rssi:(1 2 3 4 5 6 7 8 "
                            "9.500000 -10.250000)\r\n"));
}

// A record whose values print long (a diverged solution) still gives one line with its line end,
// within the log client's limit.
void TestTwrDisplay::positionLogKeepsLineEnd() {
    hd_twrpara_t hd;
    hd.sw.pos_loc = {1e300, -1e300, 1e300};
    const QByteArray message = twrPositionLogMessage(hd);
    QCOMPARE(message.size(), TWR_POSITION_LOG_MAX);
    QVERIFY(message.endsWith("\r\n"));
    QCOMPARE(message.count('\n'), 1);
    QVERIFY(message.startsWith("hw:(timer:0 tagid:0"));
}

UWB_TEST_MAIN(TestTwrDisplay)
#include "tst_twrdisplay.moc"
