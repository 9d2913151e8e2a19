// Floor-plan pictures that once made reading them slow or large, read as the program reads a
// floor plan: a progressive JPEG of 8192 x 8192 that repeats its scans 2000 times, a GIF of
// 64 MiB whose comment is made of one-byte blocks, sparse PNGs of 16 GiB and 1 TiB of chunks
// around 16 x 16 pixels, a progressive CMYK JPEG and a PNG of 16-bit channels of 8192 x 8192,
// a top-down bitmap; beside them pictures at the bounds that are read, a JPEG and a PNG of
// 8192 x 8192. Each is read in a process of its own, so that the peak memory reported is that
// file's.
//
//   bench_readpicture              makes the files in a temporary folder and reads each
//   bench_readpicture --make DIR   makes them in DIR (for `/usr/bin/time -v`)
//   bench_readpicture FILE         reads one file, prints the status and the time taken
//
// Goal for the files that were slow or large: each refused or read within 0.5 s of the
// processor's time (which a busy machine does not stretch) and 100 MB of peak resident memory.
// The pictures at the bounds take what their decoding takes (1.5 to 3 s, 270 MB), for comparison. Plain
// program: prints the figures and exits 0 when every goal is met, 1 otherwise.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../tests/common/PictureFiles.h"
#include "RegularFile.h"

namespace {

using namespace picturefiles;
using Clock = std::chrono::steady_clock;

constexpr double kGoalSeconds = 0.5;
constexpr long kGoalPeakKiB = 100 * 1024;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

double seconds(const timeval& t) {
    return t.tv_sec + t.tv_usec / 1e6;
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

struct Case {
    const char* name;
    const char* file;
    bool goal;
};

const Case kCases[] = {
    {"JPEG, 2000 scans", "scans.jpg", true},
    {"GIF, 64 MiB of one-byte blocks", "comment.gif", true},
    {"PNG, 16 GiB sparse", "sparse16g.png", true},
    {"PNG, 1 TiB sparse", "sparse1t.png", true},
    {"CMYK progressive JPEG 8192^2", "cmyk.jpg", true},
    {"16-bit PNG 8192^2", "deep.png", true},
    {"top-down BMP", "topdown.bmp", true},
    {"JPEG 8192^2 (at the bound)", "bound.jpg", false},
    {"PNG 8192^2 (at the bound)", "bound.png", false},
};

bool makeFiles(const QDir& dir) {
    const QSize side(8192, 8192);
    const Jpeg scans{side, {0x11}, true, true, 2000};
    const Jpeg cmyk{side, {0x11, 0x11, 0x11, 0x11}, true, true, 0, 0, false};
    const Jpeg bound{side, {0x22, 0x11, 0x11}};
    const QByteArray small = encoded(pattern(16, 16), "PNG");
    bool ok =
        writeFile(dir.filePath("scans.jpg"), jpegFile(scans)) &&
        writeFile(dir.filePath("comment.gif"), gifFile(QSize(120, 80), QRect(0, 0, 120, 80), 0, 32 << 20)) &&
        writePngWithRoom(dir.filePath("sparse16g.png"), small, qint64(16) << 30, false, 1 << 30) &&
        writePngWithRoom(dir.filePath("sparse1t.png"), small, qint64(1) << 40, false, 1 << 30) &&
        writeFile(dir.filePath("cmyk.jpg"), jpegFile(cmyk)) &&
        writeFile(dir.filePath("topdown.bmp"), topDown(encoded(pattern(1200, 800), "BMP"))) &&
        writeFile(dir.filePath("bound.jpg"), jpegFile(bound));
    {
        QImage deep(8192, 8192, QImage::Format_RGBX64);
        deep.fill(Qt::gray);
        ok = ok && writeFile(dir.filePath("deep.png"), encoded(deep, "PNG"));
    }
    QImage plan(8192, 8192, QImage::Format_ARGB32);
    plan.fill(Qt::white);
    return ok && writeFile(dir.filePath("bound.png"), encoded(plan, "PNG"));
}

// Reads one file in this process; prints its status, the time taken (on the clock and of the
// processor) and the peak memory.
void readOne(const QString& path) {
    qInstallMessageHandler(quiet);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const Clock::time_point start = Clock::now();
    regularfile::PictureStatus status;
    const QImage picture = regularfile::readPicture(path, &status);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const double cpu = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) -
                       seconds(before.ru_stime);
    const char* said = status == regularfile::PictureStatus::Ok         ? "read"
                       : status == regularfile::PictureStatus::TooLarge ? "refused, too large"
                                                                        : "refused, unreadable";
    std::printf("%-20s %5d x %-5d %8.3f s  cpu %8.3f s  peak %7.1f MB\n", said, picture.width(),
                picture.height(), wall, cpu, after.ru_maxrss / 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.at(0) == QLatin1String("--make"))
        return makeFiles(QDir(args.at(1))) ? 0 : 2;
    if (args.size() == 1) {
        readOne(args.at(0));
        return 0;
    }
    QTemporaryDir dir;
    if (!dir.isValid() || !makeFiles(QDir(dir.path())))
        return 2;
    bool ok = true;
    for (const Case& c : kCases) {
        const QString path = QDir(dir.path()).filePath(c.file);
        std::printf("%-30s %15lld bytes  ", c.name, QFileInfo(path).size());
        std::fflush(stdout);
        const pid_t child = fork();
        if (child < 0)
            return 2;
        if (child == 0) {
            const QByteArray file = path.toLocal8Bit();
            execl("/proc/self/exe", "bench_readpicture", file.constData(), nullptr);
            _exit(2);
        }
        // The whole child: its start (about 0.05 s) is counted too.
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 2;
        const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        if (c.goal && (cpu >= kGoalSeconds || usage.ru_maxrss >= kGoalPeakKiB)) {
            std::printf("%30s GOAL MISSED\n", "^");
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
