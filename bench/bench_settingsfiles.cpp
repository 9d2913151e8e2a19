// A view's base settings file read at start and saved at exit, for files a user may find in
// the settings folder: the program's own, elements nested 50,000 deep (351 kB), 50 MB of
// elements the program does not know, and 1 MB of them (within the reader's bounds, so read
// into a tree and kept). Each file is read and saved in a process of its own, so
// that the peak memory reported is that file's.
//
// Goal for every file: read and save together in under 1 s, with a peak resident memory under
// 100 MB. Run pinned to 2 cores, e.g. `taskset -c 2,3 bench_settingsfiles`.
//
// Plain program: prints the figures and exits 0 when every goal is met, 1 otherwise.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BaseParaFile.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoalSeconds = 1.0;
constexpr long kGoalPeakKiB = 100 * 1024;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

QByteArray programFile() {
    s_twr_para_t para;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fresh.xml"));
    saveBasePara(para, path);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeCase(const QString& path, int which) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    switch (which) {
    case 0:
        return f.write(programFile()) > 0;
    case 1: {
        const int depth = 50000;
        return f.write("<config>" + QByteArray("<x>").repeated(depth) + QByteArray("</x>").repeated(depth) +
                       "</config>") > 0;
    }
    default: {
        const qint64 size = which == 2 ? 50LL * 1000 * 1000 : 1000 * 1000;
        f.write("<config><grid Grid_H=\"2.00\" Grid_W=\"2.00\"/>\n");
        const QByteArray block = "<unknown note=\"" + QByteArray(60, 'n') + "\"/>\n";
        for (qint64 written = 0; written + block.size() < size; written += block.size())
            if (f.write(block) != block.size())
                return false;
        return f.write("</config>\n") > 0;
    }
    }
}

// Runs one file in this (child) process; exit status 0 when its goals are met.
int runCase(int which, const char* name) {
    qInstallMessageHandler(quiet);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BasePara_Config.xml"));
    if (!writeCase(path, which))
        return 2;
    const qint64 size = QFileInfo(path).size();

    s_twr_para_t para;
    const Clock::time_point start = Clock::now();
    loadBasePara(para, path);
    const double read = secondsSince(start);
    const Clock::time_point saving = Clock::now();
    const bool saved = saveBasePara(para, path);
    const double save = secondsSince(saving);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long peakKiB = usage.ru_maxrss;
    const bool ok = saved && read + save < kGoalSeconds && peakKiB < kGoalPeakKiB;
    std::printf("%-22s %10lld bytes  read %7.3f s  save %7.3f s  saved %6lld bytes  peak %7.1f MB  %s\n",
                name, size, read, save, QFileInfo(path).size(), peakKiB / 1024.0, ok ? "ok" : "GOAL MISSED");
    return ok ? 0 : 1;
}

} // namespace

int main() {
    const char* names[] = {"program's own file", "nested 50,000 deep", "50 MB unknown", "1 MB unknown, kept"};
    bool ok = true;
    for (int which = 0; which < 4; ++which) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child < 0)
            return 2;
        if (child == 0) {
            const int status = runCase(which, names[which]);
            std::fflush(stdout);
            _exit(status);
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ok = false;
    }
    return ok ? 0 : 1;
}
