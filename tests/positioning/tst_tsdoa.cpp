// The multi-anchor solver: result codes, warm-up, jump limiting and bridging, group
// choice, area test and smoothing, its matrix helpers, and random layouts.

#include "TSDOAPositioning.h"
#include "testsupport.h"

#include <QtTest>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Anchor coordinates in the solver's layout (all x, then all y, then all z).
std::vector<double> layout(const std::vector<std::array<double, 3>>& anchors) {
    const size_t n = anchors.size();
    std::vector<double> v(3 * n);
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            v[i + n * c] = anchors[i][c];
    return v;
}

std::vector<double> ranges(const std::vector<std::array<double, 3>>& anchors, const std::array<double, 3>& tag,
                           bool planar) {
    std::vector<double> r;
    for (const auto& a : anchors)
        r.push_back(std::sqrt((a[0] - tag[0]) * (a[0] - tag[0]) + (a[1] - tag[1]) * (a[1] - tag[1]) +
                              (planar ? 0.0 : (a[2] - tag[2]) * (a[2] - tag[2]))));
    return r;
}

QVector<QPointF> area(const std::vector<std::array<double, 3>>& anchors) {
    QVector<QPointF> a;
    for (const auto& p : anchors)
        a << QPointF(p[0], p[1]);
    return a;
}

// Setting the dimension logs a line each time; the random layouts set it thousands of times.
QtMessageHandler previous_handler = nullptr;
void drop_dimension_lines(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (msg != QLatin1String("PrePosclear") && previous_handler)
        previous_handler(type, ctx, msg);
}

const std::vector<std::array<double, 3>> kTriangle = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};

// Runs the five warm-up calls with the ranges to (1, 1).
void warm_up(TSDOAPositioning& s) {
    for (int i = 0; i < 5; ++i) {
        std::vector<double> r = ranges(kTriangle, {1, 1, 0}, true);
        double pos[3];
        QCOMPARE(s.GetRealtimePos(r.data(), pos, area(kTriangle)), SUCCESSFUL);
    }
}

} // namespace

class TestTsdoa : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { previous_handler = qInstallMessageHandler(drop_dimension_lines); }
    void groupTables();
    void matrixHelpers();
    void resultCodes_data();
    void resultCodes();
    void firstFixIsExact();
    void jumpLimitAndBridging();
    void noLimitingDuringWarmUp();
    void settingAnchorsAgainRestartsWarmUp();
    void singularGroupIsSkipped();
    void smoothingStartsFromFirstPosition();
    void areaMargin_data();
    void areaMargin();
    void smoothingWeights();
    void randomLayouts();
};

void TestTsdoa::groupTables() {
    const int first2[3][3] = {{0, 1, 2}, {0, 1, 3}, {0, 1, 4}};
    const int first3[3][4] = {{0, 1, 2, 3}, {0, 1, 2, 4}, {0, 1, 2, 5}};
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k)
            QCOMPARE(TSDOATeam_2D[r][k], first2[r][k]);
        for (int k = 0; k < 4; ++k)
            QCOMPARE(TSDOATeam_3D[r][k], first3[r][k]);
    }
    QCOMPARE(TSDOATeam_2D[55][0], 5);
    QCOMPARE(TSDOATeam_2D[55][2], 7);
    QCOMPARE(TSDOATeam_3D[69][0], 4);
    QCOMPARE(TSDOATeam_3D[69][3], 7);
    // Strictly increasing rows in strictly increasing order: every combination once.
    for (int r = 1; r < TSDOA_TEAM_3D_COUNT; ++r)
        QVERIFY(std::lexicographical_compare(TSDOATeam_3D[r - 1], TSDOATeam_3D[r - 1] + 4, TSDOATeam_3D[r],
                                             TSDOATeam_3D[r] + 4));
}

void TestTsdoa::matrixHelpers() {
    double m2[4] = {2, 1, 1, 1};
    QCOMPARE(GetMatInverse(m2, m2, 2), 0); // in place
    QCOMPARE(m2[0], 1.0);
    QCOMPARE(m2[1], -1.0);
    QCOMPARE(m2[2], -1.0);
    QCOMPARE(m2[3], 2.0);
    double m3[9] = {2, 0, 0, 0, 4, 0, 1, 0, 1}, inv[9];
    QCOMPARE(GetMatDet3D(m3), 8.0);
    QCOMPARE(GetMatInverse(m3, inv, 3), 0);
    double v[3] = {2, 4, 3}, out[3];
    GetMatVecMultipicity(inv, v, out, 3);
    QCOMPARE(out[0], 1.0);
    QCOMPARE(out[1], 1.0);
    QCOMPARE(out[2], 2.0);
    double sing[4] = {1, 2, 2, 4}, untouched[4] = {9, 9, 9, 9};
    QCOMPARE(GetMatInverse(sing, untouched, 2), -1);
    QCOMPARE(untouched[0], 9.0);
    QCOMPARE(GetMatInverse(sing, untouched, 4), -2);
}

void TestTsdoa::resultCodes_data() {
    QTest::addColumn<int>("setup"); // bit 0 anchors, bit 1 dimension
    QTest::addColumn<int>("dim");
    QTest::addColumn<QVector<double>>("anchors"); // x, y, z per anchor
    QTest::addColumn<QVector<double>>("dist");
    QTest::addColumn<bool>("withArea");
    QTest::addColumn<int>("code");
    const QVector<double> tri{0, 0, 0, 4, 0, 0, 0, 4, 0};
    const QVector<double> good{1.4142135623730951, 3.1622776601683795, 3.1622776601683795};
    QTest::newRow("no anchors") << 2 << 2 << tri << good << true << int(ERROR_BASE_POSITION_NOT_SET);
    QTest::newRow("no dimension") << 1 << 2 << tri << good << true << int(ERROR_DIMENSION_NOT_SET);
    QTest::newRow("dimension 4") << 3 << 4 << tri << good << true << int(ERROR_DIMENSION_NOT_PROPER);
    QTest::newRow("three anchors in space") << 3 << 3 << tri << good << true << int(ERROR_NO_ENOUGH_BASE);
    QTest::newRow("a range of exactly 0.1 does not count")
        << 3 << 2 << tri << QVector<double>{1.4, 3.1, 0.1} << true << int(ERROR_NO_ENOUGH_SIGNAL);
    // ... but such a range still joins a group: anchors 0 to 2 lie on one line, so only the
    // groups with anchor 3 (0.1 m from the tag at (1, 1)) can place the tag.
    QTest::newRow("a range of exactly 0.1 joins a group")
        << 3 << 2 << QVector<double>{0, 0, 0, 2, 0, 0, 4, 0, 0, 1, 1.1, 0}
        << QVector<double>{1.4142135623730951, 1.4142135623730951, 3.1622776601683795, 0.1} << true
        << int(SUCCESSFUL);
    QTest::newRow("empty area") << 3 << 2 << tri << good << false << int(ERROR_BASE_CONFIGURATION_NOT_VALID);
    QTest::newRow("space, all level")
        << 3 << 3 << QVector<double>{0, 0, 1, 4, 0, 1, 0, 4, 1, 4, 4, 1} << QVector<double>{2, 3, 3, 4} << true
        << int(ERROR_BASE_CONFIGURATION_NOT_VALID);
    QTest::newRow("plane, on one line in space")
        << 3 << 2 << QVector<double>{0, 0, 0, 1, 1, 1, 2, 2, 2} << QVector<double>{1, 1, 1} << true
        << int(ERROR_BASE_CONFIGURATION_NOT_VALID);
    // Heights differ, so the group passes the line test, but its plane system is singular.
    QTest::newRow("plane, one line seen from above")
        << 3 << 2 << QVector<double>{0, 0, 0, 1, 1, 1, 2, 2, 0} << QVector<double>{1, 1, 1} << true
        << int(ERROR_UNKNOWN);
    QVector<double> sixteen, far(16, 0.0);
    for (int i = 0; i < 16; ++i)
        sixteen << (i % 4) * 3.0 << (i / 4) * 3.0 << 0.0;
    for (int i = 8; i < 16; ++i)
        far[i] = 2.0;
    QTest::newRow("ranges only at anchors 8 to 15") << 3 << 2 << sixteen << far << true
                                                    << int(ERROR_BASE_CONFIGURATION_NOT_VALID);
}

void TestTsdoa::resultCodes() {
    QFETCH(int, setup);
    QFETCH(int, dim);
    QFETCH(QVector<double>, anchors);
    QFETCH(QVector<double>, dist);
    QFETCH(bool, withArea);
    QFETCH(int, code);
    std::vector<std::array<double, 3>> a;
    for (int i = 0; i < anchors.size(); i += 3)
        a.push_back({anchors[i], anchors[i + 1], anchors[i + 2]});
    TSDOAPositioning s;
    if (setup & 1)
        QVERIFY(s.SetBasePosition(layout(a).data(), int(a.size())));
    if (setup & 2)
        s.SetPosDimension(dim);
    double pos[3] = {-5, -5, -5};
    QCOMPARE(int(s.GetRealtimePos(dist.data(), pos, withArea ? area(a) : QVector<QPointF>())), code);
    if (code == SUCCESSFUL) {
        QVERIFY(std::fabs(pos[0] - 1.0) < 1e-9 && std::fabs(pos[1] - 1.0) < 1e-9);
        return;
    }
    QCOMPARE(pos[0], -5.0);
    QCOMPARE(pos[1], -5.0);
}

void TestTsdoa::firstFixIsExact() {
    TSDOAPositioning s;
    QVERIFY(!s.SetBasePosition(layout(kTriangle).data(), 0)); // no anchors is no layout
    QVERIFY(!s.CheckIsBaseSet());
    QVERIFY(s.SetBasePosition(layout(kTriangle).data(), 3));
    s.SetPosDimension(2);
    QVERIFY(s.CheckIsBaseSet() && s.CheckIsDimensionSet() && s.CheckIsRangeCalibrated());
    for (int call = 0; call < 5; ++call) { // warm-up: no smoothing, each fix exact
        const std::array<double, 3> tag{1.0 + 0.3 * call, 1.0, 0};
        std::vector<double> r = ranges(kTriangle, tag, true);
        double pos[2];
        QCOMPARE(s.GetRealtimePos(r.data(), pos, area(kTriangle)), SUCCESSFUL);
        QVERIFY(std::fabs(pos[0] - tag[0]) < 1e-9);
        QVERIFY(std::fabs(pos[1] - tag[1]) < 1e-9);
    }
    // Calibration applies to the ranges in place: corrected = b + a * range.
    TSDOAPositioning c;
    QVERIFY(c.SetBasePosition(layout(kTriangle).data(), 3));
    c.SetPosDimension(2);
    c.SetRangingCalibrationCoef(2.0, 0.5);
    double r[3] = {1.0, 2.0, 3.0}, pos[2];
    c.GetRealtimePos(r, pos, area(kTriangle));
    QCOMPARE(r[0], 2.5);
    QCOMPARE(r[1], 4.5);
    QCOMPARE(r[2], 6.5);
}

void TestTsdoa::jumpLimitAndBridging() {
    // Four anchors, so that one missing range still leaves enough signal. Anchor 3's
    // range is 2.0 m through the warm-up, then 3.0, 3.0, missing four times, and 3.9.
    const std::vector<std::array<double, 3>> sq = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}};
    const std::vector<double> base = ranges(sq, {1, 1, 0}, true);
    TSDOAPositioning t;
    QVERIFY(t.SetBasePosition(layout(sq).data(), 4));
    t.SetPosDimension(2);
    double pos[2];
    for (int i = 0; i < 5; ++i) {
        double r[4] = {base[0], base[1], base[2], 2.0};
        t.GetRealtimePos(r, pos, area(sq));
        QCOMPARE(r[3], 2.0);
    }
    const double sent[] = {3.0, 3.0, 0.0, 0.0, 0.0, 0.0, 3.9};
    const double want[] = {2.25, 2.5, 2.25, 2.0, 0.0, 0.0, 3.9};
    for (int i = 0; i < 7; ++i) {
        double r[4] = {base[0], base[1], base[2], sent[i]};
        t.GetRealtimePos(r, pos, area(sq));
        QVERIFY2(std::fabs(r[3] - want[i]) < 1e-12, qPrintable(QString("step %1: %2").arg(i).arg(r[3])));
    }
}

void TestTsdoa::noLimitingDuringWarmUp() {
    TSDOAPositioning s;
    QVERIFY(s.SetBasePosition(layout(kTriangle).data(), 3));
    s.SetPosDimension(2);
    double pos[2];
    double r1[3] = {2.0, 2.0, 2.0}, r2[3] = {2.0, 2.0, 3.0}, r3[3] = {2.0, 2.0, 0.0};
    s.GetRealtimePos(r1, pos, area(kTriangle));
    s.GetRealtimePos(r2, pos, area(kTriangle));
    QCOMPARE(r2[2], 3.0);
    s.GetRealtimePos(r3, pos, area(kTriangle));
    QCOMPARE(r3[2], 0.0);
}

void TestTsdoa::settingAnchorsAgainRestartsWarmUp() {
    // After the layout is set again the previous ranges are zero; limiting against them
    // would hold every range at 0.25 m, then 0.5 m ... for many calls.
    TSDOAPositioning s;
    QVERIFY(s.SetBasePosition(layout(kTriangle).data(), 3));
    s.SetPosDimension(2);
    warm_up(s);
    warm_up(s);
    const std::vector<std::array<double, 3>> moved = {{0, 0, 0}, {6, 0, 0}, {0, 6, 0}};
    QVERIFY(s.SetBasePosition(layout(moved).data(), 3));
    const std::array<double, 3> tag{2, 3, 0};
    for (int call = 0; call < 5; ++call) {
        std::vector<double> r = ranges(moved, tag, true);
        const std::vector<double> sent = r;
        double pos[2];
        QCOMPARE(s.GetRealtimePos(r.data(), pos, area(moved)), SUCCESSFUL);
        QVERIFY(r == sent);
        QVERIFY(std::fabs(pos[0] - tag[0]) < 1e-9 && std::fabs(pos[1] - tag[1]) < 1e-9);
    }
    // ... and from the sixth call on limiting is back.
    std::vector<double> r = ranges(moved, tag, true);
    r[0] += 1.0;
    double pos[2];
    s.GetRealtimePos(r.data(), pos, area(moved));
    QVERIFY(std::fabs(r[0] - (ranges(moved, tag, true)[0] + 0.25)) < 1e-12);
}

void TestTsdoa::singularGroupIsSkipped() {
    // Anchors 0, 1, 2 lie on one line seen from above (different heights): their group
    // has no solution. The three other groups with anchor 3 still place the tag.
    const std::vector<std::array<double, 3>> a = {{0, 0, 0}, {2, 2, 1}, {4, 4, 0}, {4, 0, 0}};
    TSDOAPositioning s;
    QVERIFY(s.SetBasePosition(layout(a).data(), 4));
    s.SetPosDimension(2);
    const std::array<double, 3> tag{3, 1, 0};
    std::vector<double> r = ranges(a, tag, true);
    double pos[2];
    QCOMPARE(s.GetRealtimePos(r.data(), pos, area(a)), SUCCESSFUL);
    QVERIFY(std::fabs(pos[0] - 3.0) < 1e-9);
    QVERIFY(std::fabs(pos[1] - 1.0) < 1e-9);
}

void TestTsdoa::smoothingStartsFromFirstPosition() {
    // The warm-up passes without a single position (no area): the first position after
    // it is taken as it is, not pulled 89 % towards (0, 0).
    TSDOAPositioning s;
    QVERIFY(s.SetBasePosition(layout(kTriangle).data(), 3));
    s.SetPosDimension(2);
    const std::array<double, 3> tag{1, 2, 0};
    double pos[2];
    for (int i = 0; i < 5; ++i) {
        std::vector<double> r = ranges(kTriangle, tag, true);
        QCOMPARE(s.GetRealtimePos(r.data(), pos, QVector<QPointF>()), ERROR_BASE_CONFIGURATION_NOT_VALID);
    }
    std::vector<double> r = ranges(kTriangle, tag, true);
    QCOMPARE(s.GetRealtimePos(r.data(), pos, area(kTriangle)), SUCCESSFUL);
    QVERIFY(std::fabs(pos[0] - 1.0) < 1e-9 && std::fabs(pos[1] - 2.0) < 1e-9);

    // Setting the dimension again clears the previous position the same way.
    s.SetPosDimension(2);
    const std::array<double, 3> tag2{1.2, 2.0, 0};
    r = ranges(kTriangle, tag2, true);
    QCOMPARE(s.GetRealtimePos(r.data(), pos, area(kTriangle)), SUCCESSFUL);
    QVERIFY(std::fabs(pos[0] - 1.2) < 1e-9);
}

void TestTsdoa::areaMargin_data() {
    QTest::addColumn<double>("left"); // x of the leftmost area point
    QTest::addColumn<int>("code");
    // The fix is (3, 4) exactly; the area lies right of it by 2.0 or 2.001 m.
    QTest::newRow("2.0 m left of the area") << 5.0 << int(SUCCESSFUL);
    QTest::newRow("2.001 m left of the area") << 5.001 << int(ERROR_BASE_CONFIGURATION_NOT_VALID);
}

void TestTsdoa::areaMargin() {
    QFETCH(double, left);
    QFETCH(int, code);
    const std::vector<std::array<double, 3>> tri = {{0, 0, 0}, {6, 0, 0}, {0, 8, 0}};
    TSDOAPositioning s;
    QVERIFY(s.SetBasePosition(layout(tri).data(), 3));
    s.SetPosDimension(2);
    double r[3] = {5.0, 5.0, 5.0}, pos[2] = {0, 0};
    const QVector<QPointF> a{QPointF(left, 0), QPointF(left + 4, 8)};
    QCOMPARE(int(s.GetRealtimePos(r, pos, a)), code);
    if (code == SUCCESSFUL) {
        QCOMPARE(pos[0], 3.0);
        QCOMPARE(pos[1], 4.0);
    }
}

void TestTsdoa::smoothingWeights() {
    TSDOAPositioning s;
    QVERIFY(s.SetBasePosition(layout(kTriangle).data(), 3));
    s.SetPosDimension(2);
    warm_up(s); // previous position (1, 1)
    std::vector<double> r = ranges(kTriangle, {1.2, 1, 0}, true);
    double pos[2];
    QCOMPARE(s.GetRealtimePos(r.data(), pos, area(kTriangle)), SUCCESSFUL);
    QVERIFY(std::fabs(pos[0] - (1.2 * 0.11 + 1.0 * 0.89)) < 1e-9);
    QVERIFY(std::fabs(pos[1] - 1.0) < 1e-9);
}

void TestTsdoa::randomLayouts() {
    // 3 to 8 anchors around a room (each at its own share of the circle, 4 to 6 m from
    // the centre; in space the heights alternate 0..1 m / 2..3 m), the tag within 2 m of
    // the centre. First call (no smoothing): exact ranges give the tag to 1e-6 m. Ranges
    // off by up to +-5 cm stay within 0.2 m in the plane (worst seen 0.10 m). In space the
    // mean takes every quadruple whose fix passes the area test, unweighted, and a nearly
    // flat quadruple multiplies the range error many times: the bound there is 4 m across
    // and 12 m in all (worst seen 1.9 m and 5.6 m). Collinear (plane), coplanar (space) and fully duplicate layouts
    // give a failure code and leave Pos alone.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3), rad(4, 6), low(0, 1), high(2, 3), tr(0, 2),
        ta(0, 2 * M_PI), th(0.5, 2.5), noise(-0.05, 0.05), u(-10, 10);
    double worst2 = 0, worst3 = 0, worst3h = 0;
    for (int round = 0; round < 300; ++round) {
        for (int dim : {2, 3}) {
            const int n = dim + 1 + round % (8 - dim);
            const QByteArray where = "round " + QByteArray::number(round) + " dim " + QByteArray::number(dim);
            std::vector<std::array<double, 3>> a;
            for (int k = 0; k < n; ++k) {
                const double ang = 2 * M_PI * k / n + jitter(rng), r = rad(rng);
                a.push_back({5 + r * std::cos(ang), 5 + r * std::sin(ang), dim == 3 ? (k % 2 ? high(rng) : low(rng)) : 0});
            }
            const double ang = ta(rng), rr = tr(rng);
            const std::array<double, 3> tag{5 + rr * std::cos(ang), 5 + rr * std::sin(ang), dim == 3 ? th(rng) : 0.0};
            for (bool noisy : {false, true}) {
                TSDOAPositioning s;
                QVERIFY(s.SetBasePosition(layout(a).data(), n));
                s.SetPosDimension(dim);
                std::vector<double> r = ranges(a, tag, false);
                if (noisy)
                    for (double& v : r)
                        v += noise(rng);
                double pos[3] = {0, 0, 0};
                QVERIFY2(s.GetRealtimePos(r.data(), pos, area(a)) == SUCCESSFUL, where);
                double e = 0;
                for (int k = 0; k < dim; ++k)
                    e += (pos[k] - tag[k]) * (pos[k] - tag[k]);
                e = std::sqrt(e);
                if (!noisy)
                    QVERIFY2(e < 1e-6, where);
                else if (dim == 2)
                    worst2 = std::fmax(worst2, e);
                else {
                    worst3 = std::fmax(worst3, e);
                    worst3h = std::fmax(worst3h, std::hypot(pos[0] - tag[0], pos[1] - tag[1]));
                }
            }

            // Degenerate: every anchor on one line (plane) or one tilted plane (space), or
            // every anchor at one point.
            const double bx = u(rng), by = u(rng), bz = u(rng) * 0.3;
            const double dx = u(rng), dy = u(rng), dz = u(rng) * 0.3, ex = u(rng), ey = u(rng), ez = u(rng) * 0.3;
            std::vector<std::array<double, 3>> bad, same;
            std::uniform_real_distribution<double> t(-1, 1);
            for (int k = 0; k < n; ++k) {
                const double p = t(rng), q = dim == 3 ? t(rng) : 0.0;
                bad.push_back({bx + p * dx + q * ex, by + p * dy + q * ey, bz + p * dz + q * ez});
                same.push_back({bx, by, bz});
            }
            if (dim == 2)
                for (auto& b : bad)
                    b[2] = 0; // one line in the plane
            for (const auto* set : {&bad, &same}) {
                TSDOAPositioning s;
                QVERIFY(s.SetBasePosition(layout(*set).data(), n));
                s.SetPosDimension(dim);
                std::vector<double> r = ranges(*set, tag, false);
                double pos[3] = {-7, -7, -7};
                const TSDOAResult res = s.GetRealtimePos(r.data(), pos, area(*set));
                QVERIFY2(res == ERROR_BASE_CONFIGURATION_NOT_VALID || res == ERROR_UNKNOWN, where);
                QCOMPARE(pos[0], -7.0);
            }
        }
    }
    qInfo("worst error with +-5 cm: plane %.3f m, space %.3f m (across %.3f m)", worst2, worst3, worst3h);
    QVERIFY(worst2 < 0.2);
    QVERIFY(worst3h < 4.0);
    QVERIFY(worst3 < 12.0);
}

UWB_TEST_MAIN(TestTsdoa)
#include "tst_tsdoa.moc"
