// The map items and table rows of the view kit, on a real scene and a real table.
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <limits>

#include "ViewItems.h"
#include "CircleLayer.h"
#include "TrackLayer.h"
#include "testsupport.h"

using namespace viewitems;

namespace {

// Absolute tolerance, so 1e-9 is used for map coordinates of a few units and looser bounds are
// passed in where colour rounding is involved.
bool near(double a, double b, double eps = 1e-9) { return qAbs(a - b) <= eps; }
bool near(const QPointF& a, const QPointF& b) { return near(a.x(), b.x()) && near(a.y(), b.y()); }

// The scene's items apart from the layers that draw tracks and circles.
int mapItems(const QGraphicsScene* scene) {
    // Counts only what the tested helpers add, because items for which isLayerItem is true are
    // left out; an empty scene gives 0.
    int n = 0;
    for (QGraphicsItem* item : scene->items())
        if (!isLayerItem(item))
            ++n;
    return n;
}

// The ring's line items that are drawn visibly, by index.
QList<int> shownLines(const histTrack_t& track) {
    // Lists the indices whose item isShown reports as shown, so an invisible segment is missing
    // from the list, not present with a flag.
    QList<int> out;
    for (int i = 0; i < track.line.size(); ++i)
        if (isShown(track.line[i]))
            out << i;
    return out;
}

} // namespace

// Each _data slot fills the rows for the slot of the same name, and QtTest runs that slot once per
// row with init and cleanup around each run.
class TestViewItems : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void labelIsUprightSmallText_data();
    void labelIsUprightSmallText();
    void anchorItems_data();
    void anchorItems();
    void anchorItemsFollowMovesAndSwitches();
    void tagHueSequence();
    void tagPlacement_data();
    void tagPlacement();
    void trackRingSize_data();
    void trackRingSize();
    void trackRingIndex_data();
    void trackRingIndex();
    void trackSegmentsJoinAndOverwrite();
    void hideAndClearKeepTheRingPosition();
    void rangeCircle_data();
    void rangeCircle();
    void rangeCircleFollowsItsRange();
    void rangeCircleAtRefusesMissingSlots_data();
    void rangeCircleAtRefusesMissingSlots();
    void rowCellsAndFlags();
    void rowPutOrderIsTheSignalOrder();
    void rowInsertPositions_data();
    void rowInsertPositions();
    void cellTextOnlyForExistingCells_data();
    void cellTextOnlyForExistingCells();
    void columnsHeadersAndWidths();

private:
    // A fresh scene per run; deleting it in cleanup also deletes every item the helpers put on it,
    // so no test deletes its own map items.
    QGraphicsScene* m_scene = nullptr;
};

void TestViewItems::init() { m_scene = new QGraphicsScene; }

void TestViewItems::cleanup() {
    delete m_scene;
    m_scene = nullptr;
}

void TestViewItems::labelIsUprightSmallText_data() {
    QTest::addColumn<bool>("shown");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden") << false;
}

void TestViewItems::labelIsUprightSmallText() {
    QFETCH(bool, shown);
    QGraphicsSimpleTextItem* label = makeLabel(m_scene, QStringLiteral("标签7"), shown);
    QCOMPARE(label->scene(), m_scene);
    QCOMPARE(label->text(), QStringLiteral("标签7"));
    QCOMPARE(label->zValue(), 5.0);
    // Hiding works by opacity 0, not by removing the item, so a hidden label still sits on the
    // scene.
    QCOMPARE(label->opacity(), shown ? 1.0 : 0.0);
    QCOMPARE(label->pos(), QPointF(0, 0));
    // One font pixel is 0.04 m, and the text's downward y runs down the y-up map.
    const QPointF p = label->transform().map(QPointF(10, 20));
    // The transform is a scale of 0.04 with y negated, so (10, 20) text pixels become (0.4, -0.8)
    // on the map.
    QVERIFY(near(p, QPointF(0.4, -0.8)));
    // The text hangs below and right of its position.
    const QRectF onMap = label->mapRectToScene(label->boundingRect());
    // The small tolerances allow for rounding in the mapped rectangle's edges.
    QVERIFY(onMap.left() >= -1e-9);
    QVERIFY(onMap.bottom() <= 1e-9);
    QVERIFY(onMap.width() > 0);
}

void TestViewItems::anchorItems_data() {
    QTest::addColumn<bool>("iconShown");
    QTest::addColumn<bool>("nameShown");
    QTest::newRow("both") << true << true;
    QTest::newRow("icon only") << true << false;
    QTest::newRow("name only") << false << true;
    QTest::newRow("neither") << false << false;
}

void TestViewItems::anchorItems() {
    QFETCH(bool, iconShown);
    QFETCH(bool, nameShown);
    twr_Anch_t anch;
    anch.anchName = QStringLiteral("基站3");
    anch.x = 2.0;
    anch.y = 3.0;
    makeAnchorItems(m_scene, &anch, iconShown, nameShown);
    // All three out-pointers must be set on the anchor struct; the later show and place calls rely
    // on them.
    QVERIFY(anch.ancLabel && anch.ellipse && anch.ancPixmap);
    // Exactly the label, the ellipse and the pixmap: no other item is added for an anchor.
    QCOMPARE(m_scene->items().size(), 3);

    QCOMPARE(anch.ancLabel->text(), QStringLiteral("基站3"));
    // The label sits 0.75 left of and 0.5 below the anchor: (2, 3) gives (1.25, 2.5).
    QVERIFY(near(anch.ancLabel->pos(), QPointF(1.25, 2.5)));
    QCOMPARE(anch.ancLabel->opacity(), nameShown ? 1.0 : 0.0);

    QVERIFY(near(anch.ellipse->pos(), QPointF(2.0, 3.0)));
    // A 0.5 m disc centred on the item's position, so moving the item is enough to move it.
    QCOMPARE(anch.ellipse->rect(), QRectF(-0.25, -0.25, 0.5, 0.5));
    QCOMPARE(anch.ellipse->pen().color(), QColor(Qt::red));
    // A cosmetic pen keeps the outline's screen width fixed whatever the zoom.
    QVERIFY(anch.ellipse->pen().isCosmetic());
    QCOMPARE(anch.ellipse->brush().color(), QColor(Qt::red));
    QCOMPARE(anch.ellipse->brush().style(), Qt::SolidPattern);
    QCOMPARE(anch.ellipse->zValue(), 5.0);
    QCOMPARE(anch.ellipse->opacity(), iconShown ? 1.0 : 0.0);

    // The pixmap is offset by +0.7 in both x and y: (2, 3) gives (2.7, 3.7).
    QVERIFY(near(anch.ancPixmap->pos(), QPointF(2.7, 3.7)));
    QCOMPARE(anch.ancPixmap->pixmap().size(), QSize(221, 200));
    // At 0.006 the 221 by 200 image covers about 1.33 by 1.2 map units, and the 180 degree turn
    // lays it out in the negative x and y directions from its position.
    QCOMPARE(anch.ancPixmap->scale(), 0.006);
    QCOMPARE(anch.ancPixmap->rotation(), 180.0);
    // Below the ellipse and label at 5, so the icon is drawn underneath them.
    QCOMPARE(anch.ancPixmap->zValue(), 0.0);
    QCOMPARE(anch.ancPixmap->opacity(), iconShown ? 1.0 : 0.0);
}

void TestViewItems::anchorItemsFollowMovesAndSwitches() {
    twr_Anch_t anch;
    anch.x = 1.0;
    makeAnchorItems(m_scene, &anch, true, true);
    anch.x = -4.5;
    anch.y = 10.0;
    placeAnchorItems(&anch);
    // placeAnchorItems reads x and y from the struct at call time; the offsets match
    // makeAnchorItems: -4.5 gives -5.25 for the label and -3.8 for the pixmap.
    QVERIFY(near(anch.ellipse->pos(), QPointF(-4.5, 10.0)));
    QVERIFY(near(anch.ancLabel->pos(), QPointF(-5.25, 9.5)));
    QVERIFY(near(anch.ancPixmap->pos(), QPointF(-3.8, 10.7)));

    // The first flag drives both the ellipse and the pixmap, the second only the label.
    showAnchorItems(&anch, false, true);
    QVERIFY(!isShown(anch.ellipse) && !isShown(anch.ancPixmap) && isShown(anch.ancLabel));
    showAnchorItems(&anch, true, false);
    QVERIFY(isShown(anch.ellipse) && isShown(anch.ancPixmap) && !isShown(anch.ancLabel));
    // Hidden items stay on the scene.
    QCOMPARE(m_scene->items().size(), 3);

    // An anchor without items (not yet in the table) is left alone.
    twr_Anch_t bare;
    placeAnchorItems(&bare);
    showAnchorItems(&bare, true, true);
    // A null anchor pointer is also accepted without effect.
    placeAnchorItems(nullptr);
    showAnchorItems(nullptr, true, true);
}

void TestViewItems::tagHueSequence() {
    TagHue hue;
    // The expected hues step by 0.568034 each call, wrapped into [0, 1): 0.668034 + 0.568034 - 1 =
    // 0.236068.
    const double expected[] = {0.668034, 0.236068, 0.804102, 0.372136};
    for (double h : expected) {
        const QColor c = hue.next();
        // On failure the message prints the hue to nine places, so a new sequence can be read
        // straight off the log.
        QVERIFY2(near(hue.hue(), h, 1e-9), qPrintable(QString::number(hue.hue(), 'f', 9)));
        // QColor keeps its components with limited precision, so the colour is only checked to
        // 1e-4, while hue() is checked to 1e-9.
        QVERIFY(near(c.hsvHueF(), h, 1e-4));
        QVERIFY(near(c.hsvSaturationF(), 0.55, 1e-4));
        QVERIFY(near(c.valueF(), 0.98, 1e-4));
        QCOMPARE(c.alphaF(), 1.0);
    }
    // Each colour keeper has its own sequence.
    TagHue other;
    other.next();
    // A second keeper starts again at the first value, so the sequence lives in each instance, not
    // in shared state.
    QVERIFY(near(other.hue(), 0.668034));
}

void TestViewItems::tagPlacement_data() {
    QTest::addColumn<bool>("nameShown");
    QTest::newRow("name shown") << true;
    QTest::newRow("name hidden") << false;
}

void TestViewItems::tagPlacement() {
    QFETCH(bool, nameShown);
    // The dot is made hidden here; the placement below must show it.
    QGraphicsEllipseItem* dot = makeDot(m_scene, Qt::green, false);
    QGraphicsSimpleTextItem* label = makeLabel(m_scene, QStringLiteral("000000000000001A"), false);
    QCOMPARE(dot->pen().color(), QColor(Qt::green));
    QCOMPARE(dot->brush().color(), QColor(Qt::green));

    // The last argument only governs the label; the dot is shown regardless.
    placeTag(dot, label, QPointF(3.0, -2.0), nameShown);
    QVERIFY(near(dot->pos(), QPointF(3.0, -2.0)));
    QCOMPARE(dot->opacity(), 1.0);
    // The same -0.75, -0.5 label offset as for anchors: (3, -2) gives (2.25, -2.5).
    QVERIFY(near(label->pos(), QPointF(2.25, -2.5)));
    QCOMPARE(label->opacity(), nameShown ? 1.0 : 0.0);

    // Missing items are skipped one by one.
    placeTag(nullptr, label, QPointF(1, 1), true);
    // With no dot the label is still placed: (1, 1) gives (0.25, 0.5).
    QVERIFY(near(label->pos(), QPointF(0.25, 0.5)));
    placeTag(dot, nullptr, QPointF(5, 5), true);
    QVERIFY(near(dot->pos(), QPointF(5, 5)));
}

void TestViewItems::trackRingSize_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("lines");
    QTest::newRow("ten") << 10 << 10;
    QTest::newRow("none") << 0 << 0;
    // A negative count makes an empty ring instead of failing.
    QTest::newRow("negative (hand-edited file)") << -3 << 0;
    QTest::newRow("the field's maximum") << 1000 << 1000;
    // A huge count is capped at MaxTrackLines, so a bad file cannot make the scene allocate
    // billions of items.
    QTest::newRow("far above it (hand-edited file)") << std::numeric_limits<int>::max() << MaxTrackLines;
}

void TestViewItems::trackRingSize() {
    QFETCH(int, count);
    QFETCH(int, lines);
    histTrack_t track;
    // Set to a stale 7 so the check below proves makeTrackRing resets the write index to 0.
    track.line_idx = 7;
    // The first colour TagHue hands out, as a tag's ring would get it.
    const QColor colour = QColor::fromHsvF(0.668034, 0.55, 0.98);
    makeTrackRing(m_scene, track, count, colour);
    QCOMPARE(track.line.size(), lines);
    QCOMPARE(track.line_idx, 0);
    QCOMPARE(mapItems(m_scene), lines);
    for (QGraphicsLineItem* line : qAsConst(track.line)) {
        QVERIFY(line && line->scene() == m_scene);
        QCOMPARE(line->opacity(), 0.0);
        QCOMPARE(line->zValue(), 5.0);
        // Width 0.08 in map units with a non-cosmetic pen, so the line thickens as the map is
        // zoomed in.
        QCOMPARE(line->pen().widthF(), 0.08);
        QCOMPARE(line->pen().capStyle(), Qt::RoundCap);
        QCOMPARE(line->pen().joinStyle(), Qt::RoundJoin);
        QCOMPARE(line->pen().style(), Qt::SolidLine);
        QCOMPARE(line->pen().color(), colour);
    }
}

void TestViewItems::trackRingIndex_data() {
    QTest::addColumn<int>("ringSize");
    QTest::addColumn<int>("trackNum");
    QTest::addColumn<QList<int>>("indexAfterEachMove");
    QTest::addColumn<bool>("draws");

    // The index is the slot to write next; it wraps at the smaller of the ring size and the count.
    // Ring 3, count 3: writes slots 0, 1, 2, 0, so the index after each move is 1, 2, 0, 1.
    QTest::newRow("count 3, four moves") << 3 << 3 << QList<int>{1, 2, 0, 1} << true;
    QTest::newRow("count lowered below the ring") << 10 << 4 << QList<int>{1, 2, 3, 0, 1} << true;
    QTest::newRow("count raised above the ring") << 3 << 10 << QList<int>{1, 2, 0, 1, 2} << true;
    // With a count of 0 or less the index stays at 0, so every point rewrites slot 0, yet a
    // segment is still drawn.
    QTest::newRow("count 0 with a ring") << 3 << 0 << QList<int>{0, 0} << true;
    QTest::newRow("count negative with a ring") << 3 << -5 << QList<int>{0, 0} << true;
    // With no lines there is nothing to draw: advanceTrack returns false and the index stays 0.
    QTest::newRow("no ring") << 0 << 10 << QList<int>{0, 0} << false;
}

void TestViewItems::trackRingIndex() {
    QFETCH(int, ringSize);
    QFETCH(int, trackNum);
    QFETCH(QList<int>, indexAfterEachMove);
    QFETCH(bool, draws);
    histTrack_t track;
    makeTrackRing(m_scene, track, ringSize, Qt::green);
    for (int i = 0; i < indexAfterEachMove.size(); ++i) {
        // x and y of move i are i and 2i; the last argument asks for visible segments.
        QCOMPARE(advanceTrack(track, i, 2 * i, 0.5, trackNum, true), draws);
        QCOMPARE(track.line_idx, indexAfterEachMove.at(i));
        // The index never leaves [0, size) while the ring has lines, and stays 0 when it is empty.
        QVERIFY(track.line_idx >= 0 && (track.line.isEmpty() || track.line_idx < track.line.size()));
    }
    // The previous point is only remembered once a segment was drawn, so the no-ring case leaves
    // it invalid.
    QCOMPARE(track.pre_coord.valid, draws);
}

void TestViewItems::trackSegmentsJoinAndOverwrite() {
    histTrack_t track;
    makeTrackRing(m_scene, track, 3, Qt::green);

    // The first point draws a segment of zero length at the point.
    QVERIFY(advanceTrack(track, 1.0, 1.0, 0.3, 3, true));
    // Slot 0 holds the zero-length segment of the first point.
    QCOMPARE(track.line[0]->line(), QLineF(1, 1, 1, 1));
    QVERIFY(track.pre_coord.valid);
    // z is kept with the previous point even though only x and y are drawn.
    QCOMPARE(track.pre_coord.z, 0.3);

    QVERIFY(advanceTrack(track, 2.0, 1.0, 0.0, 3, true));
    QCOMPARE(track.line[1]->line(), QLineF(1, 1, 2, 1));
    // Tracks switched off: the ring still advances, the segment is drawn invisible.
    QVERIFY(advanceTrack(track, 2.0, 3.0, 0.0, 3, false));
    QCOMPARE(track.line[2]->line(), QLineF(2, 1, 2, 3));
    QCOMPARE(track.line[2]->opacity(), 0.0);
    // The fourth point overwrites the oldest segment.
    QVERIFY(advanceTrack(track, 5.0, 3.0, 0.0, 3, true));
    // Four moves on a ring of 3 wrap back to slot 0; the new segment starts at the third point (2,
    // 3).
    QCOMPARE(track.line[0]->line(), QLineF(2, 3, 5, 3));
    // Slot 2 was drawn invisible and stays so, so only 0 and 1 show.
    QCOMPARE(shownLines(track), (QList<int>{0, 1}));

    // A ring slot without a line changes nothing.
    delete track.line[1];
    // Deleting the item removes it from the scene; the slot is nulled so advanceTrack sees a hole.
    track.line[1] = nullptr;
    const histTrack_t::pre_coord_t before = track.pre_coord;
    QVERIFY(!advanceTrack(track, 9.0, 9.0, 9.0, 3, true));
    // After four moves the index is 1, the nulled slot; the call neither advances nor records the
    // point.
    QCOMPARE(track.line_idx, 1);
    QCOMPARE(track.pre_coord.x, before.x);
    QCOMPARE(track.pre_coord.y, before.y);
}

void TestViewItems::hideAndClearKeepTheRingPosition() {
    histTrack_t track;
    makeTrackRing(m_scene, track, 6, Qt::green);
    for (int i = 0; i < 6; ++i)
        advanceTrack(track, i, 0, 0, 6, true);
    QCOMPARE(shownLines(track).size(), 6);

    // The count was lowered to 4: lines at 4 and above keep their state.
    hideTrack(track, 4);
    QCOMPARE(shownLines(track), (QList<int>{4, 5}));
    // A negative count hides nothing.
    hideTrack(track, -1);
    QCOMPARE(shownLines(track), (QList<int>{4, 5}));
    hideTrack(track, 100); // never past the ring's end
    // 100 is clamped to the ring's 6 lines, so all are hidden and nothing outside the list is
    // touched.
    QVERIFY(shownLines(track).isEmpty());

    // Clearing a tag without a dot (no position yet) changes nothing.
    for (int i = 0; i < 6; ++i)
        advanceTrack(track, i, 1, 0, 6, true);
    // The return value tells whether anything was cleared; with no dot neither the track nor the
    // lines change.
    QVERIFY(!clearTag(nullptr, nullptr, track, 6));
    QCOMPARE(shownLines(track).size(), 6);

    QGraphicsEllipseItem* dot = makeDot(m_scene, Qt::blue, true);
    QGraphicsSimpleTextItem* label = makeLabel(m_scene, QStringLiteral("标签1"), true);
    // Twelve moves on a ring of 6 leave the index at 0; it is kept to check that clearTag leaves
    // it alone.
    const int idx = track.line_idx;
    QVERIFY(clearTag(dot, label, track, 6));
    QVERIFY(!isShown(dot) && !isShown(label));
    QVERIFY(shownLines(track).isEmpty());
    QCOMPARE(track.line_idx, idx);
    // The previous point survives the clear, which is why the next segment starts at (5, 1).
    QVERIFY(track.pre_coord.valid);

    // The first segment after a clear joins the last point before it to the new one.
    QVERIFY(advanceTrack(track, 8.0, 8.0, 0, 6, true));
    // The last point before the clear was (5, 1), the sixth of the second round of points.
    QCOMPARE(track.line[idx]->line(), QLineF(5, 1, 8, 8));
    QCOMPARE(shownLines(track), QList<int>{idx});
}

void TestViewItems::rangeCircle_data() {
    QTest::addColumn<double>("radius");
    QTest::addColumn<bool>("shown");
    QTest::newRow("2.5 m, shown") << 2.5 << true;
    QTest::newRow("2.5 m, hidden") << 2.5 << false;
    // A zero radius gives an empty rectangle at the position, not an error.
    QTest::newRow("zero range") << 0.0 << true;
}

void TestViewItems::rangeCircle() {
    QFETCH(double, radius);
    QFETCH(bool, shown);
    QGraphicsEllipseItem* circle = makeRangeCircle(m_scene, radius, QPointF(1.0, -2.0), shown);
    QCOMPARE(circle->scene(), m_scene);
    // The rectangle is centred on the item's own origin, so the circle is moved by its position
    // alone.
    QCOMPARE(circle->rect(), QRectF(-radius, -radius, 2 * radius, 2 * radius));
    QVERIFY(near(circle->pos(), QPointF(1.0, -2.0)));
    QCOMPARE(circle->pen().color(), QColor(Qt::darkGreen));
    QVERIFY(circle->pen().isCosmetic());
    // Outline only, so circles drawn over each other stay visible.
    QCOMPARE(circle->brush().style(), Qt::NoBrush);
    QCOMPARE(circle->zValue(), 5.0);
    QCOMPARE(circle->opacity(), shown ? 1.0 : 0.0);
}

// The first report makes the circle; later ones move, resize and show or hide the same one.
void TestViewItems::rangeCircleFollowsItsRange() {
    // The slot is taken by reference; the first call fills it so later calls find the same circle.
    QGraphicsEllipseItem* slot = nullptr;
    QGraphicsEllipseItem* first = updateRangeCircle(m_scene, slot, 1.0, QPointF(0, 0), true);
    QCOMPARE(slot, first);
    QCOMPARE(mapItems(m_scene), 1);

    QGraphicsEllipseItem* again = updateRangeCircle(m_scene, slot, 3.0, QPointF(2, -1), false);
    QCOMPARE(again, first);
    QCOMPARE(slot, first);
    // A second report does not add an item; the count stays 1.
    QCOMPARE(mapItems(m_scene), 1);
    QCOMPARE(first->rect(), QRectF(-3, -3, 6, 6));
    QCOMPARE(first->pos(), QPointF(2, -1));
    QCOMPARE(first->opacity(), 0.0);

    updateRangeCircle(m_scene, slot, 0.5, QPointF(2, -1), true);
    QCOMPARE(first->rect(), QRectF(-0.5, -0.5, 1, 1));
    QCOMPARE(first->opacity(), 1.0);
}

void TestViewItems::rangeCircleAtRefusesMissingSlots_data() {
    QTest::addColumn<qint64>("index");
    QTest::addColumn<bool>("made");
    QTest::newRow("held, empty") << qint64(1) << true;
    QTest::newRow("held, with a circle") << qint64(0) << true;
    QTest::newRow("one past the end") << qint64(2) << false;
    QTest::newRow("negative") << qint64(-1) << false;
    // Cut to int this index would be 0, a held slot, so the refusal shows the full 64-bit value is
    // checked.
    QTest::newRow("2^32 (0 when cut to int)") << (qint64(1) << 32) << false;
}

void TestViewItems::rangeCircleAtRefusesMissingSlots() {
    QFETCH(qint64, index);
    QFETCH(bool, made);
    // An anchor's circle list with circles for two tag rows, the second not drawn yet.
    QList<QGraphicsEllipseItem*> circles{makeRangeCircle(m_scene, 1.0, QPointF(), true), nullptr};
    const QList<QGraphicsEllipseItem*> before = circles;

    QGraphicsEllipseItem* circle = updateRangeCircleAt(m_scene, circles, index, 2.0, QPointF(4, 4), true);
    QCOMPARE(circle != nullptr, made);
    QCOMPARE(circles.size(), 2);
    if (made) {
        // The new or reused circle is stored back into its slot.
        QCOMPARE(circles.at(int(index)), circle);
        QCOMPARE(circle->rect(), QRectF(-2, -2, 4, 4));
        QCOMPARE(circle->pos(), QPointF(4, 4));
        // Index 0 reuses its circle (one item); index 1 makes a new one (two items).
        QCOMPARE(mapItems(m_scene), index == 0 ? 1 : 2);
    } else {
        // A refused index leaves the list as it was: no growth, no slot changed.
        QCOMPARE(circles, before);
        QCOMPARE(mapItems(m_scene), 1);
    }
}

void TestViewItems::rowCellsAndFlags() {
    QTableWidget table(0, 5);
    const QVector<Cell> cells = {{QStringLiteral("标签5"), false, Cell::Checked},
                                 {QString(), false, Cell::NoCheck},
                                 {QStringLiteral("-"), false, Cell::NoCheck},
                                 {QStringLiteral("自定义标签名称"), true, Cell::NoCheck},
                                 {QString(), false, Cell::Unchecked}};
    // appendRow returns the index of the new row, 0 for the first.
    QCOMPARE(appendRow(&table, cells), 0);
    QCOMPARE(table.rowCount(), 1);
    for (int c = 0; c < 5; ++c) {
        QTableWidgetItem* item = table.item(0, c);
        QVERIFY(item);
        QCOMPARE(item->text(), cells[c].text);
        // Only horizontal centring is set, no vertical flag.
        QCOMPARE(item->textAlignment(), int(Qt::AlignHCenter));
        const bool editable = cells[c].editable;
        QCOMPARE(bool(item->flags() & Qt::ItemIsEditable), editable);
        // Selectable follows editable, so read-only cells cannot be selected either.
        QCOMPARE(bool(item->flags() & Qt::ItemIsSelectable), editable);
        QVERIFY(item->flags() & Qt::ItemIsEnabled);
        // Check boxes stay usable in read-only cells.
        QVERIFY(item->flags() & Qt::ItemIsUserCheckable);
    }
    QCOMPARE(table.item(0, 0)->checkState(), Qt::Checked);
    QCOMPARE(table.item(0, 4)->checkState(), Qt::Unchecked);
    // A NoCheck cell stores no check state at all, so no box is drawn for it.
    QVERIFY(!table.item(0, 1)->data(Qt::CheckStateRole).isValid());

    QTableWidgetItem* ro = makeReadOnlyCell(QStringLiteral("x"));
    // Both flags are cleared, matching a Cell with editable false.
    QVERIFY(!(ro->flags() & (Qt::ItemIsEditable | Qt::ItemIsSelectable)));
    delete ro;
    QTableWidgetItem* check = makeCheckCell(QStringLiteral("基站0"), false);
    QCOMPARE(check->checkState(), Qt::Unchecked);
    // A check cell is not editable either.
    QVERIFY(!(check->flags() & Qt::ItemIsEditable));
    delete check;
}

void TestViewItems::rowPutOrderIsTheSignalOrder() {
    QTableWidget table(0, 6);
    // cellChanged fires once per put, so the spy records the order in which cells were filled.
    QSignalSpy changed(&table, &QTableWidget::cellChanged);
    const QVector<Cell> cells(6, Cell{QStringLiteral("-")});
    // Like a tag row whose distance columns go in last; column 9 and column 1 twice are
    // more than the table and the row take.
    const QVector<int> order{0, 1, 4, 5, 2, 3, 9, 1};
    QCOMPARE(appendRow(&table, cells, order), 0);
    QList<int> columns;
    for (const QList<QVariant>& args : qAsConst(changed)) {
        QCOMPARE(args.at(0).toInt(), 0);
        columns << args.at(1).toInt();
    }
    // Column 9 is outside the six columns and the second 1 is a repeat; neither gives a signal, so
    // six remain.
    QCOMPARE(columns, (QList<int>{0, 1, 4, 5, 2, 3}));

    // Columns that the order leaves out get no item; cells beyond the table are not made.
    QTableWidget narrow(0, 3);
    // Five cells with order {0, 2}: only those two columns are filled.
    appendRow(&narrow, QVector<Cell>(5, Cell{QStringLiteral("a")}), {0, 2});
    QVERIFY(narrow.item(0, 0) && narrow.item(0, 2));
    QVERIFY(!narrow.item(0, 1));
    appendRow(&narrow, QVector<Cell>(5, Cell{QStringLiteral("b")}));
    // Surplus cells do not widen the table.
    QCOMPARE(narrow.columnCount(), 3);
    QVERIFY(narrow.item(1, 0) && narrow.item(1, 1) && narrow.item(1, 2));
}

void TestViewItems::rowInsertPositions_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("expected");
    QTest::newRow("at its id, in the middle") << 1 << 1;
    QTest::newRow("at the end") << 3 << 3;
    // A row past the end is clamped to the row count, 3, so the row is appended.
    QTest::newRow("past the end") << 40 << 3;
    // A negative row is clamped to 0, inserting at the top.
    QTest::newRow("negative") << -2 << 0;
}

void TestViewItems::rowInsertPositions() {
    QFETCH(int, row);
    QFETCH(int, expected);
    QTableWidget table(0, 1);
    for (const char* name : {"a", "b", "c"})
        appendRow(&table, {Cell{QString::fromLatin1(name)}});
    QCOMPARE(insertRow(&table, row, {Cell{QStringLiteral("new")}}), expected);
    QCOMPARE(table.rowCount(), 4);
    QCOMPARE(table.item(expected, 0)->text(), QStringLiteral("new"));
    // A null table returns -1 from both calls.
    QCOMPARE(insertRow(nullptr, 0, {}), -1);
    QCOMPARE(appendRow(nullptr, {}), -1);
}

void TestViewItems::cellTextOnlyForExistingCells_data() {
    QTest::addColumn<qint64>("row");
    QTest::addColumn<qint64>("column");
    QTest::addColumn<bool>("set");
    QTest::newRow("existing") << qint64(1) << qint64(2) << true;
    QTest::newRow("row past the table") << qint64(2) << qint64(0) << false;
    QTest::newRow("negative row") << qint64(-1) << qint64(0) << false;
    QTest::newRow("row 2^32 (0 when cut to int)") << (qint64(1) << 32) << qint64(0) << false;
    QTest::newRow("column past the table") << qint64(0) << qint64(3) << false;
    QTest::newRow("cell without an item") << qint64(0) << qint64(1) << false;
}

void TestViewItems::cellTextOnlyForExistingCells() {
    QFETCH(qint64, row);
    QFETCH(qint64, column);
    QFETCH(bool, set);
    QTableWidget table(0, 3);
    // Row 0 gets items only in columns 0 and 2, so (0, 1) is an existing cell without an item.
    appendRow(&table, QVector<Cell>(3), {0, 2});
    appendRow(&table, QVector<Cell>(3));
    // row and column are qint64 so that values cut to int can be tried.
    QCOMPARE(setCellText(&table, row, column, QStringLiteral("2.50")), set);
    int written = 0;
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.columnCount(); ++c)
            if (table.item(r, c) && table.item(r, c)->text() == QStringLiteral("2.50"))
                ++written;
    // Exactly one cell carries the text after success, none after a refusal.
    QCOMPARE(written, set ? 1 : 0);
    QCOMPARE(table.rowCount(), 2);
    // setCellText must not create an item where none was.
    QVERIFY(!table.item(0, 1));
}

void TestViewItems::columnsHeadersAndWidths() {
    QTableWidget table(0, 4);
    setColumns(&table, {QStringLiteral("基站ID"), QStringLiteral("X轴\n(m)"), QStringLiteral("Y轴\n(m)"),
                        QStringLiteral("Z轴\n(m)")},
               {100, 60, 60, 60, 999});
    QCOMPARE(table.columnCount(), 4);
    QCOMPARE(table.horizontalHeaderItem(1)->text(), QStringLiteral("X轴\n(m)"));
    QCOMPARE(table.columnWidth(0), 100);
    // Column 3 takes the fourth width, 60.
    QCOMPARE(table.columnWidth(3), 60);
}

UWB_TEST_MAIN(TestViewItems)
#include "tst_viewitems.moc"
