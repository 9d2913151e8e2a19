/*
 * Smooths a tag's least-squares fixes. twrSmoothPosition stores each fix in the tag's ring. Once
 * the ring reports it is ready, the function copies the ring into an n-row window, runs
 * Filter_Smooth_XYZ with lambda equal to n and replaces the fix with the last smoothed row.
 */
#include "TwrSmoothing.h"

#include <QElapsedTimer>

#include "LineLimiter.h"
#include "TwrPositionDecode.h"

Eigen::MatrixXf Filter_Smooth_XYZ(Eigen::MatrixXf data, float lambda) {
    const Eigen::Index n = data.rows();
    if (n == 0)
        return data;
    // D is the (n-1) by n first-difference matrix, whose row i gives v[i+1] - v[i]; for n = 1 it
    // has no rows and M is the identity, so the single point comes back unchanged.
    Eigen::MatrixXf D = Eigen::MatrixXf::Zero(n - 1, n);
    for (Eigen::Index i = 0; i + 1 < n; ++i) {
        D(i, i) = -1.0f;
        D(i, i + 1) = 1.0f;
    }
    const Eigen::MatrixXf M = Eigen::MatrixXf::Identity(n, n) + (lambda * D.transpose()) * D;
    // One inverse serves the three columns: each column is M^-1 times that column of the window.
    const Eigen::MatrixXf inverse = M.partialPivLu().inverse();
    return inverse * data;
}

void twrSmoothPosition(smoothFilter_t* filter, int n, double* x, double* y, double* z) {
    if (!filter || !x || !y || !z || n <= 0)
        return;
    if (n > SMOOTH_FILTER_MAX)
        n = SMOOTH_FILTER_MAX;
    // A position's trace is written whole or not at all.
    static LineLimiter traces("position smoothing", lcTwrPipeline);
    const bool traced = traces.admit();
    if (traced)
        qCDebug(lcTwrPipeline) << filter->filterHisIdx << n;
    smoothFilter_store(filter, n, *x, *y, *z);
    if (traced)
        qCDebug(lcTwrPipeline) << filter->motionFilterReady << filter->filterHisIdx;
    if (!filter->motionFilterReady)
        return;

    Eigen::MatrixXf window(n, 3);
    for (int r = 0; r < n; ++r) {
        // Rows are read from the ring starting at filterHisIdx and wrap at n, so row n - 1 is the
        // one taken as the newest, smoothed point.
        const int k = (filter->filterHisIdx + r) % n;
        window(r, 0) = float(filter->smoothXHis[k]);
        window(r, 1) = float(filter->smoothYHis[k]);
        window(r, 2) = float(filter->smoothZHis[k]);
    }
    QElapsedTimer timer;
    timer.start();
    const Eigen::MatrixXf smoothed = Filter_Smooth_XYZ(window, float(n));
    if (traced)
        qCDebug(lcTwrPipeline) << "平滑滤波耗时" << timer.elapsed() << n << "之前数据" << *x << *y << *z
                               << "滤波后数据" << smoothed(n - 1, 0) << smoothed(n - 1, 1) << smoothed(n - 1, 2);
    *x = double(smoothed(n - 1, 0));
    *y = double(smoothed(n - 1, 1));
    *z = double(smoothed(n - 1, 2));
}
