// Position solving of the TWR views through the pipeline's method dispatch: the anchor gate, the
// mean of trilateration fixes, which ranges each method reads, methods and dimensions without a
// solver, the 3D method's own verdict, the start point of the iterative methods, the per-tag
// multi-anchor solvers (anchor changes, a changed dimension, tags outside the old table) and
// the limit on the number of tags with state.
#include <QtTest>

#include <cmath>

#include "TwrPipeline.h"
#include "TwrPositionDecode.h"
#include "testsupport.h"

namespace {

struct P3 {
    double x, y, z;
};

// A view's parameter record with the given anchors (shown) and everything else hidden.
void placeAnchors(TwrViewPara& para, TwrLayout layout, const QVector<P3>& anchors) {
    makeDefaultTwrAnchors(para.anch_para, layout);
    for (int i = 0; i < anchors.size(); ++i) {
        twr_Anch_t* a = para.anch_para.value(i);
        a->x = anchors[i].x;
        a->y = anchors[i].y;
        a->z = anchors[i].z;
        a->is_Show = true;
    }
}

int mm(const P3& a, const P3& t) {
    return int(std::lround(1000.0 * std::sqrt((a.x - t.x) * (a.x - t.x) + (a.y - t.y) * (a.y - t.y) +
                                              (a.z - t.z) * (a.z - t.z))));
}

// A record of the tag at `t` with exact ranges to the anchors in `mask`, filtered ranges equal.
hd_twrpara_t exact(uint16_t tag, const QVector<P3>& anchors, uint16_t mask, const P3& t) {
    hd_twrpara_t hd;
    hd.hw.tagid = tag;
    hd.hw.mask = mask;
    for (int i = 0; i < anchors.size(); ++i)
        if ((mask >> i) & 1u)
            hd.sw.kalmanrange[i] = hd.hw.range[i] = mm(anchors[i], t);
    return hd;
}

bool near(const vec3d_t& p, const P3& t, double tol) {
    return std::fabs(p.x - t.x) < tol && std::fabs(p.y - t.y) < tol && std::fabs(p.z - t.z) < tol;
}

// Collects the pipeline's debug lines.
QStringList* g_lines = nullptr;
QtMessageHandler g_previous = nullptr;
void collect(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (g_lines && ctx.category && QByteArray(ctx.category) == "uwb.twr.pipeline")
        g_lines->append(msg);
    else if (g_previous)
        g_previous(type, ctx, msg);
}
struct LineCollector {
    QStringList lines;
    LineCollector() {
        g_lines = &lines;
        g_previous = qInstallMessageHandler(collect);
    }
    ~LineCollector() {
        qInstallMessageHandler(g_previous);
        g_lines = nullptr;
    }
    int count(const QString& prefix) const {
        int n = 0;
        for (const QString& l : lines)
            n += l.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

const QVector<P3> kSquare = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};

} // namespace

Q_DECLARE_METATYPE(P3)

class TestTwrSolve : public QObject {
    Q_OBJECT

private slots:
    void statistics_data();
    void statistics();
    void trilaterationMean_data();
    void trilaterationMean();
    void subsetsTried_data();
    void subsetsTried();
    void gate_data();
    void gate();
    void rangesEachMethodReads_data();
    void rangesEachMethodReads();
    void noSolverNoPosition_data();
    void noSolverNoPosition();
    void kalmanMethodShownAnchors();
    void kalmanMethodTakesSolverVerdict();
    void iterativeMethodsStartFromLastPosition_data();
    void iterativeMethodsStartFromLastPosition();
    void gaussNewtonAnchorHeights_data();
    void gaussNewtonAnchorHeights();
    void tsdoaAnchorChangeReachesEveryTag();
    void tsdoaDimensionChangeApplies();
    void tsdoaUsesAnchorsZeroToSeven();
    void tsdoaTagsOutsideOldTable_data();
    void tsdoaTagsOutsideOldTable();
    void tagCapacity();
};

void TestTwrSolve::statistics_data() {
    QTest::addColumn<quint16>("mask");
    QTest::addColumn<int>("count");
    QTest::newRow("none") << quint16(0) << 0;
    QTest::newRow("all") << quint16(0xFFFF) << 16;
    QTest::newRow("bits 0 and 15") << quint16(0x8001) << 2;
    QTest::newRow("anchors 8, 9, 10") << quint16(0x0700) << 3;
}

void TestTwrSolve::statistics() {
    QFETCH(quint16, mask);
    QTEST(twrStatistics(mask), "count");
}

void TestTwrSolve::trilaterationMean_data() {
    QTest::addColumn<QVector<P3>>("anchors");
    QTest::addColumn<int>("dimen");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    QTest::addColumn<QString>("failLine");
    QTest::newRow("three equal ranges: the circumcentre")
        << kSquare << 0 << true << 5.0 << 5.0 << 0.0 << QString();
    QTest::newRow("anchors on one line") << QVector<P3>{{0, 0, 0}, {5, 0, 0}, {10, 0, 0}} << 0 << false << 0.0 << 0.0
                                         << 0.0 << QStringLiteral("二维定位失败 i:0, j:1, k:2");
    QTest::newRow("dimension 2") << kSquare << 2 << false << 0.0 << 0.0 << 0.0 << QString();
}

void TestTwrSolve::trilaterationMean() {
    QFETCH(QVector<P3>, anchors);
    QFETCH(int, dimen);
    QFETCH(bool, valid);
    QFETCH(QString, failLine);
    TwrViewPara para;
    placeAnchors(para, TwrLayout::Product, anchors);
    bool changed = true;
    TwrPipeline pipeline(twrPipelineLayout(TwrLayout::Product), &para, &changed);
    const int ranges[16] = {7071, 7071, 7071};
    vec3d_t pos;
    pos.z = 9.0;
    LineCollector log;
    QCOMPARE(pipeline.LSPositionData(0x0007, ranges, dimen, &pos), valid);
    if (valid) {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, z);
        QVERIFY(near(pos, P3{x, y, z}, 1e-9));
    } else {
        QCOMPARE(pos.x, 0.0);
        QCOMPARE(pos.z, 9.0); // untouched
    }
    if (!failLine.isEmpty()) {
        QCOMPARE(log.count(QStringLiteral("二维定位失败")), 1);
        QVERIFY(log.lines.first().startsWith(failLine));
    }
}

// The mean tries every triple (plane) or quadruple (space) of the masked anchors: with all 16
// anchors 560 and 1820, with anchors 0 to 7 56 and 70. In space every subset leaves a line.
void TestTwrSolve::subsetsTried_data() {
    QTest::addColumn<quint16>("mask");
    QTest::addColumn<int>("quadruples");
    QTest::newRow("16 anchors") << quint16(0xFFFF) << 1820;
    QTest::newRow("anchors 0 to 7") << quint16(0x00FF) << 70;
    QTest::newRow("anchors 8 to 11") << quint16(0x0F00) << 1;
}

void TestTwrSolve::subsetsTried() {
    QFETCH(quint16, mask);
    QFETCH(int, quadruples);
    QVector<P3> anchors;
    for (int i = 0; i < 16; ++i)
        anchors << P3{5 + 5 * std::cos(0.4 * i), 5 + 5 * std::sin(0.4 * i), i % 2 ? 2.8 : 0.3};
    TwrViewPara para;
    placeAnchors(para, TwrLayout::Product, anchors);
    bool changed = true;
    TwrPipeline pipeline(twrPipelineLayout(TwrLayout::Product), &para, &changed);
    const P3 t{4.0, 6.0, 1.2};
    const hd_twrpara_t hd = exact(1, anchors, mask, t);
    vec3d_t pos;
    LineCollector log;
    QVERIFY(pipeline.LSPositionData(mask, hd.sw.kalmanrange, 1, &pos));
    QCOMPARE(log.count(QStringLiteral("三维定位成功")) + log.count(QStringLiteral("三维定位失败")), quadruples);
    QVERIFY(near(pos, t, 1e-3));
}

void TestTwrSolve::gate_data() {
    QTest::addColumn<quint16>("mask");
    QTest::addColumn<int>("dimen");
    QTest::addColumn<bool>("solves");
    QTest::newRow("plane, two anchors") << quint16(0x0003) << 0 << false;
    QTest::newRow("plane, three anchors") << quint16(0x0007) << 0 << true;
    QTest::newRow("space, three anchors") << quint16(0x0007) << 1 << false;
    QTest::newRow("plane, anchors 8, 9, 10") << quint16(0x0700) << 0 << true;
    QTest::newRow("plane, anchor 7 and one other") << quint16(0x0081) << 0 << false;
}

void TestTwrSolve::gate() {
    QFETCH(quint16, mask);
    QFETCH(int, dimen);
    QFETCH(bool, solves);
    QVector<P3> anchors(16, P3{0, 0, 0});
    anchors[0] = {0, 0, 0};
    anchors[1] = {10, 0, 0};
    anchors[2] = {0, 10, 0};
    anchors[7] = {10, 10, 0};
    anchors[8] = {0, 0, 0};
    anchors[9] = {10, 0, 0};
    anchors[10] = {0, 10, 0};
    TwrViewPara para;
    placeAnchors(para, TwrLayout::Product, anchors);
    para.base_para.arithmetic.method = Cfg_Arithmetic_TS_AVG;
    para.base_para.arithmetic.dimen = uint8_t(dimen);
    bool changed = true;
    TwrPipeline pipeline(twrPipelineLayout(TwrLayout::Product), &para, &changed);
    hd_twrpara_t hd = exact(1, anchors, mask, P3{5, 5, 0});
    LineCollector log;
    pipeline.calculateCoordData(&hd);
    QCOMPARE(hd.sw.Coord_valid, solves);
    if (!solves)
        QVERIFY(log.lines.isEmpty()); // stopped before any subset was tried
}

// Methods 0 and 1 read the filtered ranges, 2 and 3 the raw ones: a record whose two sets
// place the tag at different points shows which one a method took.
void TestTwrSolve::rangesEachMethodReads_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("filtered");
    QTest::newRow("0 mean of fixes") << 0 << true;
    QTest::newRow("1 multi-anchor") << 1 << true;
    QTest::newRow("2 Gauss-Newton") << 2 << false;
    QTest::newRow("3 3D pipeline") << 3 << false;
}

void TestTwrSolve::rangesEachMethodReads() {
    QFETCH(int, method);
    QFETCH(bool, filtered);
    const QVector<P3> anchors = {{0, 0, 0.5}, {10, 0, 2.5}, {10, 8, 0.5}, {0, 8, 2.5}, {5, 4, 3.0}};
    TwrViewPara para;
    placeAnchors(para, TwrLayout::Product, anchors);
    para.base_para.arithmetic.method = uint8_t(method);
    para.base_para.arithmetic.dimen = 1;
    bool changed = true;
    TwrPipeline pipeline(twrPipelineLayout(TwrLayout::Product), &para, &changed);
    const P3 raw{3, 2, 1.2}, smooth{6, 5, 1.2};
    hd_twrpara_t hd = exact(1, anchors, 0x001F, raw);
    const hd_twrpara_t other = exact(1, anchors, 0x001F, smooth);
    std::copy(std::begin(other.sw.kalmanrange), std::end(other.sw.kalmanrange), std::begin(hd.sw.kalmanrange));
    pipeline.calculateCoordData(&hd);
    QVERIFY(hd.sw.Coord_valid);
    QVERIFY2(near(hd.sw.pos_loc, filtered ? smooth : raw, 0.05),
             qPrintable(QStringLiteral("%1 %2 %3").arg(hd.sw.pos_loc.x).arg(hd.sw.pos_loc.y).arg(hd.sw.pos_loc.z)));
}

void TestTwrSolve::noSolverNoPosition_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("dimen");
    QTest::addColumn<bool>("rangesZero");
    QTest::newRow("method 4") << 4 << 0 << false;
    QTest::newRow("method 255") << 255 << 0 << false;
    QTest::newRow("dimension 2, method 0") << 0 << 2 << false;
    QTest::newRow("dimension 2, method 1") << 1 << 2 << false;
    for (int m = 0; m < 4; ++m)
        QTest::newRow(qPrintable(QStringLiteral("mask bits without ranges, method %1").arg(m))) << m << 0 << true;
}

void TestTwrSolve::noSolverNoPosition() {
    QFETCH(int, method);
    QFETCH(int, dimen);
    QFETCH(bool, rangesZero);
    const QVector<P3> anchors = {{0, 0, 2}, {10, 0, 2}, {10, 8, 2}, {0, 8, 2}};
    TwrViewPara para;
    placeAnchors(para, TwrLayout::Product, anchors);
    para.base_para.arithmetic.method = uint8_t(method);
    para.base_para.arithmetic.dimen = uint8_t(dimen);
    bool changed = true;
    TwrPipeline pipeline(twrPipelineLayout(TwrLayout::Product), &para, &changed);
    for (int k = 0; k < 3; ++k) {
        hd_twrpara_t hd = rangesZero ? hd_twrpara_t() : exact(1, anchors, 0x000F, P3{4, 3, 1});
        hd.hw.tagid = 1;
        hd.hw.mask = 0x000F;
        pipeline.calculateCoordData(&hd);
        QVERIFY(!hd.sw.Coord_valid);
        QCOMPARE(hd.sw.pos_loc.x, 0.0);
    }
}

// The 3D pipeline takes every shown anchor, mask or not: a shown anchor without a range gives
// no position; a hidden anchor with a range is left out.
void TestTwrSolve::kalmanMethodShownAnchors() {
    const QVector<P3> anchors = {{0, 0, 0.5}, {10, 0, 2.5}, {10, 8, 0.5}, {0, 8, 2.5}, {5, 4, 3.0}};
    TwrViewPara para;
    placeAnchors(para, TwrLayout::Product, anchors);
    para.base_para.arithmetic.method = Cfg_Arithmetic_NT_KALMAN;
    bool changed = true;
    TwrPipeline pipeline(twrPipelineLayout(TwrLayout::Product), &para, &changed);
    const P3 t{3, 2, 1};

    hd_twrpara_t missing = exact(41, anchors, 0x000F, t);
    pipeline.calculateCoordData(&missing);
    QVERIFY(!missing.sw.Coord_valid);

    para.anch_para.value(4)->is_Show = false;
    hd_twrpara_t hidden = exact(41, anchors, 0x001F, t);
    hidden.hw.range[4] = 99999; // would pull the fix far off if it took part
    pipeline.calculateCoordData(&hidden);
    QVERIFY(hidden.sw.Coord_valid);
    QVERIFY(std::fabs(hidden.sw.pos_loc.x - t.x) < 0.1 && std::fabs(hidden.sw.pos_loc.y - t.y) < 0.1);
}

// Shown anchors on one line cannot place a tag: the 3D pipeline says so and the record gets
// no position.
void TestTwrSolve::kalmanMethodTakesSolverVerdict() {
    const QVector<P3> anchors = {{0, 0, 1}, {5, 0, 1}, {10, 0, 1}};
    TwrViewPara para;
    placeAnchors(para, TwrLayout::Product, anchors);
    para.base_para.arithmetic.method = Cfg_Arithmetic_NT_KALMAN;
    bool changed = true;
    TwrPipeline pipeline(twrPipelineLayout(TwrLayout::Product), &para, &changed);
    hd_twrpara_t hd = exact(42, anchors, 0x0007, P3{4, 3, 1});
    pipeline.calculateCoordData(&hd);
    QVERIFY(!hd.sw.Coord_valid);
}

// Four anchors on the floor and one on a mast. The first record has all five and places the
// tag in space; the second has only the floor anchors, whose ranges say nothing about the
// height from a start at the floor (the normal matrix has no height column there). From the
// tag's last position both iterative methods find the tag again.
void TestTwrSolve::iterativeMethodsStartFromLastPosition_data() {
    QTest::addColumn<int>("method");
    QTest::newRow("2 Gauss-Newton") << 2;
    QTest::newRow("3 3D pipeline") << 3;
}

void TestTwrSolve::iterativeMethodsStartFromLastPosition() {
    QFETCH(int, method);
    const QVector<P3> anchors = {{0, 0, 0}, {8, 0, 0}, {8, 6, 0}, {0, 6, 0}, {4, 3, 3}};
    TwrViewPara para;
    placeAnchors(para, TwrLayout::Product, anchors);
    para.base_para.arithmetic.method = uint8_t(method);
    para.base_para.arithmetic.dimen = 1;
    bool changed = true;
    TwrPipeline pipeline(twrPipelineLayout(TwrLayout::Product), &para, &changed);
    const P3 t{3, 2, 1.5};
    const uint16_t tag = 500 + uint16_t(method);
    hd_twrpara_t first = exact(tag, anchors, 0x001F, t);
    pipeline.calculateCoordData(&first);
    QVERIFY(first.sw.Coord_valid);
    QVERIFY(near(first.sw.pos_loc, t, 0.05));

    para.anch_para.value(4)->is_Show = false; // the 3D pipeline takes every shown anchor
    for (int k = 0; k < 3; ++k) {
        hd_twrpara_t next = exact(tag, anchors, 0x000F, t);
        pipeline.calculateCoordData(&next);
        QVERIFY(next.sw.Coord_valid);
        QVERIFY2(near(next.sw.pos_loc, t, 0.05), qPrintable(QString::number(next.sw.pos_loc.z)));
    }
}

// Method 2 over anchor layouts of one height and of several, in both dimensions: every frame of
// a run gives a position near the tag's. Where the anchors stand at one height and the tag at
// theirs, the fix in space has no height direction (no position at all before); the fix then
// lies in the anchors' plane. Where the height can be solved it comes out as before, also below
// anchors of one height (the start point lies below them). Ranges carry a few centimetres of
// error in the rows that say so; a run of frames also starts from the tag's last position.
void TestTwrSolve::gaussNewtonAnchorHeights_data() {
    QTest::addColumn<QVector<double>>("heights"); // of the anchors at the room's corners
    QTest::addColumn<P3>("tag");
    QTest::addColumn<int>("dimen");
    QTest::addColumn<int>("errorMm"); // largest range error
    QTest::addColumn<P3>("expected");
    QTest::addColumn<double>("tolerance");
    const QVector<double> floor{0, 0, 0, 0}, ceiling{2.5, 2.5, 2.5, 2.5}, stepped{0, 3, 0, 3},
        nearlyLevel{0, 0.02, 0, 0.02}, beyondLevel{0, 0.5, 0, 0.5};
    for (int dimen : {0, 1}) {
        const QString d = dimen ? QStringLiteral(", space") : QStringLiteral(", plane");
        QTest::newRow(qPrintable("anchors at 0, tag at their height" + d))
            << floor << P3{3, 5, 0} << dimen << 0 << P3{3, 5, 0} << 0.01;
        QTest::newRow(qPrintable("anchors at 0, tag at their height, range errors" + d))
            << floor << P3{3, 5, 0} << dimen << 30 << P3{3, 5, 0} << 0.06;
        QTest::newRow(qPrintable("anchors at 2.5, tag at their height, range errors" + d))
            << ceiling << P3{6, 2, 2.5} << dimen << 30 << P3{6, 2, 2.5} << 0.06;
        QTest::newRow(qPrintable("anchors at 2.5, tag 1.5 m below" + d))
            << ceiling << P3{3, 5, 1} << dimen << 0 << P3{3, 5, 1} << 0.01;
        QTest::newRow(qPrintable("anchors at 0, 3, 0, 3" + d))
            << stepped << P3{3, 5, 1.2} << dimen << 0 << P3{3, 5, 1.2} << 0.01;
        QTest::newRow(qPrintable("anchors 2 cm apart in height, tag at their height" + d))
            << nearlyLevel << P3{3, 5, 0.01} << dimen << 0 << P3{3, 5, 0.01} << 0.02;
    }
    // Not at one height: no plane to fall back on; the height is solved as before.
    QTest::newRow("anchors 0.5 m apart in height, tag between them")
        << beyondLevel << P3{3, 5, 0.25} << 0 << 0 << P3{3, 5, 0.25} << 0.01;
}

void TestTwrSolve::gaussNewtonAnchorHeights() {
    QFETCH(QVector<double>, heights);
    QFETCH(P3, tag);
    QFETCH(int, dimen);
    QFETCH(int, errorMm);
    QFETCH(P3, expected);
    QFETCH(double, tolerance);
    const QVector<P3> anchors = {
        {0, 0, heights[0]}, {10, 0, heights[1]}, {10, 8, heights[2]}, {0, 8, heights[3]}};
    for (TwrLayout layout : {TwrLayout::Product, TwrLayout::Module}) {
        TwrViewPara para;
        placeAnchors(para, layout, anchors);
        para.base_para.arithmetic.method = Cfg_Arithmetic_LS_SMOOTH;
        para.base_para.arithmetic.dimen = uint8_t(dimen);
        bool changed = true;
        TwrPipeline pipeline(twrPipelineLayout(layout), &para, &changed);
        for (int frame = 0; frame < 6; ++frame) {
            hd_twrpara_t hd = exact(7, anchors, 0x000F, tag);
            for (int i = 0; i < 4; ++i)
                hd.hw.range[i] += ((i + frame) % 3 - 1) * errorMm;
            pipeline.calculateCoordData(&hd);
            const QString where = QStringLiteral("frame %1 of the %2 view: (%3, %4, %5)")
                                      .arg(frame)
                                      .arg(layout == TwrLayout::Product ? "product" : "module")
                                      .arg(hd.sw.pos_loc.x)
                                      .arg(hd.sw.pos_loc.y)
                                      .arg(hd.sw.pos_loc.z);
            QVERIFY2(hd.sw.Coord_valid && near(hd.sw.pos_loc, expected, tolerance), qPrintable(where));
        }
    }
}

// An anchor moved on the console page reaches every tag's solver at the next fix of any tag,
// and the view's flag is cleared once.
void TestTwrSolve::tsdoaAnchorChangeReachesEveryTag() {
    QVector<P3> anchors = {{0, 0, 0}, {8, 0, 0}, {8, 6, 0}, {0, 6, 0}};
    TwrViewPara para;
    placeAnchors(para, TwrLayout::Product, anchors);
    bool changed = true;
    TwrPipeline pipeline(twrPipelineLayout(TwrLayout::Product), &para, &changed);
    const P3 a{3, 2, 0}, b{5, 4, 0};
    vec3d_t pos;
    for (int k = 0; k < 2; ++k) {
        QVERIFY(pipeline.TSDOAPosionData(1, 0x000F, exact(1, anchors, 0x000F, a).sw.kalmanrange, 0, &pos));
        QVERIFY(!changed);
        QVERIFY(near(pos, a, 1e-3));
        QVERIFY(pipeline.TSDOAPosionData(2, 0x000F, exact(2, anchors, 0x000F, b).sw.kalmanrange, 0, &pos));
        QVERIFY(near(pos, b, 1e-3));
    }
    anchors[2] = {8, 9, 0};
    para.anch_para.value(2)->y = 9;
    changed = true;
    QVERIFY(pipeline.TSDOAPosionData(1, 0x000F, exact(1, anchors, 0x000F, a).sw.kalmanrange, 0, &pos));
    QVERIFY(!changed);
    QVERIFY(near(pos, a, 1e-3));
    QVERIFY(pipeline.TSDOAPosionData(2, 0x000F, exact(2, anchors, 0x000F, b).sw.kalmanrange, 0, &pos));
    QVERIFY2(near(pos, b, 1e-3), qPrintable(QStringLiteral("%1 %2").arg(pos.x).arg(pos.y)));
}

// A tag first solved in the plane follows a later change of the dimension setting.
void TestTwrSolve::tsdoaDimensionChangeApplies() {
    const QVector<P3> anchors = {{0, 0, 0.3}, {8, 0, 2.8}, {8, 6, 0.3}, {0, 6, 2.8}, {4, 0, 1.5}, {4, 6, 2.2}};
    TwrViewPara para;
    placeAnchors(para, TwrLayout::Product, anchors);
    bool changed = true;
    TwrPipeline pipeline(twrPipelineLayout(TwrLayout::Product), &para, &changed);
    const P3 t{3, 2, 1.2};
    const hd_twrpara_t hd = exact(9, anchors, 0x003F, t);
    vec3d_t pos;
    LineCollector log;
    QVERIFY(pipeline.TSDOAPosionData(9, 0x003F, hd.sw.kalmanrange, 0, &pos));
    QCOMPARE(pos.z, 0.0);
    QVERIFY(pipeline.TSDOAPosionData(9, 0x003F, hd.sw.kalmanrange, 1, &pos));
    QVERIFY2(near(pos, t, 0.01), qPrintable(QString::number(pos.z)));
    QVERIFY(pipeline.TSDOAPosionData(9, 0x003F, hd.sw.kalmanrange, 1, &pos));
    QCOMPARE(log.count(QStringLiteral("Dimen chage")), 2);
}

// The multi-anchor solver forms its fixes from anchors 0 to 7: a tag heard only by anchors 8
// to 15 gets no position by it, while the mean of fixes places it.
void TestTwrSolve::tsdoaUsesAnchorsZeroToSeven() {
    QVector<P3> anchors(16, P3{0, 0, 0});
    anchors[8] = {0, 0, 0};
    anchors[9] = {8, 0, 0};
    anchors[10] = {8, 6, 0};
    anchors[11] = {0, 6, 0};
    TwrViewPara para;
    placeAnchors(para, TwrLayout::Product, anchors);
    bool changed = true;
    TwrPipeline pipeline(twrPipelineLayout(TwrLayout::Product), &para, &changed);
    const hd_twrpara_t hd = exact(3, anchors, 0x0F00, P3{3, 2, 0});
    vec3d_t pos;
    QVERIFY(!pipeline.TSDOAPosionData(3, 0x0F00, hd.sw.kalmanrange, 0, &pos));
    QVERIFY(pipeline.LSPositionData(0x0F00, hd.sw.kalmanrange, 0, &pos));
}

void TestTwrSolve::tsdoaTagsOutsideOldTable_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<quint16>("tag");
    for (quint16 tag : {0, 63, 64, 255, 256, 65535}) {
        QTest::newRow(qPrintable(QStringLiteral("product, tag %1").arg(tag))) << int(TwrLayout::Product) << tag;
        QTest::newRow(qPrintable(QStringLiteral("module, tag %1").arg(tag))) << int(TwrLayout::Module) << tag;
    }
}

// Each tag address has a solver of its own, whatever its value; two tags never share one.
void TestTwrSolve::tsdoaTagsOutsideOldTable() {
    QFETCH(int, layout);
    QFETCH(quint16, tag);
    const QVector<P3> anchors = {{0, 0, 0}, {8, 0, 0}, {8, 6, 0}, {0, 6, 0}};
    TwrViewPara para;
    placeAnchors(para, TwrLayout(layout), anchors);
    bool changed = true;
    TwrPipeline pipeline(twrPipelineLayout(TwrLayout(layout)), &para, &changed);
    // Another tag, at another place, with an address that a table of 64 or 256 would share.
    const uint16_t other = uint16_t(tag ^ 0x0100);
    const P3 a{3, 2, 0}, b{6, 1, 0};
    vec3d_t pos;
    for (int k = 0; k < 12; ++k) {
        QVERIFY(pipeline.TSDOAPosionData(tag, 0x000F, exact(tag, anchors, 0x000F, a).sw.kalmanrange, 0, &pos));
        QVERIFY(near(pos, a, 1e-3));
        QVERIFY(pipeline.TSDOAPosionData(other, 0x000F, exact(other, anchors, 0x000F, b).sw.kalmanrange, 0, &pos));
        QVERIFY(near(pos, b, 1e-3));
    }
    QCOMPARE(pipeline.tagCount(), 2);
}

// Beyond the layout's tag capacity a new tag gets its ranges unfiltered and no position; the
// tags already known go on as before.
void TestTwrSolve::tagCapacity() {
    const QVector<P3> anchors = {{0, 0, 0}, {8, 0, 0}, {8, 6, 0}, {0, 6, 0}};
    TwrViewPara para;
    placeAnchors(para, TwrLayout::Product, anchors);
    para.base_para.arithmetic.method = Cfg_Arithmetic_TS_AVG;
    bool changed = true;
    TwrPipelineLayout layout = twrPipelineLayout(TwrLayout::Product);
    layout.tagCapacity = 2;
    TwrPipeline pipeline(layout, &para, &changed);
    const P3 t{3, 2, 0};
    for (uint16_t tag : {10, 11, 12, 10}) {
        hd_twrpara_t hd = exact(tag, anchors, 0x000F, t);
        std::fill(std::begin(hd.sw.kalmanrange), std::end(hd.sw.kalmanrange), 0);
        hd.hw.range[0] += 500; // the filter starts from the first range; this one is off
        pipeline.filterDistData(&hd);
        pipeline.calculateCoordData(&hd);
        const bool known = tag != 12;
        QCOMPARE(hd.sw.Coord_valid, known);
        QCOMPARE(hd.sw.kalmanrange[0], hd.hw.range[0]);
        QCOMPARE(pipeline.hasTag(tag), known);
    }
    QCOMPARE(pipeline.tagCount(), 2);

    // A jump in range tells them apart: a known tag's filter lags behind it, the tag beyond
    // capacity gets the range as it came.
    for (uint16_t tag : {10, 12}) {
        hd_twrpara_t hd = exact(tag, anchors, 0x000F, t);
        std::fill(std::begin(hd.sw.kalmanrange), std::end(hd.sw.kalmanrange), 0);
        const int before = hd.hw.range[0] + 500;
        hd.hw.range[0] += 1500;
        pipeline.filterDistData(&hd);
        if (tag == 12) {
            QCOMPARE(hd.sw.kalmanrange[0], hd.hw.range[0]);
        } else {
            QVERIFY2(hd.sw.kalmanrange[0] > before && hd.sw.kalmanrange[0] < hd.hw.range[0],
                     qPrintable(QStringLiteral("filtered %1 from %2 to %3")
                                    .arg(hd.sw.kalmanrange[0]).arg(before).arg(hd.hw.range[0])));
        }
    }
    QCOMPARE(pipeline.tagCount(), 2);
}

UWB_TEST_MAIN(TestTwrSolve)
#include "tst_twrsolve.moc"
