// Position smoothing of the least-squares method: the ring of a tag's last fixes, the first N
// fixes passing unchanged, the smoothed newest point, window lengths off, 1 and beyond the ring,
// and a window length changed while a tag's ring is in use.
#include <QtTest>

#include "TwrPipeline.h"
#include "TwrSmoothing.h"
#include "testsupport.h"

class TestTwrSmoothing : public QObject {
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
    void ringOrder();
    void stillTagStaysPut();
    void shorterWindowWrapsAtOnce();
    void windowSettingClamped_data();
    void windowSettingClamped();
};

// x of successive fixes into one ring of window n, and x as it comes out.
void TestTwrSmoothing::sequences_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QVector<double>>("in");
    QTest::addColumn<QVector<double>>("out");
    QTest::newRow("n 3: three pass, the fourth is smoothed") << 3 << QVector<double>{9, 0, 1, 2}
                                                               << QVector<double>{9, 0, 1, 1.25};
    QVector<double> in(10, 0.0), out(10, 0.0);
    in << 10.0;
    out << 2.713;
    QTest::newRow("n 10: a jump after nine still fixes") << 10 << in << out;
    QTest::newRow("n 1: the fix itself") << 1 << QVector<double>{0.3, 7.1, -2.2} << QVector<double>{0.3, 7.1, -2.2};
    QTest::newRow("n 0: off") << 0 << QVector<double>{1, 2, 3, 4} << QVector<double>{1, 2, 3, 4};
    QTest::newRow("negative: off") << -4 << QVector<double>{1, 2, 3, 4} << QVector<double>{1, 2, 3, 4};
}

void TestTwrSmoothing::sequences() {
    QFETCH(int, n);
    QFETCH(QVector<double>, in);
    QFETCH(QVector<double>, out);
    smoothFilter_t ring;
    for (int k = 0; k < in.size(); ++k) {
        double x = in[k], y = 2 * in[k], z = -in[k];
        twrSmoothPosition(&ring, n, &x, &y, &z);
        QVERIFY2(std::fabs(x - out[k]) < 1e-3, qPrintable(QStringLiteral("fix %1: %2").arg(k).arg(x)));
        QVERIFY(std::fabs(y - 2 * out[k]) < 2e-3);
        QVERIFY(std::fabs(z + out[k]) < 1e-3);
    }
    if (n <= 0) {
        QCOMPARE(ring.filterHisIdx, 0);
        QVERIFY(!ring.motionFilterReady);
    }
}

void TestTwrSmoothing::ringOrder() {
    smoothFilter_t ring;
    for (int k = 1; k <= 5; ++k) {
        double x = k, y = 0, z = 0;
        twrSmoothPosition(&ring, 3, &x, &y, &z);
    }
    QCOMPARE(ring.filterHisIdx, 2);
    QVERIFY(ring.motionFilterReady);
    QCOMPARE(ring.smoothXHis[0], 4.0);
    QCOMPARE(ring.smoothXHis[1], 5.0);
    QCOMPARE(ring.smoothXHis[2], 3.0);
}

void TestTwrSmoothing::stillTagStaysPut() {
    smoothFilter_t ring;
    for (int k = 0; k < 25; ++k) {
        double x = 3.7, y = -1.2, z = 1.05;
        twrSmoothPosition(&ring, 10, &x, &y, &z);
        QVERIFY(std::fabs(x - 3.7) < 1e-5 && std::fabs(y + 1.2) < 1e-5 && std::fabs(z - 1.05) < 1e-5);
    }
}

// Ten fixes under a window of 10 leave the index at 10, not yet ready. With 4 the index wraps to
// 2 and the ring counts as full: the new fix goes to slot 2 and the window is slots 3, 0, 1, 2.
void TestTwrSmoothing::shorterWindowWrapsAtOnce() {
    smoothFilter_t ring;
    for (int k = 0; k < 10; ++k) {
        double x = k, y = 0, z = 0;
        twrSmoothPosition(&ring, 10, &x, &y, &z);
        QCOMPARE(x, double(k));
    }
    QCOMPARE(ring.filterHisIdx, 10);
    QVERIFY(!ring.motionFilterReady);
    double x = 20, y = 0, z = 0;
    twrSmoothPosition(&ring, 4, &x, &y, &z);
    QVERIFY(ring.motionFilterReady);
    QCOMPARE(ring.filterHisIdx, 3);
    Eigen::MatrixXf window = Eigen::MatrixXf::Zero(4, 3);
    window(0, 0) = 3; // slot 3
    window(1, 0) = 0; // slot 0
    window(2, 0) = 1; // slot 1
    window(3, 0) = 20; // slot 2, the new fix
    const Eigen::MatrixXf expected = Filter_Smooth_XYZ(window, 4.0f);
    QCOMPARE(float(x), expected(3, 0));
}

// The window setting as the pipeline reads it: 0 or less off, above 100 the whole ring of 100.
void TestTwrSmoothing::windowSettingClamped_data() {
    QTest::addColumn<int>("smoothSigma");
    QTest::addColumn<int>("passing"); // fixes that pass unchanged before smoothing starts (-1: never)
    QTest::newRow("10") << 10 << 10;
    QTest::newRow("100") << 100 << 100;
    QTest::newRow("150 reads as 100") << 150 << 100;
    QTest::newRow("2147483647 reads as 100") << 2147483647 << 100;
    QTest::newRow("-1 is off") << -1 << -1;
}

void TestTwrSmoothing::windowSettingClamped() {
    QFETCH(int, smoothSigma);
    QFETCH(int, passing);
    TwrViewPara para;
    bool changed = true;
    para.base_para.arithmetic.smoothSigma = smoothSigma;
    TwrPipeline pipeline(twrPipelineLayout(TwrLayout::Product), &para, &changed);
    smoothFilter_t ring;
    int firstSmoothed = -1;
    for (int k = 0; k < 130; ++k) {
        // A tag moving on a straight line: a smoothed fix lags behind it.
        double x = 0.1 * k, y = 0, z = 0;
        pipeline.smoothFilter(&ring, &x, &y, &z);
        if (firstSmoothed < 0 && std::fabs(x - 0.1 * k) > 1e-3)
            firstSmoothed = k;
        QVERIFY(ring.filterHisIdx >= 0 && ring.filterHisIdx <= SMOOTH_FILTER_MAX);
    }
    QCOMPARE(firstSmoothed, passing);
}

UWB_TEST_MAIN(TestTwrSmoothing)
#include "tst_twrsmoothing.moc"
