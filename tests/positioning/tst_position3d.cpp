// The 3D pipeline: range filter, Levenberg-Marquardt fix, Kalman filter, the matrix
// helpers, and the per-tag state of positioning_3D.

#include "Position_3D.h"
#include "testsupport.h"

#include <QtTest>

#include <cmath>
#include <cstdio>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

// Collects what the code under test prints to standard output.
class StdoutCapture {
public:
    StdoutCapture() {
        std::fflush(stdout);
        m_saved = dup(fileno(stdout));
        m_file = std::tmpfile();
        dup2(fileno(m_file), fileno(stdout));
    }
    QByteArray text() {
        finish();
        return m_text;
    }
    ~StdoutCapture() { finish(); }

private:
    void finish() {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        dup2(m_saved, fileno(stdout));
        close(m_saved);
        m_saved = -1;
        std::rewind(m_file);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, m_file)) > 0)
            m_text.append(buf, static_cast<int>(n));
        std::fclose(m_file);
    }
    int m_saved = -1;
    FILE* m_file = nullptr;
    QByteArray m_text;
};

double dist3(const double* a, const double* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Anchors around a room centred on (5, 5): own share of the circle each, 4 to 6 m out,
// heights alternating between 0..1 m and 2..3 m; the tag within 2 m of the centre.
void random_layout(std::mt19937& rng, int n, std::vector<double>& bases, double* tag) {
    std::uniform_real_distribution<double> jitter(-0.3, 0.3), rad(4.0, 6.0), low(0.0, 1.0), high(2.0, 3.0),
        tr(0.0, 2.0), ta(0.0, 2 * M_PI), th(0.5, 2.5);
    bases.clear();
    for (int k = 0; k < n; ++k) {
        const double ang = 2 * M_PI * k / n + jitter(rng), r = rad(rng);
        bases.push_back(5 + r * std::cos(ang));
        bases.push_back(5 + r * std::sin(ang));
        bases.push_back(k % 2 ? high(rng) : low(rng));
    }
    const double a = ta(rng), r = tr(rng);
    tag[0] = 5 + r * std::cos(a);
    tag[1] = 5 + r * std::sin(a);
    tag[2] = th(rng);
}

double (*as_bases(std::vector<double>& v))[3] { return reinterpret_cast<double(*)[3]>(v.data()); }

int next_tag = 1000; // every case takes fresh tags

// The pipeline prints its filtered ranges on every call; keep them out of the test log.
bool quiet_3D(int tag, double bases[][3], double* d, int n, double* x, double* y, double* z, double alpha,
              double dt, double* Q, double* R) {
    StdoutCapture cap;
    return positioning_3D(tag, bases, d, n, x, y, z, alpha, dt, Q, R);
}

} // namespace

class TestPosition3D : public QObject {
    Q_OBJECT
private slots:
    void cholesky();
    void matrixHelpers();
    void rangeFilter();
    void levenbergMarquardt();
    void kalmanFirstUpdate();
    void printsFilteredRanges();
    void tagsKeepTheirOwnState();
    void anchorLayoutChangeRestartsRangeFilter();
    void rejectsUndeterminedInput_data();
    void rejectsUndeterminedInput();
    void randomLayouts();
};

void TestPosition3D::cholesky() {
    double m[3][3] = {{4, 2, 2}, {2, 5, 3}, {2, 3, 6}};
    double* A[3] = {m[0], m[1], m[2]};
    int ok = -1;
    chol_decompose(A, 3, &ok);
    QCOMPARE(ok, 1);
    // L * L^T gives the matrix back; the upper triangle mirrors L.
    const double orig[3][3] = {{4, 2, 2}, {2, 5, 3}, {2, 3, 6}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k <= std::min(i, j); ++k)
                s += m[i][k] * m[j][k];
            QVERIFY(std::fabs(s - orig[i][j]) < 1e-12);
            QCOMPARE(m[i][j], m[j][i]);
        }
    double b[3] = {1, 2, 3}, y[3], x[3];
    forward_substitution(A, b, y, 3);
    backward_substitution(A, y, x, 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY(std::fabs(orig[i][0] * x[0] + orig[i][1] * x[1] + orig[i][2] * x[2] - b[i]) < 1e-12);

    double n[2][2] = {{1, 2}, {2, 1}}; // indefinite
    double* N[2] = {n[0], n[1]};
    chol_decompose(N, 2, &ok);
    QCOMPARE(ok, 0);
}

void TestPosition3D::matrixHelpers() {
    double a[2][3] = {{1, 2, 3}, {4, 5, 6}}, b[3][2] = {{1, 0}, {0, 1}, {1, 1}}, c[2][2], at[3][2];
    double* A[2] = {a[0], a[1]};
    double* B[3] = {b[0], b[1], b[2]};
    double* C[2] = {c[0], c[1]};
    double* AT[3] = {at[0], at[1], at[2]};
    matrix_multiply(A, B, C, 2, 3, 2);
    QCOMPARE(c[0][0], 4.0);
    QCOMPARE(c[0][1], 5.0);
    QCOMPARE(c[1][0], 10.0);
    QCOMPARE(c[1][1], 11.0);
    matrix_transpose(A, AT, 2, 3);
    QCOMPARE(at[2][0], 3.0);
    QCOMPARE(at[0][1], 4.0);
}

void TestPosition3D::rangeFilter() {
    PositioningContext ctx;
    init_context(&ctx, 2);
    double first[2] = {3.0, 4.0};
    uwb_filter(first, 0.02, &ctx);
    QCOMPARE(ctx.filtered_dis[0], 3.0);
    ctx.is_first_call = 0;
    double second[2] = {5.0, 4.0};
    uwb_filter(second, 0.02, &ctx);
    QVERIFY(std::fabs(ctx.filtered_dis[0] - 3.04) < 1e-12);
    QCOMPARE(ctx.filtered_dis[1], 4.0);
}

void TestPosition3D::levenbergMarquardt() {
    double bases[4][3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 3}};
    const double tag[3] = {1, 1, 1};
    double d[4];
    for (int i = 0; i < 4; ++i)
        d[i] = dist3(bases[i], tag);
    double x = 0.5, y = 0.5, z = 0.5;
    lm_uwb_positioning_3(bases, d, 4, &x, &y, &z);
    const double out[3] = {x, y, z};
    QVERIFY(dist3(out, tag) < 1e-6);

    x = 2.5, y = -1, z = 7; // no anchors: a zero step, the start comes back
    lm_uwb_positioning_3(bases, d, 0, &x, &y, &z);
    QCOMPARE(x, 2.5);
    QCOMPARE(y, -1.0);
    QCOMPARE(z, 7.0);
}

void TestPosition3D::kalmanFirstUpdate() {
    PositioningContext ctx;
    init_context(&ctx, 0);
    double meas[3] = {2, 3, 1}, Q[3] = {0.01, 0.01, 0.01}, R[3] = {0.001, 0.001, 0.001}, out[3];
    kalman_filter(meas, 0.1, Q, R, &ctx, out);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(out[i] < meas[i]);            // pulled towards the origin ...
        QVERIFY(out[i] > meas[i] * 0.998); // ... but only slightly
    }
    double again[3];
    kalman_filter(nullptr, 0.1, Q, R, &ctx, again); // no measurement: state kept
    for (int i = 0; i < 3; ++i)
        QCOMPARE(again[i], out[i]);
}

void TestPosition3D::printsFilteredRanges() {
    double bases[4][3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 3}};
    double d[4] = {3.0, 4.0, 2.5, 1.5};
    double Q[3] = {0.01, 0.01, 0.01}, R[3] = {0.001, 0.001, 0.001};
    double x = 1, y = 1, z = 1;
    const int tag = next_tag++;
    QByteArray first, second;
    {
        StdoutCapture cap;
        QVERIFY(positioning_3D(tag, bases, d, 4, &x, &y, &z, 0.02, 0.1, Q, R));
        first = cap.text();
    }
    QCOMPARE(first, QByteArray("Filtered UWB distances:\n  Distance[0] = 3.0000\n  Distance[1] = 4.0000\n"
                               "  Distance[2] = 2.5000\n  Distance[3] = 1.5000\n"));
    d[0] = 5.0;
    {
        StdoutCapture cap;
        QVERIFY(positioning_3D(tag, bases, d, 4, &x, &y, &z, 0.02, 0.1, Q, R));
        second = cap.text();
    }
    QVERIFY2(second.contains("  Distance[0] = 3.0400\n"), second);
}

void TestPosition3D::tagsKeepTheirOwnState() {
    // Two tags solved in turn end exactly where each ends when solved alone.
    double bases[5][3] = {{0, 0, 0}, {6, 0, 2}, {0, 6, 0}, {6, 6, 2}, {3, 3, 3}};
    const double tagA[3] = {1, 2, 1}, tagB[3] = {4.5, 4, 1.5};
    double dA[5], dB[5];
    for (int i = 0; i < 5; ++i) {
        dA[i] = dist3(bases[i], tagA);
        dB[i] = dist3(bases[i], tagB);
    }
    double Q[3] = {0.01, 0.01, 0.01}, R[3] = {0.01, 0.01, 0.01};
    auto run = [&](int tag, double* d, const double* start, int calls) {
        double p[3] = {start[0], start[1], start[2]};
        for (int k = 0; k < calls; ++k) {
            p[0] = start[0], p[1] = start[1], p[2] = start[2];
            quiet_3D(tag, bases, d, 5, &p[0], &p[1], &p[2], 0.3, 0.1, Q, R);
        }
        return std::vector<double>{p[0], p[1], p[2]};
    };
    const int aloneA = next_tag++, aloneB = next_tag++, mixA = next_tag++, mixB = next_tag++;
    const std::vector<double> refA = run(aloneA, dA, tagA, 6), refB = run(aloneB, dB, tagB, 6);
    std::vector<double> gotA, gotB;
    for (int k = 0; k < 6; ++k) {
        gotA = run(mixA, dA, tagA, 1);
        gotB = run(mixB, dB, tagB, 1);
    }
    QCOMPARE(gotA, refA);
    QCOMPARE(gotB, refB);
}

void TestPosition3D::anchorLayoutChangeRestartsRangeFilter() {
    // A tag first seen with 4 anchors, then with 8 and back with 4 others: every call
    // filters exactly its own anchors (no reading past the first call's array), and a
    // new layout starts its ranges afresh instead of mixing them with another anchor's.
    std::mt19937 rng(9);
    std::vector<double> b4, b8, b4b;
    double tag[3], unused[3];
    random_layout(rng, 8, b8, tag);
    b4.assign(b8.begin(), b8.begin() + 12);
    b4b.assign(b8.begin() + 12, b8.end());
    auto ranges = [&](std::vector<double>& b) {
        std::vector<double> r;
        for (size_t i = 0; i < b.size() / 3; ++i)
            r.push_back(dist3(&b[3 * i], tag));
        return r;
    };
    std::vector<double> r4 = ranges(b4), r8 = ranges(b8), r4b = ranges(b4b);
    (void)unused;
    double Q[3] = {0.01, 0.01, 0.01}, R[3] = {1e-12, 1e-12, 1e-12};
    const int id = next_tag++;
    for (auto* step : {&b4, &b8, &b4b}) {
        std::vector<double>& b = *step;
        std::vector<double> r = step == &b4 ? r4 : step == &b8 ? r8 : r4b;
        double x = tag[0] + 0.2, y = tag[1] - 0.2, z = tag[2] + 0.1;
        QByteArray out;
        {
            StdoutCapture cap;
            QVERIFY(positioning_3D(id, as_bases(b), r.data(), static_cast<int>(r.size()), &x, &y, &z, 0.02, 0.1, Q, R));
            out = cap.text();
        }
        QCOMPARE(out.count("Distance["), static_cast<int>(r.size()));
        for (size_t i = 0; i < r.size(); ++i)
            QVERIFY2(out.contains(QByteArray("Distance[") + QByteArray::number(int(i)) + "] = " +
                                  QByteArray::number(r[i], 'f', 4)),
                     out);
        const double p[3] = {x, y, z};
        QVERIFY2(dist3(p, tag) < 1e-3, out);
    }
}

void TestPosition3D::rejectsUndeterminedInput_data() {
    QTest::addColumn<QVector<double>>("bases");
    QTest::addColumn<QVector<double>>("ranges");
    QTest::newRow("no anchors") << QVector<double>{} << QVector<double>{};
    QTest::newRow("two anchors") << QVector<double>{0, 0, 0, 4, 0, 0} << QVector<double>{2, 3};
    QTest::newRow("collinear") << QVector<double>{0, 0, 0, 1, 1, 0.5, 2, 2, 1, 3, 3, 1.5}
                               << QVector<double>{2, 2, 2, 3};
    QTest::newRow("one point") << QVector<double>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1} << QVector<double>{2, 2, 2, 2};
    const double nan = std::nan("");
    QTest::newRow("range not a number") << QVector<double>{0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 3}
                                        << QVector<double>{2, nan, 2, 2};
}

void TestPosition3D::rejectsUndeterminedInput() {
    QFETCH(QVector<double>, bases);
    QFETCH(QVector<double>, ranges);
    double Q[3] = {0.01, 0.01, 0.01}, R[3] = {0.001, 0.001, 0.001};
    const int id = next_tag++;
    // A good call first, so there is state that a rejected call must not disturb.
    double good[4][3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 3}};
    double gd[4] = {2.0, 3.0, 3.0, 2.5};
    double x0 = 1, y0 = 1, z0 = 1;
    QVERIFY(quiet_3D(id, good, gd, 4, &x0, &y0, &z0, 0.5, 0.1, Q, R));

    double x = 0.5, y = 0.25, z = 0.125;
    QVERIFY(!quiet_3D(id, reinterpret_cast<double(*)[3]>(bases.data()), ranges.data(), ranges.size(), &x, &y,
                            &z, 0.5, 0.1, Q, R));
    QCOMPARE(x, 0.5);
    QCOMPARE(y, 0.25);
    QCOMPARE(z, 0.125);

    // The tag goes on as if the rejected call never happened.
    const int twin = next_tag++;
    double a[3] = {1, 1, 1}, b[3] = {1, 1, 1};
    QVERIFY(quiet_3D(twin, good, gd, 4, &b[0], &b[1], &b[2], 0.5, 0.1, Q, R));
    b[0] = b[1] = b[2] = 1;
    QVERIFY(quiet_3D(twin, good, gd, 4, &b[0], &b[1], &b[2], 0.5, 0.1, Q, R));
    QVERIFY(quiet_3D(id, good, gd, 4, &a[0], &a[1], &a[2], 0.5, 0.1, Q, R));
    QCOMPARE(a[0], b[0]);
    QCOMPARE(a[1], b[1]);
    QCOMPARE(a[2], b[2]);
}

void TestPosition3D::randomLayouts() {
    // Exact ranges: the fix stops once a step changes the squared-range cost by less than
    // 1e-6, which leaves it within 0.1 mm of the tag (worst seen 0.06 mm); with a
    // measurement noise far below the process noise the Kalman output is the fix. Ranges off by up to +-5 cm: with
    // 4, 8 or 16 anchors of these layouts the output stays within 0.4 m of the tag
    // (about twice the worst seen over 200 layouts each).
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> off(-0.5, 0.5), noise(-0.05, 0.05);
    double Q[3] = {1.0, 1.0, 1.0}, R[3] = {1e-12, 1e-12, 1e-12};
    double worst = 0, worstFix = 0, worstOut = 0;
    for (int round = 0; round < 200; ++round) {
        for (int n : {4, 8, 16}) {
            const QByteArray where = "round " + QByteArray::number(round) + " n " + QByteArray::number(n);
            std::vector<double> b;
            double tag[3];
            random_layout(rng, n, b, tag);
            std::vector<double> r, rn;
            for (int i = 0; i < n; ++i) {
                r.push_back(dist3(&b[3 * i], tag));
                rn.push_back(r.back() + noise(rng));
            }
            double x = tag[0] + off(rng), y = tag[1] + off(rng), z = tag[2] + off(rng);
            double lx = x, ly = y, lz = z;
            lm_uwb_positioning_3(as_bases(b), r.data(), n, &lx, &ly, &lz);
            const double fix[3] = {lx, ly, lz};
            worstFix = std::fmax(worstFix, dist3(fix, tag));
            QVERIFY2(quiet_3D(next_tag++, as_bases(b), r.data(), n, &x, &y, &z, 0.02, 0.1, Q, R), where);
            const double out[3] = {x, y, z};
            worstOut = std::fmax(worstOut, dist3(out, tag));

            x = tag[0] + off(rng), y = tag[1] + off(rng), z = tag[2] + off(rng);
            QVERIFY2(quiet_3D(next_tag++, as_bases(b), rn.data(), n, &x, &y, &z, 0.02, 0.1, Q, R), where);
            const double outn[3] = {x, y, z};
            worst = std::fmax(worst, dist3(outn, tag));
        }
    }
    qInfo("worst error: exact fix %g m, exact output %g m, +-5 cm %.3f m", worstFix, worstOut, worst);
    QVERIFY(worstFix < 1e-4);
    QVERIFY(worstOut < 1e-4);
    QVERIFY(worst < 0.4);
}

UWB_TEST_MAIN(TestPosition3D)
#include "tst_position3d.moc"
