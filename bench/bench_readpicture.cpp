// Floor-plan pictures that once made reading them slow or large, read as the program reads a
// floor plan: a progressive JPEG of 8192 x 8192 that repeats its scans 2000 times, a GIF of
// 64 MiB whose comment is made of one-byte blocks, sparse PNGs of 16 GiB and 1 TiB of chunks
// around 16 x 16 pixels, a top-down bitmap, an icon of a few bytes whose entry claims 2 GiB;
// beside them pictures within the bounds that are read, a JPEG and a PNG of 8192 x 8192, a PNG of
// 16-bit channels of 6000 x 6000 and of 8192 x 8192 and a progressive CMYK JPEG of 8192 x 8192
// (their decoding holds more than the picture). Each is read in a process of its own, so that the
// peak memory reported is that file's.
//
//   bench_readpicture              makes the files in a temporary folder and reads each
//   bench_readpicture --make DIR   makes them in DIR (for `/usr/bin/time -v`)
//   bench_readpicture FILE         reads one file, prints the status and the time taken
//   bench_readpicture --apply FILE [TIMES] [GAP_MS]
//                                  reads FILE through one loader TIMES times (20), GAP_MS apart
//                                  (50), as "apply map" pressed again and again: prints the reads
//                                  and picture readers running at once and the peak memory of the
//                                  program and its readers together
//
// Goal for the files that were slow or large: each refused or read within 0.5 s of the
// processor's time (which a busy machine does not stretch) and 100 MB of peak resident memory.
// The pictures within the bounds take what their decoding takes (1.5 to 7 s, 270 to 800 MB), for
// comparison. Plain
// program: prints the figures and exits 0 when every goal is met, 1 otherwise.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../tests/common/PictureFiles.h"
#include "PictureLoader.h"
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
    {"top-down BMP", "topdown.bmp", true},
    {"ICO, a few bytes claiming 2 GiB", "claim.ico", true},
    {"JPEG 8192^2 (at the bound)", "bound.jpg", false},
    {"PNG 8192^2 (at the bound)", "bound.png", false},
    {"16-bit PNG 6000^2", "deep6000.png", false},
    {"16-bit PNG 8192^2", "deep.png", false},
    {"CMYK progressive JPEG 8192^2", "cmyk.jpg", false},
    // Pass every walk; only the reading's budgets stop them (refused, too slow or too much memory).
    {"PNG, 100 zTXt chunks of 7.9 MB", "texts.png", false},
    {"JPEG, 256 Ki empty COM segments", "comments.jpg", false},
    {"GIF, 16 MB of one LZW chain", "chain.gif", false},
    {"PNG, 2.3 GB of zeros after the rows", "zeros.png", false},
};

bool makeFiles(const QDir& dir) {
    const QSize side(8192, 8192);
    const Jpeg scans{side, {0x11}, true, true, 2000};
    // Its DC coefficients, then the AC ones of each component in turn, twice.
    const Jpeg cmyk{side, {0x11, 0x11, 0x11, 0x11}, true, true, 8};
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
        // A gradient, as ImageMagick writes many pictures: 16-bit channels.
        deep = QImage(6000, 6000, QImage::Format_RGBX64);
        for (int y = 0; y < deep.height(); ++y) {
            auto* line = reinterpret_cast<QRgba64*>(deep.scanLine(y));
            for (int x = 0; x < deep.width(); ++x)
                line[x] =
                    QRgba64::fromRgba64(quint16(x * 65535 / 6000), quint16(y * 65535 / 6000), 32768, 65535);
        }
        ok = ok && writeFile(dir.filePath("deep6000.png"), encoded(deep, "PNG"));
    }
    ok = ok &&
         writeFile(dir.filePath("claim.ico"), iconFile(1, encoded(pattern(16, 16), "PNG"), 16, 0x7fffffff));
    ok = ok && writeFile(dir.filePath("texts.png"), pngWithTexts(100, 7900000)) &&
         writeFile(dir.filePath("comments.jpg"), jpegWithComments(256 * 1024)) &&
         writeFile(dir.filePath("chain.gif"), gifWithLongChain(10500000)) &&
         writeFile(dir.filePath("zeros.png"), pngWithTrailingZeros(qint64(2200) << 20));
    QImage plan(8192, 8192, QImage::Format_ARGB32);
    plan.fill(Qt::white);
    return ok && writeFile(dir.filePath("bound.png"), encoded(plan, "PNG"));
}

// Reads one file as the program does; prints its status, the time taken (on the clock and of the
// processor, its picture reader's included) and the peak memory (this process's or the reader's).
void readOne(const QString& path) {
    qInstallMessageHandler(quiet);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const Clock::time_point start = Clock::now();
    regularfile::PictureStatus status;
    const QImage picture = regularfile::readPicture(path, &status);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    rusage after{}, reader{};
    getrusage(RUSAGE_SELF, &after);
    // The picture reader's too: the decoding runs there.
    getrusage(RUSAGE_CHILDREN, &reader);
    const double cpu = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) -
                       seconds(before.ru_stime) + seconds(reader.ru_utime) + seconds(reader.ru_stime);
    after.ru_maxrss = qMax(after.ru_maxrss, reader.ru_maxrss);
    using regularfile::PictureStatus;
    const char* said = status == PictureStatus::Ok              ? "read"
                       : status == PictureStatus::TooLarge      ? "refused, too large"
                       : status == PictureStatus::TooLong       ? "refused, too long"
                       : status == PictureStatus::TooManyScans  ? "refused, too many scans"
                       : status == PictureStatus::TooSlow       ? "refused, too slow"
                       : status == PictureStatus::TooMuchMemory ? "refused, too much memory"
                                                                : "refused, unreadable";
    std::printf("%-20s %5d x %-5d %8.3f s  cpu %8.3f s  peak %7.1f MB\n", said, picture.width(),
                picture.height(), wall, cpu, after.ru_maxrss / 1024.0);
}

// The threads of this process and its child processes by name, and the resident memory of all.
struct Tree {
    int readThreads = 0;
    int readers = 0;
    qint64 residentKiB = 0;
};

qint64 residentKiB(const QString& pid) {
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

Tree lookAtTree() {
    Tree tree;
    tree.residentKiB = residentKiB(QStringLiteral("self"));
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "picture read")
            ++tree.readThreads;
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& pid : children.readAll().simplified().split(' ')) {
            if (pid.isEmpty())
                continue;
            const qint64 kib = residentKiB(QString::fromLatin1(pid));
            tree.residentKiB += kib;
            tree.readers += kib > 0;
        }
    }
    return tree;
}

int applyMany(const QString& path, int times, int gapMs) {
    qInstallMessageHandler(quiet);
    const Clock::time_point start = Clock::now();
    PictureLoader loader;
    int started = 0;
    bool delivered = false;
    regularfile::PictureStatus status = regularfile::PictureStatus::Unreadable;
    QSize size;
    QTimer apply;
    QObject::connect(&apply, &QTimer::timeout, [&] {
        loader.load(path, [&](const QImage& picture, regularfile::PictureStatus s) {
            delivered = true;
            status = s;
            size = picture.size();
            QCoreApplication::quit();
        });
        if (++started == times)
            apply.stop();
    });
    Tree peak;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        const Tree now = lookAtTree();
        peak.readThreads = qMax(peak.readThreads, now.readThreads);
        peak.readers = qMax(peak.readers, now.readers);
        peak.residentKiB = qMax(peak.residentKiB, now.residentKiB);
    });
    apply.start(gapMs);
    look.start(10);
    QCoreApplication::exec();
    PictureLoader::waitForReads(3600 * 1000);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    const double cpu = seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) +
                       seconds(children.ru_stime);
    std::printf("%d applies: %s %d x %d after %.3f s; cpu %.3f s; at once at most %d reads, %d readers; "
                "peak %.1f MB together\n",
                times, delivered && status == regularfile::PictureStatus::Ok ? "read" : "not read",
                size.width(), size.height(), wall, cpu, peak.readThreads, peak.readers,
                peak.residentKiB / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args.at(0) == QLatin1String("--apply"))
        return applyMany(args.at(1), args.value(2, QStringLiteral("20")).toInt(),
                         args.value(3, QStringLiteral("50")).toInt());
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
