// Anchor self-localisation from the matrix of anchor-to-anchor distances.

#include "Position_Anc.h"
#include "testsupport.h"

#include <QPolygonF>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

// Builds the full n-by-n matrix of planar distances in row-major order, with entry (i, j) at i * n
// + j. The matrix is symmetric and has a zero diagonal. For the 5 by 4 rectangle, d[1] is 5 and
// d[3] is hypot(5, 4), about 6.403.
std::vector<double> distance_matrix(const QPolygonF& p) {
    const int n = p.size();
    std::vector<double> d(static_cast<size_t>(n * n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            d[i * n + j] = std::hypot(p[i].x() - p[j].x(), p[i].y() - p[j].y());
    return d;
}

// Everything the code under test prints to standard output while it lives.
class StdoutCapture {
public:
    // Flushes first, so output buffered before the capture still reaches the real standard output.
    // Then saves a duplicate of descriptor 1 and points descriptor 1 at an anonymous temporary
    // file, so anything written to it, through stdio or not, lands in that file.
    StdoutCapture() {
        std::fflush(stdout);
        m_saved = dup(fileno(stdout));
        m_file = std::tmpfile();
        dup2(fileno(m_file), fileno(stdout));
    }
    // Only the first call restores descriptor 1 and reads the file. Setting m_saved to -1 makes
    // later calls, including the one from the destructor, return the stored bytes. The flush has
    // to come before dup2, or output still in the stdio buffer would reach the console instead of
    // the file.
    QByteArray text() {
        if (m_saved >= 0) {
            std::fflush(stdout);
            dup2(m_saved, fileno(stdout));
            close(m_saved);
            m_saved = -1;
            // Descriptor 1 and the file share one offset, which sits at the end after the writes,
            // so reading from the start needs the rewind.
            std::rewind(m_file);
            char buf[1024];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, m_file)) > 0)
                m_text.append(buf, static_cast<int>(n));
            std::fclose(m_file);
        }
        return m_text;
    }
    // Restores standard output even when a failing check returns from the test before text() is
    // called.
    ~StdoutCapture() { text(); }

private:
    int m_saved = -1;
    FILE* m_file = nullptr;
    QByteArray m_text;
};

} // namespace

class TestPositionAnc : public QObject {
    Q_OBJECT
private slots:
    void paramIndex();
    void linearSystem();
    void rectangles_data();
    void rectangles();
    void tooFewAnchors();
    void failuresLeaveCoordsAlone_data();
    void failuresLeaveCoordsAlone();
    void randomLayouts();
};

// With five anchors, -1 marks a fixed coordinate: both coordinates of anchor 0, the y of anchor 1
// and the x of anchor 2. The free coordinates are numbered in order: x of anchor 1 is 0, y of
// anchor 2 is 1, then two per further anchor, so anchor 3 takes 2 and 3 and anchor 4 takes 4 and
// 5.
void TestPositionAnc::paramIndex() {
    QCOMPARE(param_index(0, 0, 5), -1);
    QCOMPARE(param_index(0, 1, 5), -1);
    QCOMPARE(param_index(1, 0, 5), 0);
    QCOMPARE(param_index(1, 1, 5), -1);
    QCOMPARE(param_index(2, 0, 5), -1);
    QCOMPARE(param_index(2, 1, 5), 1);
    QCOMPARE(param_index(3, 0, 5), 2);
    QCOMPARE(param_index(4, 1, 5), 5);
}

void TestPositionAnc::linearSystem() {
    // The copies A0 and b0 serve two purposes: checking the residual of every row, and proving
    // that the solver hands A and b back unchanged after its row swap.
    double A[9] = {0, 2, 1, 1, 1, 1, 2, 1, 0}, b[3] = {5, 6, 4}, x[3];
    const std::vector<double> A0(A, A + 9), b0(b, b + 3);
    QVERIFY(solve_linear_system(A, b, x, 3)); // needs a row swap: the first pivot is 0
    for (int i = 0; i < 3; ++i)
        QVERIFY(std::fabs(A0[3 * i] * x[0] + A0[3 * i + 1] * x[1] + A0[3 * i + 2] * x[2] - b0[i]) < 1e-12);
    QVERIFY(std::vector<double>(A, A + 9) == A0);
    QVERIFY(std::vector<double>(b, b + 3) == b0);
    // The second row is twice the first, so the system has no unique solution and the solver must
    // report failure.
    double S[4] = {1, 2, 2, 4}, c[2] = {1, 1}, y[2];
    QVERIFY(!solve_linear_system(S, c, y, 2));
}

void TestPositionAnc::rectangles_data() {
    QTest::addColumn<QPolygonF>("anchors");
    // dis holds the fixed coordinates, in the order failuresLeaveCoordsAlone fills it: x and y of
    // anchor 0, y of anchor 1, x of anchor 2.
    QTest::addColumn<QVector<double>>("dis");
    QTest::newRow("rectangle") << QPolygonF({{0, 0}, {5, 0}, {0, 4}, {5, 4}}) << QVector<double>{0, 0, 0, 0};
    QTest::newRow("shifted by (1, 1)") << QPolygonF({{1, 1}, {6, 1}, {1, 5}, {6, 5}}) << QVector<double>{1, 1, 1, 1};
    QTest::newRow("fifth anchor") << QPolygonF({{0, 0}, {5, 0}, {0, 4}, {5, 4}, {2.5, 6}})
                                  << QVector<double>{0, 0, 0, 0};
}

void TestPositionAnc::rectangles() {
    QFETCH(QPolygonF, anchors);
    QFETCH(QVector<double>, dis);
    const int n = anchors.size();
    std::vector<double> d = distance_matrix(anchors);
    // A z of 9.5 acts as a marker: localisation must reproduce x and y and leave it as it is.
    std::vector<vec3d_t> coords(n, vec3d_t{0, 0, 9.5});
    QVERIFY(uwb_localize(d.data(), n, coords.data(), dis.data()));
    for (int i = 0; i < n; ++i) {
        QVERIFY2(std::fabs(coords[i].x - anchors[i].x()) < 1e-6, qPrintable(QString::number(i)));
        QVERIFY2(std::fabs(coords[i].y - anchors[i].y()) < 1e-6, qPrintable(QString::number(i)));
        QCOMPARE(coords[i].z, 9.5); // heights are not touched
    }
}

void TestPositionAnc::tooFewAnchors() {
    std::vector<double> d = distance_matrix(QPolygonF({{0, 0}, {5, 0}, {0, 4}}));
    double dis[4] = {0, 0, 0, 0};
    std::vector<vec3d_t> coords(3, vec3d_t{7, 7, 7});
    StdoutCapture cap;
    QVERIFY(!uwb_localize(d.data(), 3, coords.data(), dis));
    QCOMPARE(cap.text(), QByteArray("基站数量至少为4\n"));
    QCOMPARE(coords[1].x, 7.0);
}

void TestPositionAnc::failuresLeaveCoordsAlone_data() {
    QTest::addColumn<QPolygonF>("anchors");
    QTest::addColumn<int>("poison"); // entry of the matrix set to NaN, -1 for none
    // Coinciding anchors give a matrix of zeros.
    QTest::newRow("all anchors at one point") << QPolygonF({{1, 1}, {1, 1}, {1, 1}, {1, 1}}) << -1;
    // Entry 7 of the 4 by 4 matrix is row 1, column 3, the distance from anchor 1 to anchor 3. Its
    // mirror, entry 13, stays finite.
    QTest::newRow("distance not a number") << QPolygonF({{0, 0}, {5, 0}, {0, 4}, {5, 4}}) << 7;
}

void TestPositionAnc::failuresLeaveCoordsAlone() {
    QFETCH(QPolygonF, anchors);
    QFETCH(int, poison);
    const int n = anchors.size();
    std::vector<double> d = distance_matrix(anchors);
    if (poison >= 0)
        d[poison] = std::nan("");
    double dis[4] = {anchors[0].x(), anchors[0].y(), anchors[1].y(), anchors[2].x()};
    std::vector<vec3d_t> coords(n, vec3d_t{7, 7, 7});
    QVERIFY(!uwb_localize(d.data(), n, coords.data(), dis));
    for (const vec3d_t& c : coords)
        QVERIFY(c.x == 7.0 && c.y == 7.0);
}

void TestPositionAnc::randomLayouts() {
    // Anchor 0 at the origin, anchor 1 on the +x axis, anchor 2 on the +y axis (as the
    // self-positioning dialog sets them up), the others spread in the rectangle they
    // span, at least 1 m apart. Exact distances: every anchor to 1e-6 m. Distances off
    // by up to +-5 cm: within 0.3 m (about twice the worst seen).
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> side(6, 15), e(-0.05, 0.05);
    double worst = 0;
    for (int round = 0; round < 200; ++round) {
        // Anchor counts cycle through 4, 5, 6, 7 and 8.
        const int n = 4 + round % 5;
        const double w = side(rng), h = side(rng);
        QPolygonF p({{0, 0}, {w, 0}, {0, h}});
        // Extra anchors are drawn at least 0.5 m in from both axes, and the loop below keeps only
        // points more than 1 m from every anchor already placed.
        std::uniform_real_distribution<double> ux(0.5, w), uy(0.5, h);
        while (p.size() < n) {
            const QPointF c(ux(rng), uy(rng));
            bool apart = true;
            for (const QPointF& q : p)
                apart = apart && std::hypot(c.x() - q.x(), c.y() - q.y()) > 1.0;
            if (apart)
                p << c;
        }
        // All zeros fit this layout: anchor 0 at the origin, anchor 1 with y 0 and anchor 2 with x
        // 0.
        double dis[4] = {0, 0, 0, 0};
        for (bool noisy : {false, true}) {
            std::vector<double> d = distance_matrix(p);
            // Noise goes into the upper triangle only, so d[i][j] and d[j][i] then differ by up to
            // 5 cm. The matrix is rebuilt exact for each pass.
            if (noisy)
                for (int i = 0; i < n; ++i)
                    for (int j = i + 1; j < n; ++j)
                        d[i * n + j] += e(rng);
            std::vector<vec3d_t> coords(n);
            QVERIFY2(uwb_localize(d.data(), n, coords.data(), dis), qPrintable(QString("round %1").arg(round)));
            for (int i = 0; i < n; ++i) {
                const double err = std::hypot(coords[i].x - p[i].x(), coords[i].y - p[i].y());
                if (noisy)
                    worst = std::fmax(worst, err);
                else
                    QVERIFY2(err < 1e-6, qPrintable(QString("round %1 anchor %2").arg(round).arg(i)));
            }
        }
    }
    qInfo("worst anchor error with +-5 cm distances: %.3f m", worst);
    QVERIFY(worst < 0.3);
}

UWB_TEST_MAIN(TestPositionAnc)
#include "tst_positionanc.moc"
