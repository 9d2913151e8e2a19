// Closed-form trilateration, circle intersection, gradient-descent and Gauss-Newton
// least squares: worked layouts with exact answers, degenerate layouts, and random
// layouts with exact and perturbed ranges.

#include "LSPositioning.h"
#include "testsupport.h"

#include <QPolygonF>
#include <QtTest>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Straight-line distance in space. The tests use it both to make exact ranges from a known tag and
// to measure how far a solver's answer lies from that tag; for example, (0, 0, 0) to (1, 1, 1)
// gives sqrt(3), about 1.732.
double dist3(const vec3d_t& a, const vec3d_t& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// True only when all three coordinates are finite. It is used to check that a solver never reports
// NaN or infinity as a position.
bool finite(const vec3d_t& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Random non-degenerate layouts: n anchors around a room centred on (5, 5), each at
// its own share of the circle (+-0.3 rad) and 4 to 6 m out; in space the heights
// alternate between 0..1 m and 2..3 m. The tag stands within 2 m of the centre, in
// space 0.5 to 2.5 m high.
struct Layout {
    // Anchor k is placed at nominal angle 2*pi*k/n, so the anchors go round the circle in index
    // order.
    std::vector<vec3d_t> anchors;
    // The true position; every range in a test is computed from it.
    vec3d_t tag;
};

// Draws from the generator in a fixed order: jitter, radius and (in space) height for each anchor,
// then the tag's angle, radius and (in space) height. Changing that order, or the number of draws,
// changes every later layout for the same seed.
Layout random_layout(std::mt19937& rng, int n, bool spatial) {
    std::uniform_real_distribution<double> jitter(-0.3, 0.3), rad(4.0, 6.0), low(0.0, 1.0), high(2.0, 3.0),
        tr(0.0, 2.0), ta(0.0, 2 * M_PI), th(0.5, 2.5);
    Layout l;
    for (int k = 0; k < n; ++k) {
        // With n = 4, k = 1, zero jitter and r = 5, the anchor lands at (5, 10).
        const double ang = 2 * M_PI * k / n + jitter(rng), r = rad(rng);
        // Odd k is high and even k is low. This keeps spatial anchors from lying level, which the
        // four-anchor solver needs.
        const double z = spatial ? (k % 2 ? high(rng) : low(rng)) : 0.0;
        l.anchors.push_back(vec3d_t{5 + r * std::cos(ang), 5 + r * std::sin(ang), z});
    }
    // The tag is at most 2 m from the centre and each anchor at least 4 m from it, so every exact
    // range is at least 2 m and never near zero.
    const double a = ta(rng), r = tr(rng);
    l.tag = vec3d_t{5 + r * std::cos(a), 5 + r * std::sin(a), spatial ? th(rng) : 0.0};
    return l;
}

// With a null generator the ranges are exact and no random numbers are drawn. Otherwise each range
// gets a uniform error in [-noise, noise].
std::vector<double> ranges_of(const Layout& l, std::mt19937* rng, double noise) {
    std::uniform_real_distribution<double> e(-noise, noise);
    std::vector<double> r;
    for (const vec3d_t& a : l.anchors)
        r.push_back(dist3(a, l.tag) + (rng ? e(*rng) : 0.0));
    return r;
}

} // namespace

// Each slot is one test. A slot ending in _data supplies the rows for the slot of the same name
// without that suffix.
class TestLsPositioning : public QObject {
    Q_OBJECT
private slots:
    void circleIntersection_data();
    void circleIntersection();
    void twoAnchorPosition();
    void validAnchorTriangle_data();
    void validAnchorTriangle();
    void planarTrilateration_data();
    void planarTrilateration();
    void spatialTrilateration_data();
    void spatialTrilateration();
    void gaussNewton();
    void gaussNewtonRejects_data();
    void gaussNewtonRejects();
    void gaussNewtonInThePlane_data();
    void gaussNewtonInThePlane();
    void gradientDescent();
    void gradientDescentDivergesToFailure();
    void randomLayoutsExactRanges();
    void randomLayoutsPerturbedRanges();
    void degenerateLayoutsFail();
};

// Each row gives two circles as centre and radius, the count the intersection call must return,
// and up to two expected points in the order they must be written.
void TestLsPositioning::circleIntersection_data() {
    QTest::addColumn<double>("x0");
    QTest::addColumn<double>("y0");
    QTest::addColumn<double>("r0");
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("y1");
    QTest::addColumn<double>("r1");
    QTest::addColumn<int>("result");
    QTest::addColumn<QPointF>("p0"); // expected points; NaN x means "check only that it lies on both circles"
    QTest::addColumn<QPointF>("p1");
    // NaN marks a point that is only checked to lie on both circles, because the check for it uses
    // isnan rather than equality.
    const double nan = std::nan("");
    const QPointF none(nan, nan);
    // Identical circles must return 255, a value apart from the counts 0 to 2 that the other rows
    // use.
    QTest::newRow("same circle") << 0.0 << 0.0 << 1.0 << 0.0 << 0.0 << 1.0 << 255 << none << none;
    QTest::newRow("concentric") << 0.0 << 0.0 << 1.0 << 0.0 << 0.0 << 2.0 << 0 << none << none;
    // The centres are 5 apart while the radii sum to 2, so the circles never meet.
    QTest::newRow("apart") << 0.0 << 0.0 << 1.0 << 5.0 << 0.0 << 1.0 << 0 << none << none;
    // The centre distance of 2 equals the sum of the radii, so the circles meet once, at (1, 0).
    QTest::newRow("touching") << 0.0 << 0.0 << 1.0 << 2.0 << 0.0 << 1.0 << 1 << QPointF(1, 0) << none;
    // The centres are 2 apart with radius 2 each, so the crossings lie at x = 1 and y = +-sqrt(4 -
    // 1).
    QTest::newRow("crossing, equal roots") << 0.0 << 0.0 << 2.0 << 2.0 << 0.0 << 2.0 << 2
                                           << QPointF(1, std::sqrt(3.0)) << QPointF(1, -std::sqrt(3.0));
    QTest::newRow("crossing, centres off the axis") << 0.0 << 3.0 << 2.0 << 2.0 << 3.0 << 2.0 << 2
                                                    << QPointF(1, 3 + std::sqrt(3.0)) << QPointF(1, 3 - std::sqrt(3.0));
    // The centres are 8 apart with radius 5 each, so x = 4 and y = +-sqrt(25 - 16) = +-3.
    QTest::newRow("crossing, general") << 0.0 << 0.0 << 5.0 << 8.0 << 0.0 << 5.0 << 2 << QPointF(4, 3)
                                       << QPointF(4, -3);
    // Rounding leaves 1 - cos^2 at -8.9e-16 for this touching pair.
    QTest::newRow("touching, rounding below zero") << -2.2 << 1.7 << 0.4 << 3.3 << 1.7 << 5.1 << 1
                                                   << QPointF(-1.8, 1.7) << none;
    // Rounding leaves the discriminant at -2.3e-10 for this crossing pair.
    QTest::newRow("crossing, discriminant below zero") << 1.3 << 2.0 << 4.5 << -2.1 << 2.0 << 3.0 << 2 << none
                                                       << none;
}

// Both output slots are filled with a mark first, so the test can tell which slots the call wrote.
void TestLsPositioning::circleIntersection() {
    QFETCH(double, x0);
    QFETCH(double, y0);
    QFETCH(double, r0);
    QFETCH(double, x1);
    QFETCH(double, y1);
    QFETCH(double, r1);
    QFETCH(int, result);
    QFETCH(QPointF, p0);
    QFETCH(QPointF, p1);
    circle_t circles[2] = {{{x0, y0}, r0}, {{x1, y1}, r1}};
    // The value 1234.5 is far from every expected point, so a slot left unwritten cannot be
    // mistaken for a result.
    const double mark = 1234.5;
    cross_point_t pts[2] = {{mark, mark}, {mark, mark}};
    QCOMPARE(Get_Cross_circle(circles, pts), result);
    // The results 0 and 255 both mean no point was written; only 1 or 2 count written points.
    const int written = result == 1 ? 1 : result == 2 ? 2 : 0;
    // A touching pair writes pts[0] only, so pts[1] must still hold 1234.5.
    for (int i = written; i < 2; ++i) {
        QCOMPARE(pts[i].x, mark);
        QCOMPARE(pts[i].y, mark);
    }
    const QPointF expected[2] = {p0, p1};
    for (int i = 0; i < written; ++i) {
        QVERIFY(std::isfinite(pts[i].x) && std::isfinite(pts[i].y));
        // The 1e-7 tolerance is looser than the 1e-9 used for exact points, to allow for the rows
        // whose arithmetic rounds below zero.
        QVERIFY2(std::fabs(std::hypot(pts[i].x - x0, pts[i].y - y0) - r0) < 1e-7, "point off circle 0");
        QVERIFY2(std::fabs(std::hypot(pts[i].x - x1, pts[i].y - y1) - r1) < 1e-7, "point off circle 1");
        if (!std::isnan(expected[i].x())) {
            QVERIFY(std::fabs(pts[i].x - expected[i].x()) < 1e-9);
            QVERIFY(std::fabs(pts[i].y - expected[i].y()) < 1e-9);
        }
    }
    // The 1e-3 gap rejects a crossing pair reported as two copies of one point.
    if (written == 2) // two distinct points, one on each side of the line through the centres
        QVERIFY(std::hypot(pts[0].x - pts[1].x, pts[0].y - pts[1].y) > 1e-3);
}

// The output starts at (7, 7, 7), so every coordinate the call must set is seen to change,
// including z, which must become 0.
void TestLsPositioning::twoAnchorPosition() {
    vec3d_t report{7, 7, 7};
    QCOMPARE(calculateTagCircle(&report, 0, 0, 2, 2, 0, 2), 2);
    QCOMPARE(report.x, 1.0);
    QCOMPARE(report.y, 0.0);
    QCOMPARE(report.z, 0.0);

    report = vec3d_t{7, 7, 7};
    // Centres (0, 0) and (0, 8) with ranges 3 and 5 are 8 apart, which equals 3 + 5, so they meet
    // only at (0, 3).
    QVERIFY(Get_trilateration_1Dimen(0, 0, 3, 0, 8, 5, &report)); // equal x: the anchors' x is kept
    QCOMPARE(report.x, 0.0);
    QVERIFY(std::fabs(report.y - 3.0) < 1e-9);

    report = vec3d_t{7, 7, 7};
    // Centres (0, 0) and (6, 8) are 10 apart with ranges 5 and 5, so the circles meet only at (3,
    // 4).
    QVERIFY(Get_trilateration_1Dimen(0, 0, 5, 6, 8, 5, &report)); // general: midpoint of the two crossings
    QVERIFY(std::fabs(report.x - 3.0) < 1e-9 && std::fabs(report.y - 4.0) < 1e-9);

    report = vec3d_t{7, 7, 7};
    // The first call has centres 10 apart with radius 1 each, so the circles do not meet. The
    // second passes the same circle twice. Both must fail.
    QVERIFY(!Get_trilateration_1Dimen(0, 0, 1, 10, 0, 1, &report));
    QVERIFY(!Get_trilateration_1Dimen(1, 1, 2, 1, 1, 2, &report));
    // After both failures the output must still hold its starting values.
    QCOMPARE(report.x, 7.0);
    QCOMPARE(report.y, 7.0);
}

// Each row gives three anchors and whether they form a usable triangle.
void TestLsPositioning::validAnchorTriangle_data() {
    QTest::addColumn<QPolygonF>("anchors");
    QTest::addColumn<bool>("valid");
    QTest::newRow("right triangle") << QPolygonF({{0, 0}, {4, 0}, {0, 3}}) << true;
    QTest::newRow("collinear") << QPolygonF({{0, 0}, {1, 1}, {2, 2}}) << false;
    QTest::newRow("duplicate") << QPolygonF({{0, 0}, {0, 0}, {0, 3}}) << false;
    // The height is 0.5 over a base of 10, for an area of 2.5. This thin triangle must still count
    // as valid.
    QTest::newRow("thin but proper") << QPolygonF({{0, 0}, {10, 0}, {5, 0.5}}) << true;
}

// Only the polygon's first three points are passed.
void TestLsPositioning::validAnchorTriangle() {
    QFETCH(QPolygonF, anchors);
    QFETCH(bool, valid);
    QCOMPARE(is_valid_Anccoord(anchors[0].x(), anchors[0].y(), anchors[1].x(), anchors[1].y(), anchors[2].x(),
                               anchors[2].y()),
             valid);
}

// Each row gives three anchors, a tag, and whether the solver must succeed. The ranges are made
// exact to the tag.
void TestLsPositioning::planarTrilateration_data() {
    QTest::addColumn<QPolygonF>("anchors");
    QTest::addColumn<QPointF>("tag"); // ranges are exact to it
    QTest::addColumn<bool>("ok");
    // The tag (2, 1.5) is the hypotenuse midpoint, 2.5 from all three anchors.
    QTest::newRow("right triangle") << QPolygonF({{0, 0}, {4, 0}, {0, 3}}) << QPointF(2, 1.5) << true;
    QTest::newRow("tag outside") << QPolygonF({{0, 0}, {10, 0}, {0, 10}}) << QPointF(-3, 12) << true;
    // The anchors lie on y = x, so the solver's determinant is exactly zero.
    QTest::newRow("collinear, exact zero") << QPolygonF({{0, 0}, {1, 1}, {2, 2}}) << QPointF(1, 0) << false;
    // The determinant is not exactly zero here, only rounding noise; solving it would
    // place the tag kilometres away.
    QTest::newRow("collinear, rounding") << QPolygonF({{0.1, 0.2}, {0.7, 1.4}, {1.3, 2.6}}) << QPointF(1, 0)
                                         << false;
    // Two anchors coincide, so only two distinct circles remain.
    QTest::newRow("duplicate anchors") << QPolygonF({{0, 0}, {0, 0}, {0, 3}}) << QPointF(1, 1) << false;
}

// The output's z starts at 42 to show that the planar solver leaves it alone.
void TestLsPositioning::planarTrilateration() {
    QFETCH(QPolygonF, anchors);
    QFETCH(QPointF, tag);
    QFETCH(bool, ok);
    double d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = std::hypot(anchors[i].x() - tag.x(), anchors[i].y() - tag.y());
    vec3d_t report{-9, -9, 42};
    QCOMPARE(Get_trilateration_2Dimen(anchors[0].x(), anchors[0].y(), d[0], anchors[1].x(), anchors[1].y(), d[1],
                                      anchors[2].x(), anchors[2].y(), d[2], &report),
             ok);
    QCOMPARE(report.z, 42.0); // never touched
    // On failure both x and y must keep -9, so a refused layout writes nothing.
    if (ok) {
        QVERIFY(std::fabs(report.x - tag.x()) < 1e-9);
        QVERIFY(std::fabs(report.y - tag.y()) < 1e-9);
    } else {
        QCOMPARE(report.x, -9.0);
        QCOMPARE(report.y, -9.0);
    }
}

// Each row holds twelve numbers, the x, y and z of four anchors in turn.
void TestLsPositioning::spatialTrilateration_data() {
    QTest::addColumn<QVector<double>>("anchors"); // x, y, z of four anchors
    QTest::addColumn<bool>("ok");
    // The layout is the origin plus one anchor on each axis.
    QTest::newRow("corner layout") << QVector<double>{0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 3} << true;
    // Anchors 1 and 4 at the same height: the height cannot come from their plane alone.
    QTest::newRow("anchors 1 and 4 level") << QVector<double>{0, 0, 2, 4, 0, 0, 0, 4, 1, 3, 3, 2} << true;
    // Anchors 2 and 4 at the same height: still a proper tetrahedron.
    QTest::newRow("anchors 2 and 4 level") << QVector<double>{0, 0, 0, 4, 0, 2, 0, 4, 1, 3, 3, 2} << true;
    // All four anchors are at z = 2, so they are coplanar.
    QTest::newRow("all level") << QVector<double>{0, 0, 2, 4, 0, 2, 0, 4, 2, 3, 3, 2} << false;
    // All four points satisfy z = 0.5x + 0.25y; for example, (1, 1) gives 0.75.
    QTest::newRow("coplanar, tilted") << QVector<double>{0, 0, 0, 1, 0, 0.5, 0, 1, 0.25, 1, 1, 0.75} << false;
    // Coplanar up to rounding: a non-zero determinant of pure noise.
    QTest::newRow("coplanar, rounding") << QVector<double>{0.1, 0.2, 0.3, 1.1, 0.3, 0.7, 0.4, 1.7, 0.9, 1.4, 1.8, 1.3}
                                        << false;
    // The first two anchors coincide.
    QTest::newRow("duplicate anchors") << QVector<double>{0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 3} << false;
}

// Every row is solved for the same tag, with exact ranges to it.
void TestLsPositioning::spatialTrilateration() {
    QFETCH(QVector<double>, anchors);
    QFETCH(bool, ok);
    const vec3d_t tag{1.0, 1.5, 0.7};
    double d[4];
    for (int i = 0; i < 4; ++i)
        d[i] = dist3(vec3d_t{anchors[3 * i], anchors[3 * i + 1], anchors[3 * i + 2]}, tag);
    const double* a = anchors.constData();
    vec3d_t report{-9, -9, -9};
    QCOMPARE(Get_trilateration_3Dimen(a[0], a[1], a[2], d[0], a[3], a[4], a[5], d[1], a[6], a[7], a[8], d[2], a[9],
                                      a[10], a[11], d[3], &report),
             ok);
    if (ok) {
        // On failure the message prints the reported position.
        QVERIFY2(dist3(report, tag) < 1e-9, qPrintable(QString("%1 %2 %3").arg(report.x).arg(report.y).arg(report.z)));
    } else {
        QCOMPARE(report.x, -9.0);
        QCOMPARE(report.y, -9.0);
        QCOMPARE(report.z, -9.0);
    }
}

// The corner layout with tag (1, 1, 1) gives ranges sqrt(3), sqrt(11), sqrt(11) and sqrt(6). The
// fit starts at (0.5, 0.5, 0.5) with a noise of 0.001 per range.
void TestLsPositioning::gaussNewton() {
    vec3d_t bases[4] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 3}};
    const vec3d_t tag{1, 1, 1};
    double d[4], noise[4] = {0.001, 0.001, 0.001, 0.001};
    for (int i = 0; i < 4; ++i)
        d[i] = dist3(bases[i], tag);
    vec3d_t out{-1, -1, -1};
    QVERIFY(Get_3Dimen_newton_method(bases, 4, d, noise, vec3d_t{0.5, 0.5, 0.5}, &out));
    QVERIFY(dist3(out, tag) < 1e-9);
}

// Every row here must be refused, with the outputs untouched.
void TestLsPositioning::gaussNewtonRejects_data() {
    QTest::addColumn<QVector<double>>("anchors");
    QTest::addColumn<double>("noise");
    QTest::addColumn<QVector<double>>("start");
    // The anchors and the start are all at z = 0.
    QTest::newRow("all level, start level") << QVector<double>{0, 0, 0, 4, 0, 0, 0, 4, 0, 4, 4, 0} << 0.001
                                            << QVector<double>{1, 1, 0};
    // The anchors lie on the line through the origin in direction (1, 1, 1).
    QTest::newRow("collinear") << QVector<double>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3} << 0.001
                               << QVector<double>{1, 0, 0};
    QTest::newRow("one point") << QVector<double>{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2} << 0.001
                               << QVector<double>{1, 0, 0};
    // The layout is the corner layout that solves in the gaussNewton slot; only the zero noise
    // differs.
    QTest::newRow("zero noise") << QVector<double>{0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 3} << 0.0
                                << QVector<double>{0.5, 0.5, 0.5};
    // The 17 anchors span x 0..4, y 0..3 and z 0..2, so the refusal comes from their number, not
    // their layout.
    QVector<double> many;
    for (int i = 0; i < 17; ++i)
        many << i % 5 << i / 5 << (i % 3);
    QTest::newRow("17 anchors") << many << 0.001 << QVector<double>{1, 1, 1};
}

// The ranges are exact to (1, 1.5, 0) and every anchor gets the same noise.
void TestLsPositioning::gaussNewtonRejects() {
    QFETCH(QVector<double>, anchors);
    QFETCH(double, noise);
    QFETCH(QVector<double>, start);
    const int n = anchors.size() / 3;
    std::vector<vec3d_t> bases;
    std::vector<double> d, s;
    for (int i = 0; i < n; ++i) {
        bases.push_back(vec3d_t{anchors[3 * i], anchors[3 * i + 1], anchors[3 * i + 2]});
        d.push_back(dist3(bases.back(), vec3d_t{1, 1.5, 0}));
        s.push_back(noise);
    }
    // The value 99 is a mark; it must survive the refusal.
    double x = 99, y = 99, z = 99;
    QVERIFY(!gauss_newton_wls(bases.data(), n, d.data(), s.data(), start[0], start[1], start[2], &x, &y, &z));
    QCOMPARE(x, 99.0);
    QCOMPARE(y, 99.0);
    QCOMPARE(z, 99.0);
}

// The planar fix: anchors of one height around a tag at theirs, where the fix in space has no
// height direction, converge to the tag; layouts without a plane are refused with the outputs
// untouched.
void TestLsPositioning::gaussNewtonInThePlane_data() {
    QTest::addColumn<QVector<double>>("anchors"); // x, y, z of each
    QTest::addColumn<double>("noise");
    QTest::addColumn<bool>("solves");
    // This is a 10 by 8 rectangle at height 2. The tag (3, 5, 2) lies inside it at the same
    // height.
    const QVector<double> level{0, 0, 2, 10, 0, 2, 10, 8, 2, 0, 8, 2};
    QTest::newRow("four anchors at one height") << level << 0.001 << true;
    // The first three corners of the rectangle.
    QTest::newRow("three anchors at one height") << level.mid(0, 9) << 0.001 << true;
    // The (x, y) footprints all lie on y = 0, so there is no plane to solve in.
    QTest::newRow("footprints on one line, heights apart")
        << QVector<double>{0, 0, 0, 5, 0, 3, 10, 0, 0} << 0.001 << false;
    QTest::newRow("one point") << QVector<double>{2, 2, 2, 2, 2, 2, 2, 2, 2} << 0.001 << false;
    // The level layout, refused only for its zero noise.
    QTest::newRow("zero noise") << level << 0.0 << false;
    QVector<double> many;
    // This layout has 17 anchors, all at height 2.
    for (int i = 0; i < 17; ++i)
        many << i % 5 << i / 5 << 2;
    QTest::newRow("17 anchors") << many << 0.001 << false;
}

// The tag is at the anchors' height, and both fits start at (5, 4, 2), also at that height.
void TestLsPositioning::gaussNewtonInThePlane() {
    QFETCH(QVector<double>, anchors);
    QFETCH(double, noise);
    QFETCH(bool, solves);
    const int n = anchors.size() / 3;
    const vec3d_t tag{3, 5, 2};
    std::vector<vec3d_t> bases;
    std::vector<double> d, s;
    for (int i = 0; i < n; ++i) {
        bases.push_back(vec3d_t{anchors[3 * i], anchors[3 * i + 1], anchors[3 * i + 2]});
        d.push_back(dist3(bases.back(), tag));
        s.push_back(noise);
    }
    vec3d_t out{99, 99, 99};
    // Anchors of one height defeat the fix in space from a start at their height.
    if (solves)
        QVERIFY(!Get_3Dimen_newton_method(bases.data(), n, d.data(), s.data(), vec3d_t{5, 4, 2}, &out));
    // The same output is reused after the fit in space, which was expected to fail and so should
    // not have written it.
    QCOMPARE(Get_2Dimen_newton_method(bases.data(), n, d.data(), s.data(), vec3d_t{5, 4, 2}, &out), solves);
    if (solves) {
        // Only x and y are compared, because the planar fit is not asked for a height.
        QVERIFY(std::hypot(out.x - tag.x, out.y - tag.y) < 1e-9);
    } else {
        QCOMPARE(out.x, 99.0);
        QCOMPARE(out.y, 99.0);
    }
    QCOMPARE(out.z, 99.0); // the planar fix never writes a height
}

// Although the solver's name says two dimensions, the dist3 check compares all three coordinates.
// Here it must recover the height of (1, 1, 1) too.
void TestLsPositioning::gradientDescent() {
    vec3d_t bases[4] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 3}};
    const vec3d_t tag{1, 1, 1};
    double d[4];
    for (int i = 0; i < 4; ++i)
        d[i] = dist3(bases[i], tag);
    vec3d_t out;
    QVERIFY(Get_2Dimen_leastsquare_method(bases, 4, d, vec3d_t{0.5, 0.5, 0.5}, &out));
    QVERIFY(dist3(out, tag) < 1e-6);
    // The summed squared range error at the fit must be essentially zero.
    QVERIFY(error_function(out.x, out.y, out.z, bases, 4, d) < 1e-12);

    // Ranges that fit no point: the fit ends wherever its 1000 steps leave it and still
    // reports that finite estimate.
    double bad[4] = {0.5, 9.0, 0.5, 9.0};
    out = vec3d_t{-1, -1, -1};
    // With conflicting ranges, success only requires a finite position, not a close one.
    QVERIFY(Get_2Dimen_leastsquare_method(bases, 4, bad, vec3d_t{2, 2, 2}, &out));
    QVERIFY(finite(out));
}

void TestLsPositioning::gradientDescentDivergesToFailure() {
    // Sixteen anchors bunched far off to one side: the fixed step overshoots by a growing
    // factor and the estimate runs off to infinity; that is a failure, not a position.
    std::vector<vec3d_t> bases;
    std::vector<double> d;
    for (int i = 0; i < 16; ++i) {
        // The anchors span x from 100 to 100.9, y from 0 to 0.9 and z from 0 to 0.2. With the tag
        // at the origin, every range is about 100.
        bases.push_back(vec3d_t{100.0 + 0.3 * (i % 4), 0.3 * (i / 4), 0.1 * (i % 3)});
        d.push_back(dist3(bases.back(), vec3d_t{0, 0, 0}));
    }
    vec3d_t out{-1, -2, -3};
    // On failure all three output coordinates must keep their marks.
    QVERIFY(!Get_2Dimen_leastsquare_method(bases.data(), 16, d.data(), vec3d_t{3, 1, 0}, &out));
    QCOMPARE(out.x, -1.0);
    QCOMPARE(out.y, -2.0);
    QCOMPARE(out.z, -3.0);

    // Keeps (100, 0, 0) and (100.3, 0, 0.1) with their first two ranges.
    bases.resize(2); // on one line: no position at all
    out = vec3d_t{-1, -2, -3};
    QVERIFY(!Get_2Dimen_leastsquare_method(bases.data(), 2, d.data(), vec3d_t{3, 1, 0}, &out));
    QCOMPARE(out.x, -1.0);
}

// The fixed seed makes every round repeat from run to run. The offsets move each iterative fit's
// start up to 0.5 m per axis away from the tag.
void TestLsPositioning::randomLayoutsExactRanges() {
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> off(-0.5, 0.5);
    for (int round = 0; round < 300; ++round) {
        // Names the round in each failure message so a failing layout can be found again.
        const QByteArray where = QByteArray("round ") + QByteArray::number(round);
        Layout p = random_layout(rng, 3, false);
        std::vector<double> r = ranges_of(p, nullptr, 0);
        vec3d_t out;
        QVERIFY2(Get_trilateration_2Dimen(p.anchors[0].x, p.anchors[0].y, r[0], p.anchors[1].x, p.anchors[1].y, r[1],
                                          p.anchors[2].x, p.anchors[2].y, r[2], &out),
                 where);
        QVERIFY2(dist3(out, p.tag) < 1e-6, where);

        // Circles of two of the anchors: the tag is one of the crossings.
        circle_t c[2] = {{{p.anchors[0].x, p.anchors[0].y}, r[0]}, {{p.anchors[1].x, p.anchors[1].y}, r[1]}};
        cross_point_t pts[2];
        // Both ranges are at least 2 m, and the test expects two distinct crossings for every
        // drawn layout.
        QCOMPARE(Get_Cross_circle(c, pts), 2);
        const double e0 = std::hypot(pts[0].x - p.tag.x, pts[0].y - p.tag.y);
        const double e1 = std::hypot(pts[1].x - p.tag.x, pts[1].y - p.tag.y);
        // The tag must match either crossing; which one comes first is not checked.
        QVERIFY2(std::fmin(e0, e1) < 1e-6, where);

        // The four-anchor solver takes only the first four anchors, while the iterative fits use
        // all n.
        for (int n : {4, 8, 16}) {
            Layout s = random_layout(rng, n, true);
            std::vector<double> rs = ranges_of(s, nullptr, 0);
            const vec3d_t* a = s.anchors.data();
            QVERIFY2(Get_trilateration_3Dimen(a[0].x, a[0].y, a[0].z, rs[0], a[1].x, a[1].y, a[1].z, rs[1], a[2].x,
                                              a[2].y, a[2].z, rs[2], a[3].x, a[3].y, a[3].z, rs[3], &out),
                     where);
            QVERIFY2(dist3(out, s.tag) < 1e-6, where);

            std::vector<double> noise(n, 0.001);
            const vec3d_t start{s.tag.x + off(rng), s.tag.y + off(rng), s.tag.z + off(rng)};
            QVERIFY2(Get_3Dimen_newton_method(s.anchors.data(), n, rs.data(), noise.data(), start, &out), where);
            QVERIFY2(dist3(out, s.tag) < 1e-6, where);
            // The output is overwritten by this call, so the check below measures the gradient fit
            // alone.
            QVERIFY2(Get_2Dimen_leastsquare_method(s.anchors.data(), n, rs.data(), start, &out), where);
            // The gradient descent stops on a gradient below 1e-6, which leaves a few
            // micrometres where the layout fixes a direction less firmly.
            QVERIFY2(dist3(out, s.tag) < 1e-5, where);
        }
    }
}

void TestLsPositioning::randomLayoutsPerturbedRanges() {
    // Ranges off by up to +-5 cm. Bounds (over 300 random layouts each, about twice
    // the largest error seen): planar trilateration 0.2 m, spatial 4-anchor
    // trilateration 0.5 m; Gauss-Newton and gradient descent over 8 or 16 spatial anchors 0.25 m.
    std::mt19937 rng(77);
    // Start offsets are drawn as in the exact-range test.
    std::uniform_real_distribution<double> off(-0.5, 0.5);
    // These track the worst error per solver across all rounds. They are checked once at the end
    // against the bounds above.
    double worst2 = 0, worst3 = 0, worstGn = 0, worstLs = 0;
    for (int round = 0; round < 300; ++round) {
        const QByteArray where = QByteArray("round ") + QByteArray::number(round);
        Layout p = random_layout(rng, 3, false);
        // Each planar range is off by up to 5 cm.
        std::vector<double> r = ranges_of(p, &rng, 0.05);
        vec3d_t out;
        QVERIFY2(Get_trilateration_2Dimen(p.anchors[0].x, p.anchors[0].y, r[0], p.anchors[1].x, p.anchors[1].y, r[1],
                                          p.anchors[2].x, p.anchors[2].y, r[2], &out),
                 where);
        // Only the planar error in x and y is measured.
        worst2 = std::fmax(worst2, std::hypot(out.x - p.tag.x, out.y - p.tag.y));

        Layout s = random_layout(rng, 4, true);
        std::vector<double> rs = ranges_of(s, &rng, 0.05);
        const vec3d_t* a = s.anchors.data();
        QVERIFY2(Get_trilateration_3Dimen(a[0].x, a[0].y, a[0].z, rs[0], a[1].x, a[1].y, a[1].z, rs[1], a[2].x, a[2].y,
                                          a[2].z, rs[2], a[3].x, a[3].y, a[3].z, rs[3], &out),
                 where);
        // The position is checked to be finite before its error is measured.
        QVERIFY(finite(out));
        worst3 = std::fmax(worst3, dist3(out, s.tag));

        for (int n : {8, 16}) {
            Layout m = random_layout(rng, n, true);
            std::vector<double> rm = ranges_of(m, &rng, 0.05);
            std::vector<double> noise(n, 0.001);
            const vec3d_t start{m.tag.x + off(rng), m.tag.y + off(rng), m.tag.z + off(rng)};
            QVERIFY2(Get_3Dimen_newton_method(m.anchors.data(), n, rm.data(), noise.data(), start, &out), where);
            worstGn = std::fmax(worstGn, dist3(out, m.tag));
            // A refused gradient fit is allowed here. Only the answers it accepts are measured and
            // must be finite.
            if (Get_2Dimen_leastsquare_method(m.anchors.data(), n, rm.data(), start, &out)) {
                QVERIFY2(finite(out), where);
                worstLs = std::fmax(worstLs, dist3(out, m.tag));
            }
        }
    }
    // Prints the worst errors so the bounds can be compared with what was seen.
    qInfo("worst error with +-5 cm: planar %.3f m, spatial %.3f m, Gauss-Newton %.3f m, gradient %.3f m", worst2,
          worst3, worstGn, worstLs);
    QVERIFY(worst2 < 0.2);
    QVERIFY(worst3 < 0.5);
    QVERIFY(worstGn < 0.25);
    QVERIFY(worstLs < 0.25);
}

void TestLsPositioning::degenerateLayoutsFail() {
    // Random collinear, coplanar and duplicate layouts: every solver says no and leaves
    // its output alone; none returns a number that is not finite.
    std::mt19937 rng(5);
    // Line and plane parameters run from -1 to 2, so points may fall beyond base and base + dir.
    std::uniform_real_distribution<double> u(-10.0, 10.0), t(-1.0, 2.0);
    for (int round = 0; round < 300; ++round) {
        const QByteArray where = QByteArray("round ") + QByteArray::number(round);
        // The z parts are scaled by 0.3, making the layouts flatter than they are wide.
        const vec3d_t base{u(rng), u(rng), u(rng) * 0.3};
        const vec3d_t dir{u(rng), u(rng), u(rng) * 0.3};
        const vec3d_t dir2{u(rng), u(rng), u(rng) * 0.3};
        const vec3d_t tag{u(rng), u(rng), u(rng) * 0.3};
        // Gives the point base + k * dir, so every result is collinear.
        auto on_line = [&](double k) { return vec3d_t{base.x + k * dir.x, base.y + k * dir.y, base.z + k * dir.z}; };
        // Gives base + k * dir + l * dir2, so every result is coplanar.
        auto on_plane = [&](double k, double l) {
            return vec3d_t{base.x + k * dir.x + l * dir2.x, base.y + k * dir.y + l * dir2.y,
                           base.z + k * dir.z + l * dir2.z};
        };
        // The value -77 is a mark that each refused solver must leave in place.
        const vec3d_t mark{-77, -77, -77};

        // Planar trilateration: collinear (x, y) and duplicate anchors.
        vec3d_t line[3] = {on_line(t(rng)), on_line(t(rng)), on_line(t(rng))};
        // The first two anchors coincide and the third lies on the same line, so this layout is
        // both duplicate and collinear.
        vec3d_t dup[3] = {base, base, on_line(1.0)};
        for (const vec3d_t* a : {line, dup}) {
            vec3d_t out = mark;
            QVERIFY2(!Get_trilateration_2Dimen(a[0].x, a[0].y, dist3(a[0], tag), a[1].x, a[1].y, dist3(a[1], tag),
                                               a[2].x, a[2].y, dist3(a[2], tag), &out),
                     where);
            QCOMPARE(out.x, mark.x);
        }

        // Spatial: coplanar and duplicate anchors.
        vec3d_t plane[4] = {on_plane(t(rng), t(rng)), on_plane(t(rng), t(rng)), on_plane(t(rng), t(rng)),
                            on_plane(t(rng), t(rng))};
        // The fourth anchor is lifted 2 m off the plane, so only the repeated first anchor makes
        // this layout degenerate.
        vec3d_t dup4[4] = {plane[0], plane[0], plane[2], vec3d_t{plane[3].x, plane[3].y, plane[3].z + 2.0}};
        for (const vec3d_t* a : {plane, dup4}) {
            vec3d_t out = mark;
            QVERIFY2(!Get_trilateration_3Dimen(a[0].x, a[0].y, a[0].z, dist3(a[0], tag), a[1].x, a[1].y, a[1].z,
                                               dist3(a[1], tag), a[2].x, a[2].y, a[2].z, dist3(a[2], tag), a[3].x,
                                               a[3].y, a[3].z, dist3(a[3], tag), &out),
                     where);
            QCOMPARE(out.x, mark.x);
        }

        // Iterative solvers: anchors on one line, or all at one point.
        vec3d_t line8[8], point8[8];
        // Each anchor's exact range to the tag, with the same noise for all of them.
        double dl[8], dp[8], noise[8];
        for (int i = 0; i < 8; ++i) {
            line8[i] = on_line(t(rng));
            point8[i] = base;
            dl[i] = dist3(line8[i], tag);
            dp[i] = dist3(base, tag);
            noise[i] = 0.001;
        }
        const vec3d_t start{tag.x + 0.3, tag.y - 0.2, tag.z + 0.1};
        // Each pair holds one layout and its ranges; the arrays decay to pointers for the calls.
        for (const auto& set : {std::make_pair(line8, dl), std::make_pair(point8, dp)}) {
            vec3d_t out = mark;
            // Both solvers share the output, so the check after them shows that neither wrote it.
            QVERIFY2(!Get_3Dimen_newton_method(set.first, 8, set.second, noise, start, &out), where);
            QVERIFY2(!Get_2Dimen_leastsquare_method(set.first, 8, set.second, start, &out), where);
            QCOMPARE(out.x, mark.x);
        }
    }
}

UWB_TEST_MAIN(TestLsPositioning)
#include "tst_lspositioning.moc"
