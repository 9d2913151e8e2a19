// Frames a second through the TWR position pipeline on one core: position decoding, distance
// filter, method dispatch and solve, smoothing, for each method, at 16 anchors and 64 tags
// walking among them (2 cm range noise), in the plane ("3d" 0) and in space ("3d" 1).
//
// "link_ratio" is that rate over the rate at which the serial link brings the product line's
// type-1 frames at 460800 baud (8N1: 46080 bytes a second, 183 bytes a frame, 251.8 frames a
// second). Goal: at least 100 for every method.
//
// The frames come from the device simulator's position streamer, built before the timing; each
// run goes through them in order, so every tag sees its own frames in sequence. Tags are listed
// in the view's tag table as the display step does, so method 2 smooths (window 10). The
// pipeline's debug lines are off and the 3D pipeline's printed ranges go to /dev/null; results
// are written to standard error.

#include <benchmark/benchmark.h>

#include <QLoggingCategory>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

#include "PositionStreamer.h"
#include "TwrPipeline.h"

namespace {

constexpr double kLinkFramesPerSecond = 460800.0 / 10.0 / (TWR_POSITION_SIZE + FRAME_ENVELOPE_SIZE);
constexpr int kTags = 64;
constexpr int kRounds = 40;

struct Setup {
    TwrViewPara para;
    bool anchorsChanged = true;
    std::unique_ptr<TwrPipeline> pipeline;
    std::vector<CommunicationData_t> frames;
};

std::unique_ptr<Setup> makeSetup(int method, bool spatial) {
    auto s = std::make_unique<Setup>();
    QVector<devsim::StreamAnchor> anchors;
    makeDefaultTwrAnchors(s->para.anch_para, TwrLayout::Product);
    for (int i = 0; i < 16; ++i) {
        devsim::StreamAnchor a;
        const double ang = 2 * M_PI * i / 16;
        a.at = devsim::Point3{8 + 7 * std::cos(ang), 6 + 5 * std::sin(ang), spatial ? (i % 2 ? 2.8 : 0.4) : 2.5};
        anchors.append(a);
        twr_Anch_t* anch = s->para.anch_para.value(i);
        anch->x = a.at.x;
        anch->y = a.at.y;
        anch->z = a.at.z;
        anch->is_Show = true;
    }
    QVector<devsim::StreamTag> tags;
    for (int t = 0; t < kTags; ++t) {
        devsim::StreamTag tag;
        tag.address = uint16_t(t * 37);
        const double r = 0.5 + 0.06 * t;
        tag.path = devsim::TagPath::circle({8, 6, 1.2}, r, 2 * M_PI * r / 0.3);
        tags.append(tag);
    }
    devsim::StreamOptions opt;
    opt.noise = 0.02;
    devsim::PositionStreamer streamer(anchors, tags, opt);
    for (int r = 0; r < kRounds; ++r)
        for (const devsim::StreamFrame& f : streamer.nextRound()) {
            CommunicationData_t d;
            setCommunicationData(&d, f.bytes.constData(), f.bytes.size());
            s->frames.push_back(d);
        }
    s->para.base_para.arithmetic.method = uint8_t(method);
    s->para.base_para.arithmetic.dimen = spatial ? 1 : 0;
    s->pipeline = std::make_unique<TwrPipeline>(twrPipelineLayout(TwrLayout::Product), &s->para, &s->anchorsChanged);
    return s;
}

void BM_TwrPipeline(benchmark::State& state) {
    const int method = int(state.range(0));
    const bool spatial = state.range(1) != 0;
    std::unique_ptr<Setup> s = makeSetup(method, spatial);
    size_t next = 0;
    int64_t frames = 0;
    int64_t valid = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const CommunicationData_t& d = s->frames[next];
        next = next + 1 == s->frames.size() ? 0 : next + 1;
        hd_twrpara_t hd;
        s->pipeline->analysNewPositionData(d, &hd);
        if (!s->para.tag_para.contains(hd.hw.tagid))
            s->para.tag_para.insert(hd.hw.tagid, new twr_Tag_t);
        benchmark::DoNotOptimize(hd.sw.pos_loc);
        valid += hd.sw.Coord_valid ? 1 : 0;
        ++frames;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = seconds > 0 ? double(frames) / seconds : 0.0;
    state.counters["frames_per_s"] = rate;
    state.counters["link_ratio"] = rate / kLinkFramesPerSecond;
    state.counters["valid_%"] = frames ? 100.0 * double(valid) / double(frames) : 0.0;
}

} // namespace

BENCHMARK(BM_TwrPipeline)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"method", "3d"})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    QLoggingCategory::setFilterRules(QStringLiteral("uwb.twr.pipeline.debug=false\ndefault.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
