// Log replay pacing and idle cost.
//
//  1. A 100,000-line frame log at 1 ms spacing: how late each line leaves the worker against
//     its logged distance from the first line (goal: never more than 5 ms).
//  2. CPU use of the process while the worker waits between lines 1 s apart, and while it
//     sits in manual mode (goal: under 5 % of one core).
//  3. How long a stop takes to end a replay that waits for a line an hour away.
//
// Plain program: prints the figures and exits 0 when every goal is met, 1 otherwise.
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <time.h>

#include "Pthread_ReplayLog.h"

namespace {

using Clock = std::chrono::steady_clock;

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A frame log as the views write it: one line per frame, "打印时间:<time>,data:<hex> ".
bool writeLog(const QString& path, int lines, int spacingMs) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QDateTime start(QDate(2024, 5, 1), QTime(14, 3, 7, 125));
    QByteArray block;
    for (int i = 0; i < lines; ++i) {
        block += "打印时间:";
        block += start.addMSecs(qint64(i) * spacingMs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
        block += ",data:2a 1a 00 ee ee ee ee ee ee ee ee dd dd dd dd dd dd dd dd 10 03 03 01 5a 00 e8 03 00 00 a0 23 \n";
        if (block.size() > (1 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    bool ok = true;
    Pthread_ReplayLog worker;

    // --- 1. lateness at 1 ms spacing ------------------------------------------
    {
        const int lines = 100000;
        const QString path = dir.filePath(QStringLiteral("dense.log"));
        if (!writeLog(path, lines, 1))
            return 2;
        std::vector<Clock::time_point> sent;
        sent.reserve(lines);
        Clock::time_point start;
        auto c1 = QObject::connect(&worker, &Pthread_ReplayLog::progressChanged, &worker, [&](int value, int) {
            if (value == 0)
                start = Clock::now();
        }, Qt::DirectConnection);
        auto c2 = QObject::connect(&worker, &Pthread_ReplayLog::Signal_add_log_msg, &worker,
                                   [&](const QByteArray&) { sent.push_back(Clock::now()); }, Qt::DirectConnection);
        const double cpu0 = processCpuSeconds();
        const auto wall0 = Clock::now();
        std::thread t([&] { worker.ReplayLog_loopdevnt(path); });
        t.join();
        const double wall = secondsSince(wall0);
        const double cpu = processCpuSeconds() - cpu0;
        QObject::disconnect(c1);
        QObject::disconnect(c2);

        std::vector<double> late;
        late.reserve(sent.size());
        for (size_t i = 0; i < sent.size(); ++i)
            late.push_back(std::chrono::duration<double, std::milli>(sent[i] - start).count() - double(i));
        std::vector<double> sorted = late;
        std::sort(sorted.begin(), sorted.end());
        const double maxLate = sorted.empty() ? 0 : sorted.back();
        const double p99 = sorted.empty() ? 0 : sorted[size_t(double(sorted.size() - 1) * 0.99)];
        const double early = sorted.empty() ? 0 : sorted.front();
        std::printf("replay of %zu lines at 1 ms spacing: %.2f s wall, lateness max %.3f ms, p99 %.3f ms, "
                    "earliest %.3f ms (negative = early), CPU %.1f %% of a core\n",
                    sent.size(), wall, maxLate, p99, early, 100.0 * cpu / wall);
        const bool pass = int(sent.size()) == lines && maxLate <= 5.0 && early >= 0.0;
        std::printf("  goal: every line sent, none early, none more than 5 ms late: %s\n", pass ? "met" : "MISSED");
        ok = ok && pass;
    }

    // --- 2. CPU while waiting ----------------------------------------------------
    {
        const QString path = dir.filePath(QStringLiteral("sparse.log"));
        if (!writeLog(path, 6, 1000))
            return 2;
        worker.m_autoPlayMode = true;
        std::thread t([&] { worker.ReplayLog_loopdevnt(path); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double cpu0 = processCpuSeconds();
        const auto wall0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(4));
        const double share = 100.0 * (processCpuSeconds() - cpu0) / secondsSince(wall0);
        t.join();
        std::printf("automatic mode, lines 1 s apart: CPU %.2f %% of a core while waiting\n", share);

        // Manual mode without a seek: nothing to do until the window changes something.
        worker.m_autoPlayMode = true;
        std::thread m([&] { worker.ReplayLog_loopdevnt(path); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        worker.m_autoPlayMode = false;
        const double mcpu0 = processCpuSeconds();
        const auto mwall0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const double mshare = 100.0 * (processCpuSeconds() - mcpu0) / secondsSince(mwall0);
        worker.m_replay = false;
        m.join();
        std::printf("manual mode, idle: CPU %.2f %% of a core\n", mshare);
        const bool pass = share < 5.0 && mshare < 5.0;
        std::printf("  goal: under 5 %% of a core while idle: %s\n", pass ? "met" : "MISSED");
        ok = ok && pass;
    }

    // --- 3. stop during a long gap ----------------------------------------------
    {
        const QString path = dir.filePath(QStringLiteral("gap.log"));
        if (!writeLog(path, 2, 3600 * 1000))
            return 2;
        worker.m_autoPlayMode = true;
        std::atomic<bool> first{false};
        auto c = QObject::connect(&worker, &Pthread_ReplayLog::Signal_add_log_msg, &worker,
                                  [&](const QByteArray&) { first = true; }, Qt::DirectConnection);
        std::thread t([&] { worker.ReplayLog_loopdevnt(path); });
        while (!first)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto stop0 = Clock::now();
        worker.stopAll();
        t.join();
        const double stopMs = secondsSince(stop0) * 1000.0;
        QObject::disconnect(c);
        std::printf("stop while waiting for a line an hour away: replay ended after %.2f ms\n", stopMs);
        ok = ok && stopMs < 100.0;
    }
    return ok ? 0 : 1;
}
