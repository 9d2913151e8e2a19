// Decoder throughput on one core, against the fastest serial link the devices use:
// 460800 baud, 8N1, is 46,080 bytes/s. The counter x_wire_rate is how many such links
// one core could keep up with; the goal is at least 1000.
//
// Each stream is cut into 64-byte chunks (what a serial read typically hands over)
// and consumed the way a view's receive slot does: one selector call per byte, and
// for each complete unit a copy out and a cleared pending buffer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "Command.h"
#include "FrameBuilder.h"

namespace {

constexpr double kWireBytesPerSecond = 460800.0 / 10.0;

typedef bool (*Selector)(bool, uint8_t, char*, uint16_t*, Rx_Uart_Flag_t*);

QByteArray twrStream() {
    QByteArray s;
    for (int k = 0; k < 200; ++k) {
        twr_position_t r = devsim::zeroed<twr_position_t>();
        r.timer = uint32_t(k * 100);
        r.tag_addr16 = uint16_t(k % 16);
        r.tag_mask = 0x000F;
        for (int i = 0; i < 4; ++i)
            r.tof[i].dist = uint16_t(300 + 10 * i + k);
        s += devsim::deviceFrame(Cmd_Type_uwb_position, 0x1000 + k, devsim::twrPositionPayload(r));
        if (k % 20 == 0)
            s += devsim::deviceFrame(Cmd_Type_uwb_anccfg, 0x1000, "GETVER V1.2.3\r\n");
    }
    return s;
}

QByteArray deoStream() {
    QByteArray s;
    for (int k = 0; k < 50; ++k) {
        deo_position_t r = devsim::zeroed<deo_position_t>();
        r.timer = uint32_t(k);
        for (int i = 0; i < DEO_POSITION_ENTRIES; ++i)
            r.tof_Ax[i].distance = uint16_t(100 + i);
        s += devsim::deviceFrame(Cmd_Type_uwb_position, 0x2000, devsim::deoPositionPayload(r));
    }
    return s;
}

QByteArray oldTwrStream() {
    QByteArray s;
    for (int k = 0; k < 200; ++k) {
        twr_old_General_t g = devsim::zeroed<twr_old_General_t>();
        g.timer = uint32_t(k);
        g.mask = 0x0F;
        for (int i = 0; i < 4; ++i)
            g.rawrange[i] = 3000 + 100 * i + k;
        s += devsim::oldTwrFrame(g);
        if (k % 10 == 0)
            s += devsim::oldLine("$getver,V1.2.3");
    }
    return s;
}

QByteArray oldAoaStream() {
    QByteArray s;
    for (int k = 0; k < 300; ++k)
        s += devsim::oldLine(QByteArray("JS{\"tagid\":") + QByteArray::number(k % 8) +
                             ",\"angle\":12.5,\"dist\":3.25}");
    return s;
}

void runDecoder(benchmark::State& state, Selector sel, bool newVersion, const QByteArray& stream) {
    const QList<QByteArray> chunks = devsim::Chunker::bySizes(stream, {64});
    Rx_Uart_Flag_t rx;
    char pending[1024] = {};
    uint16_t pendingLen = 0;
    char unit[1024];
    int64_t units = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const QByteArray& c : chunks) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(c.constData());
            for (int i = 0; i < c.size(); ++i) {
                if (sel(newVersion, p[i], pending, &pendingLen, &rx)) {
                    std::memcpy(unit, pending, pendingLen & PENDING_LEN_MASK);
                    benchmark::DoNotOptimize(unit);
                    pendingLen = 0;
                    std::memset(pending, 0, sizeof pending);
                    ++units;
                }
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int64_t bytes = int64_t(state.iterations()) * stream.size();
    state.SetBytesProcessed(bytes);
    state.counters["units"] = benchmark::Counter(double(units), benchmark::Counter::kIsRate);
    // A plain ratio (wall clock, one thread): decoded bytes per second over 46,080.
    state.counters["x_wire_rate"] = seconds > 0 ? double(bytes) / seconds / kWireBytesPerSecond : 0.0;
}

void BM_NewTwrPositions(benchmark::State& s) { runDecoder(s, ProcessTwr_readData, true, twrStream()); }
void BM_NewDeoPositions(benchmark::State& s) { runDecoder(s, ProcessDEO_readData, true, deoStream()); }
void BM_OldTwrFrames(benchmark::State& s) { runDecoder(s, ProcessTwr_readData, false, oldTwrStream()); }
void BM_OldAoaLines(benchmark::State& s) { runDecoder(s, ProcessAOA_readData, false, oldAoaStream()); }

} // namespace

BENCHMARK(BM_NewTwrPositions);
BENCHMARK(BM_NewDeoPositions);
BENCHMARK(BM_OldTwrFrames);
BENCHMARK(BM_OldAoaLines);

BENCHMARK_MAIN();
