// Time per fix of every position solver at 4, 8 and 16 anchors, in the plane and in space.
// Goal: under 50 us per fix at 16 anchors on one core (100 tags at 200 Hz is 20000 fixes
// a second, 50 us each fills one core to its full second).
//
// "2D" layouts have every anchor at one height (2.5 m) with the tag at 1.0 m, as in a
// planar installation; "3D" layouts alternate the anchors between 0.5 m and 2.8 m.
// The trilateration rows time one whole fix as the TWR views make it: the mean of the
// closed-form solutions of every anchor triple (2D) or quadruple (3D).
// The 3D pipeline prints its filtered ranges on every call; standard output goes to
// /dev/null here so the numbers include the formatting but not a terminal. The results
// are written to standard error.

#include "LSPositioning.h"
#include "Position_3D.h"
#include "Position_Anc.h"
#include "TSDOAPositioning.h"

#include <benchmark/benchmark.h>

#include <QLoggingCategory>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <vector>

namespace {

struct Scene {
    std::vector<vec3d_t> anchors;
    vec3d_t tag;
    std::vector<double> ranges;
};

Scene make_scene(int n, bool spatial) {
    Scene s;
    for (int k = 0; k < n; ++k) {
        const double ang = 2 * M_PI * k / n + 0.1 * std::sin(3.0 * k);
        const double r = 5.0 + 0.7 * std::cos(5.0 * k);
        s.anchors.push_back(vec3d_t{5 + r * std::cos(ang), 5 + r * std::sin(ang), spatial ? (k % 2 ? 2.8 : 0.5) : 2.5});
    }
    s.tag = vec3d_t{5.7, 4.2, 1.0};
    for (const vec3d_t& a : s.anchors)
        s.ranges.push_back(std::sqrt((a.x - s.tag.x) * (a.x - s.tag.x) + (a.y - s.tag.y) * (a.y - s.tag.y) +
                                     (a.z - s.tag.z) * (a.z - s.tag.z)) +
                           0.02 * std::sin(7.0 * (&a - s.anchors.data())));
    return s;
}

bool spatial_of(const benchmark::State& st) { return st.range(1) != 0; }

void BM_TrilaterationMean(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    const bool spatial = spatial_of(st);
    const Scene s = make_scene(n, spatial);
    const vec3d_t* a = s.anchors.data();
    const double* r = s.ranges.data();
    for (auto _ : st) {
        vec3d_t sum, fix;
        int count = 0;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                for (int k = j + 1; k < n; ++k) {
                    if (!spatial) {
                        if (Get_trilateration_2Dimen(a[i].x, a[i].y, r[i], a[j].x, a[j].y, r[j], a[k].x, a[k].y, r[k],
                                                     &fix)) {
                            sum.x += fix.x;
                            sum.y += fix.y;
                            ++count;
                        }
                        continue;
                    }
                    for (int l = k + 1; l < n; ++l)
                        if (Get_trilateration_3Dimen(a[i].x, a[i].y, a[i].z, r[i], a[j].x, a[j].y, a[j].z, r[j],
                                                     a[k].x, a[k].y, a[k].z, r[k], a[l].x, a[l].y, a[l].z, r[l],
                                                     &fix)) {
                            sum.x += fix.x;
                            sum.y += fix.y;
                            sum.z += fix.z;
                            ++count;
                        }
                }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(count);
    }
}

void BM_GaussNewton(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    Scene s = make_scene(n, spatial_of(st));
    std::vector<double> noise(n, 0.001);
    const vec3d_t start{s.tag.x + 0.4, s.tag.y - 0.3, 0.0};
    bool ok = true;
    for (auto _ : st) {
        vec3d_t out;
        ok &= Get_3Dimen_newton_method(s.anchors.data(), n, s.ranges.data(), noise.data(), start, &out);
        benchmark::DoNotOptimize(out);
    }
    if (!ok)
        st.SkipWithError("no fix");
}

void BM_GradientDescent(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    Scene s = make_scene(n, spatial_of(st));
    const vec3d_t start{s.tag.x + 0.4, s.tag.y - 0.3, 0.0};
    for (auto _ : st) {
        vec3d_t out;
        benchmark::DoNotOptimize(Get_2Dimen_leastsquare_method(s.anchors.data(), n, s.ranges.data(), start, &out));
        benchmark::DoNotOptimize(out);
    }
}

void BM_Pipeline3D(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    Scene s = make_scene(n, spatial_of(st));
    std::vector<double> b;
    for (const vec3d_t& a : s.anchors) {
        b.push_back(a.x);
        b.push_back(a.y);
        b.push_back(a.z);
    }
    double Q[3] = {0.01, 0.01, 0.01}, R[3] = {0.05, 0.05, 0.05};
    int tag = 0;
    bool ok = true;
    for (auto _ : st) {
        double x = s.tag.x + 0.4, y = s.tag.y - 0.3, z = 0.0;
        // One hundred tags take turns, each with its own filter state.
        ok &= positioning_3D(tag, reinterpret_cast<double(*)[3]>(b.data()), s.ranges.data(), n, &x, &y, &z, 0.3,
                             0.005, Q, R);
        tag = (tag + 1) % 100;
        benchmark::DoNotOptimize(x);
    }
    if (!ok)
        st.SkipWithError("no fix");
}

void BM_Tsdoa(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    const bool spatial = spatial_of(st);
    Scene s = make_scene(n, spatial);
    std::vector<double> layout(3 * n);
    QVector<QPointF> area;
    for (int i = 0; i < n; ++i) {
        layout[i] = s.anchors[i].x;
        layout[i + n] = s.anchors[i].y;
        layout[i + 2 * n] = s.anchors[i].z;
        area << QPointF(s.anchors[i].x, s.anchors[i].y);
    }
    std::vector<TSDOAPositioning> solvers(100);
    for (TSDOAPositioning& t : solvers) {
        t.SetBasePosition(layout.data(), n);
        t.SetPosDimension(spatial ? 3 : 2);
    }
    std::vector<double> r(n);
    int tag = 0, fails = 0;
    for (auto _ : st) {
        r = s.ranges;
        double pos[3];
        fails += solvers[tag].GetRealtimePos(r.data(), pos, area) != SUCCESSFUL;
        tag = (tag + 1) % 100;
        benchmark::DoNotOptimize(pos);
    }
    if (fails)
        st.SkipWithError("no fix");
}

void BM_AnchorSelfLocalisation(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    Scene s = make_scene(n, false);
    std::vector<double> d(static_cast<size_t>(n * n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            d[i * n + j] = std::hypot(s.anchors[i].x - s.anchors[j].x, s.anchors[i].y - s.anchors[j].y);
    double dis[4] = {s.anchors[0].x, s.anchors[0].y, s.anchors[1].y, s.anchors[2].x};
    std::vector<vec3d_t> coords(n);
    bool ok = true;
    for (auto _ : st) {
        ok &= uwb_localize(d.data(), n, coords.data(), dis);
        benchmark::DoNotOptimize(coords.data());
    }
    if (!ok)
        st.SkipWithError("no placement");
}

void anchors_and_dims(benchmark::internal::Benchmark* b) {
    for (int dim : {0, 1})
        for (int n : {4, 8, 16})
            b->Args({n, dim});
    b->ArgNames({"anchors", "3d"});
}

} // namespace

BENCHMARK(BM_TrilaterationMean)->Apply(anchors_and_dims)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GaussNewton)->Apply(anchors_and_dims)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GradientDescent)->Apply(anchors_and_dims)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pipeline3D)->Apply(anchors_and_dims)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tsdoa)->Apply(anchors_and_dims)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnchorSelfLocalisation)->Arg(4)->Arg(8)->Arg(16)->ArgName("anchors")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // The solvers' own diagnostics: standard output to /dev/null, Qt debug lines off.
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
