// The 3D page's graph that both TWR views hold: its start-up look, anchor points, tag tracks of
// bounded length, clearing, the axes that every apply replaces, the dot size and theme that act
// at once, and what it renders. Needs OpenGL (Xvfb with GLX; the offscreen platform crashes it).
#include <QtTest>

#include <QPointer>
#include <QStackedWidget>

#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/QScatterDataProxy>

#include <memory>

#include "TwrConfigFiles.h"
#include "TwrScatter3D.h"
#include "testsupport.h"

using namespace QtDataVisualization;

namespace {

// A graph set up as a view's page does it, over four anchors of which 0, 2 and 3 are shown.
struct Page {
    explicit Page(const scatter3D_t& stored = scatter3D_t()) : settings(stored) {
        makeDefaultTwrAnchors(anchors, TwrLayout::Module);
        setAnchor(0, true, 1, 2, 3);
        setAnchor(1, false, 4, 4, 4);
        setAnchor(2, true, -1, 0.5, 0);
        setAnchor(3, true, 0, 0, 2.5);
        graph.scatter3DSetUp(&stack, settings);
        graph.scatter3DUpdate(3, settings, anchors);
    }
    ~Page() { qDeleteAll(anchors); }
    void setAnchor(int id, bool shown, double x, double y, double z) {
        twr_Anch_t* a = anchors.value(id);
        a->is_Show = shown;
        a->x = x;
        a->y = y;
        a->z = z;
    }
    QList<QVector3D> points(QScatter3DSeries* series) const {
        QList<QVector3D> out;
        const QScatterDataArray* array = series->dataProxy()->array();
        for (const QScatterDataItem& item : *array)
            out << item.position();
        return out;
    }

    scatter3D_t settings;
    QMap<int, twr_Anch_t*> anchors;
    QStackedWidget stack;
    TwrScatter3DFields graph;
};

vec3d_t at(double x, double y, double z) {
    vec3d_t v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

// How many pixels of a rendering show the tag points' blue.
int bluePixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 120 && c.red() < 90 && c.green() < 90)
                ++n;
        }
    return n;
}

} // namespace

class TestTwrScatter3D : public QObject {
    Q_OBJECT

private slots:
    void graphMadeWhenNeeded();
    void startsWithTheStoredLook();
    void anchorsStayRedWhateverTheTheme_data();
    void anchorsStayRedWhateverTheTheme();
    void anchorPoints_data();
    void anchorPoints();
    void tagTracksKeepTheirLength_data();
    void tagTracksKeepTheirLength();
    void tagPointsOnlyWhileEnabled();
    void clearingEmptiesTracksOnly();
    void axesApplyReplacesTheAxes();
    void dotSizeActsOnTheSeriesThere();
    void themeChoiceActsAtOnce();
    void rendersTheTagPoints();
};

// Fields that act at once find no graph before the page is set up and make none; the set-up or
// a tag's first point makes it.
void TestTwrScatter3D::graphMadeWhenNeeded() {
    scatter3D_t s;
    {
        QStackedWidget stack; // goes after the graph, as a view's page does
        TwrScatter3DFields fields;
        fields.scatter3DThemeText(QStringLiteral("白色主题"), true);
        fields.scatter3DHorAngle(30);
        fields.scatter3DVerAngle(30);
        fields.scatter3DZoom(200);
        fields.scatter3DBackground(true);
        fields.scatter3DDotSize(0.3f);
        fields.scatter3DClearTracks();
        QVERIFY(fields.m_graph3D.isNull());
        QCOMPARE(fields.m_seriesAnc.itemSize(), 0.3f);
        fields.scatter3DSetUp(&stack, s);
        QVERIFY(!fields.m_graph3D.isNull());
        QVERIFY(fields.m_graph3D->seriesList().contains(&fields.m_seriesAnc));
    }
    TwrScatter3DFields fields;
    s.enable = true;
    fields.scatter3DTagPoint(1, at(1, 2, 3), s);
    QVERIFY(!fields.m_graph3D.isNull());
    QCOMPARE(fields.m_graph3D->seriesList().size(), 1);
}

// The stored defaults: dark theme, camera (5, 0), zoom 120, no background, titled axes of 0 to
// 5 m, the shown anchors as red points.
void TestTwrScatter3D::startsWithTheStoredLook() {
    Page p;
    Q3DScatter& g = *p.graph.m_graph3D;
    QCOMPARE(g.activeTheme()->type(), Q3DTheme::ThemeStoneMoss);
    QCOMPARE(g.activeTheme()->isBackgroundEnabled(), false);
    Q3DCamera* camera = g.scene()->activeCamera();
    QCOMPARE(camera->xRotation(), 5.0f);
    QCOMPARE(camera->yRotation(), 0.0f);
    QCOMPARE(camera->zoomLevel(), 120.0f);
    const QList<QValue3DAxis*> axes{g.axisX(), g.axisY(), g.axisZ()};
    const QStringList titles{QStringLiteral("X Axis"), QStringLiteral("Z Axis"), QStringLiteral("Y Axis")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(axes[i]->title(), titles[i]);
        QVERIFY(axes[i]->isTitleVisible());
        QCOMPARE(axes[i]->min(), 0.0f);
        QCOMPARE(axes[i]->max(), 5.0f);
    }
    QVERIFY(g.seriesList().contains(&p.graph.m_seriesAnc));
    QCOMPARE(p.graph.m_seriesAnc.baseColor(), QColor(Qt::red));
    QVERIFY(p.graph.m_seriesAnc.isMeshSmooth());
    QCOMPARE(p.graph.m_seriesAnc.itemSize(), 0.1f);
    QCOMPARE(p.stack.currentWidget()->metaObject()->className(), "QWindowContainer");
}

void TestTwrScatter3D::anchorsStayRedWhateverTheTheme_data() {
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("newTheme");
    QTest::newRow("light") << 0 << 1;
    QTest::newRow("dark") << 1 << 0;
}

// A theme gives every series its own colours; the anchors are red in every theme, at the start
// and after the look is applied with another theme.
void TestTwrScatter3D::anchorsStayRedWhateverTheTheme() {
    QFETCH(int, theme);
    QFETCH(int, newTheme);
    scatter3D_t stored;
    stored.theme = theme;
    Page p(stored);
    QCOMPARE(p.graph.m_graph3D->activeTheme()->type(), twr3DThemeOf(theme));
    QCOMPARE(p.graph.m_seriesAnc.baseColor(), QColor(Qt::red));
    p.settings.theme = newTheme;
    p.graph.scatter3DUpdate(2, p.settings, p.anchors);
    QCOMPARE(p.graph.m_graph3D->activeTheme()->type(), twr3DThemeOf(newTheme));
    QCOMPARE(p.graph.m_seriesAnc.baseColor(), QColor(Qt::red));
}

void TestTwrScatter3D::anchorPoints_data() {
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("noneShown");
    QTest::addColumn<QList<QVector3D>>("expected");
    // Map (x, y, z) drawn at graph (x, z, y), in ascending anchor id; anchor 1 is not shown.
    QTest::newRow("shown anchors") << true << false
                                   << QList<QVector3D>{{1, 3, 2}, {-1, 0, 0.5f}, {0, 2.5f, 0}};
    QTest::newRow("anchor points off") << false << false << QList<QVector3D>{};
    QTest::newRow("no anchor shown") << true << true << QList<QVector3D>{};
}

void TestTwrScatter3D::anchorPoints() {
    QFETCH(bool, show);
    QFETCH(bool, noneShown);
    QFETCH(QList<QVector3D>, expected);
    Page p;
    if (noneShown)
        for (twr_Anch_t* a : p.anchors)
            a->is_Show = false;
    p.graph.scatter3DAnchors(show, p.anchors);
    QCOMPARE(p.points(&p.graph.m_seriesAnc), expected);
    // Rebuilt, not added to.
    p.graph.scatter3DAnchors(show, p.anchors);
    QCOMPARE(p.points(&p.graph.m_seriesAnc), expected);
}

void TestTwrScatter3D::tagTracksKeepTheirLength_data() {
    QTest::addColumn<int>("trackNum");
    QTest::addColumn<int>("positions");
    QTest::addColumn<int>("kept");
    QTest::newRow("fewer than the count") << 100 << 7 << 7;
    QTest::newRow("count 10: at most 11") << 10 << 30 << 11;
    QTest::newRow("count 1") << 1 << 5 << 2;
    QTest::newRow("count 0 acts as 1") << 0 << 5 << 2;
    QTest::newRow("a negative count acts as 1") << -50 << 5 << 2;
}

// The oldest points go first; each point is the map position (x, y, z) drawn at (x, z, y).
void TestTwrScatter3D::tagTracksKeepTheirLength() {
    QFETCH(int, trackNum);
    QFETCH(int, positions);
    QFETCH(int, kept);
    Page p;
    p.settings.enable = true;
    p.settings.track_num = trackNum;
    for (int i = 0; i < positions; ++i)
        p.graph.scatter3DTagPoint(7, at(i, 2, 0.5), p.settings);
    QCOMPARE(p.graph.m_serialTagList.keys(), QList<int>{7});
    QScatter3DSeries* series = p.graph.m_serialTagList.value(7);
    const QList<QVector3D> points = p.points(series);
    QCOMPARE(points.size(), kept);
    for (int i = 0; i < kept; ++i)
        QCOMPARE(points[i], QVector3D(float(positions - kept + i), 0.5f, 2.0f));
    QVERIFY(p.graph.m_graph3D->seriesList().contains(series));
    QCOMPARE(series->baseColor(), QColor(Qt::blue));
    QVERIFY(series->isMeshSmooth());
}

// 3D off: no series is made and nothing is added; switching it off keeps what is shown.
void TestTwrScatter3D::tagPointsOnlyWhileEnabled() {
    Page p;
    p.graph.scatter3DTagPoint(3, at(1, 1, 1), p.settings);
    QVERIFY(p.graph.m_serialTagList.isEmpty());
    p.settings.enable = true;
    p.graph.scatter3DTagPoint(3, at(1, 1, 1), p.settings);
    p.graph.scatter3DTagPoint(4, at(2, 2, 2), p.settings);
    p.settings.enable = false;
    p.graph.scatter3DTagPoint(3, at(5, 5, 5), p.settings);
    QCOMPARE(p.graph.m_serialTagList.size(), 2);
    QCOMPARE(p.points(p.graph.m_serialTagList.value(3)), QList<QVector3D>{QVector3D(1, 1, 1)});
}

void TestTwrScatter3D::clearingEmptiesTracksOnly() {
    Page p;
    p.settings.enable = true;
    for (int tag : {1, 9, 300})
        for (int i = 0; i < 4; ++i)
            p.graph.scatter3DTagPoint(tag, at(i, i, i), p.settings);
    const int anchors = p.graph.m_seriesAnc.dataProxy()->itemCount();
    QCOMPARE(anchors, 3);
    p.graph.scatter3DClearTracks();
    QCOMPARE(p.graph.m_serialTagList.size(), 3);
    for (QScatter3DSeries* series : p.graph.m_serialTagList) {
        QCOMPARE(series->dataProxy()->itemCount(), 0);
        QVERIFY(p.graph.m_graph3D->seriesList().contains(series));
    }
    QCOMPARE(p.graph.m_seriesAnc.dataProxy()->itemCount(), anchors);
    // New positions come in again.
    p.graph.scatter3DTagPoint(9, at(1, 2, 3), p.settings);
    QCOMPARE(p.points(p.graph.m_serialTagList.value(9)), QList<QVector3D>{QVector3D(1, 3, 2)});
}

// Every apply of the axes gives the graph three new axes; the ones they replace are released and
// deleted, so the graph holds three axes however often the user applies.
void TestTwrScatter3D::axesApplyReplacesTheAxes() {
    Page p;
    Q3DScatter& g = *p.graph.m_graph3D;
    QCOMPARE(g.axes().size(), 3);
    QList<QPointer<QValue3DAxis>> earlier{g.axisX(), g.axisY(), g.axisZ()};
    p.settings.x_min = -2;
    p.settings.x_max = 8;
    p.settings.y_min = 1;
    p.settings.y_max = 6;
    p.settings.z_min = 0;
    p.settings.z_max = 3;
    p.settings.show_axisName = false;
    for (int i = 0; i < 5; ++i)
        p.graph.scatter3DUpdate(1, p.settings, p.anchors);
    QCOMPARE(g.axes().size(), 3);
    for (const QPointer<QValue3DAxis>& old : earlier)
        QVERIFY(old.isNull());
    QCOMPARE(g.axisX()->min(), -2.0f);
    QCOMPARE(g.axisX()->max(), 8.0f);
    QCOMPARE(g.axisY()->title(), QStringLiteral("Z Axis"));
    QCOMPARE(g.axisY()->max(), 3.0f);
    QCOMPARE(g.axisZ()->min(), 1.0f);
    QCOMPARE(g.axisZ()->max(), 6.0f);
    QVERIFY(!g.axisZ()->isTitleVisible());
    // The look alone leaves the axes.
    QValue3DAxis* x = g.axisX();
    p.graph.scatter3DUpdate(2, p.settings, p.anchors);
    QCOMPARE(g.axisX(), x);
}

// Before any tag: the anchors alone; tags made later take the stored size, and then the live
// size reaches them too.
void TestTwrScatter3D::dotSizeActsOnTheSeriesThere() {
    Page p;
    p.graph.scatter3DDotSize(0.3f);
    QCOMPARE(p.graph.m_seriesAnc.itemSize(), 0.3f);
    p.settings.enable = true;
    p.settings.dotsize = 0.2;
    p.graph.scatter3DTagPoint(5, at(0, 0, 0), p.settings);
    QCOMPARE(p.graph.m_serialTagList.value(5)->itemSize(), 0.2f);
    p.graph.scatter3DDotSize(0.05f);
    QCOMPARE(p.graph.m_serialTagList.value(5)->itemSize(), 0.05f);
    QCOMPARE(p.graph.m_seriesAnc.itemSize(), 0.05f);
}

// The combo's text picks the theme; the background follows the stored switch, the anchors turn
// red again, the tag series keep the theme's colour.
void TestTwrScatter3D::themeChoiceActsAtOnce() {
    Page p;
    Q3DScatter& g = *p.graph.m_graph3D;
    p.graph.scatter3DThemeText(QStringLiteral("白色主题"), true);
    QCOMPARE(g.activeTheme()->type(), Q3DTheme::ThemeArmyBlue);
    QVERIFY(g.activeTheme()->isBackgroundEnabled());
    QCOMPARE(p.graph.m_seriesAnc.baseColor(), QColor(Qt::red));
    p.graph.scatter3DThemeText(QStringLiteral("White theme"), false);
    QCOMPARE(g.activeTheme()->type(), Q3DTheme::ThemeStoneMoss);
    QVERIFY(!g.activeTheme()->isBackgroundEnabled());
    QCOMPARE(p.graph.m_seriesAnc.baseColor(), QColor(Qt::red));
    QCOMPARE(twr3DThemeOf(0), Q3DTheme::ThemeArmyBlue);
    QCOMPARE(twr3DThemeOf(1), Q3DTheme::ThemeStoneMoss);
    QCOMPARE(twr3DThemeOf(7), Q3DTheme::ThemeStoneMoss);
}

// The tag points are drawn, in blue, where they are; after clearing nothing of them is left.
void TestTwrScatter3D::rendersTheTagPoints() {
    Page p;
    p.stack.resize(640, 480);
    p.stack.show();
    QVERIFY(testsupport::waitExposed(&p.stack));
    Q3DScatter& g = *p.graph.m_graph3D;
    const QImage empty = g.renderToImage(0, QSize(400, 300));
    QVERIFY(!empty.isNull());
    QCOMPARE(bluePixels(empty), 0);

    p.settings.enable = true;
    p.settings.dotsize = 0.4;
    for (int i = 0; i < 5; ++i)
        p.graph.scatter3DTagPoint(2, at(1 + 0.6 * i, 2.5, 2.5), p.settings);
    const QImage withPoints = g.renderToImage(0, QSize(400, 300));
    const int blue = bluePixels(withPoints);
    QVERIFY2(blue > 300, qPrintable(QString::number(blue)));
    // The points lie across the middle of the picture, left of centre to right of it.
    const QImage middle = withPoints.copy(0, 100, 400, 100);
    QCOMPARE(bluePixels(middle), blue);
    QVERIFY(bluePixels(withPoints.copy(0, 0, 200, 300)) > 0);
    QVERIFY(bluePixels(withPoints.copy(200, 0, 200, 300)) > 0);

    p.graph.scatter3DClearTracks();
    QCOMPARE(bluePixels(g.renderToImage(0, QSize(400, 300))), 0);
}

UWB_TEST_MAIN(TestTwrScatter3D)
#include "tst_twrscatter3d.moc"
