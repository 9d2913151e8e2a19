// Any bytes as a floor plan's file: every walk over a picture's headers and blocks runs on them
// (each format's, whatever the bytes say they are), then the picture is read from the file as
// the program reads it. The seeds under fuzz/corpus/fuzz_pictures are a small picture of every
// format read. A picture the walks find within the bounds is read only where it is small, so
// that each input stays quick: decoding large ones is what the bounds are for, not what is
// looked for here.
#include <QCoreApplication>
#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "PictureHeaders.h"
#include "RegularFile.h"

namespace {

int g_fd = -1;
QString g_path;
QByteArray g_folder;

void removeInput() {
    ::unlink((g_folder + "/input").constData());
    ::rmdir(g_folder.constData());
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// A picture of at most this many pixels is decoded (1 MiB at 32 bits a pixel).
constexpr qint64 MostDecoded = 512 * 512;

// An icon whose directory claims its picture runs past the file's end: the reader sets aside
// room for all it claims (up to 2 GiB) before it reads what there is. Untouched, that costs
// nothing, but the address sanitizer marks all of it: seconds an input.
bool iconClaimsPastEnd(const uint8_t* data, size_t size, const QByteArray& format) {
    if ((format != "ico" && format != "cur") || size < 22)
        return false;
    auto field = [data](int at) {
        return quint64(data[at]) | quint64(data[at + 1]) << 8 | quint64(data[at + 2]) << 16 |
               quint64(data[at + 3]) << 24;
    };
    return field(14) + field(18) > size;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static int argc = 1;
    static char name[] = "fuzz_pictures";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv); // finds the image format plugins
    qInstallMessageHandler(quiet);
    // The input as a file in a folder of its own, read by its path as any floor plan is. Not a
    // file in memory named by /proc/self/fd: a program that may read any file follows no link
    // that leads nowhere a folder holds, so such a path is never read and no input would be.
    QByteArray folder =
        QByteArray(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/fuzz_pictures-XXXXXX";
    check(::mkdtemp(folder.data()) != nullptr);
    g_folder = folder;
    std::atexit(removeInput);
    g_path = QString::fromLocal8Bit(g_folder + "/input");
    g_fd = ::open((g_folder + "/input").constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    check(g_fd >= 0);
    // A picture the walks pass and Qt decodes must read so here, or every read below would be
    // refused and the fuzzer would look at nothing.
    static const char tiny[] = "P5\n1 1\n255\n\x80";
    check(::pwrite(g_fd, tiny, sizeof tiny - 1, 0) == ssize_t(sizeof tiny - 1));
    regularfile::PictureStatus status = regularfile::PictureStatus::Unreadable;
    check(!regularfile::readPictureInProcess(g_path, &status).isNull() &&
          status == regularfile::PictureStatus::Ok);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pictureheaders;
    check(::ftruncate(g_fd, 0) == 0 && ::pwrite(g_fd, data, size, 0) == ssize_t(size));

    for (const char* format :
         {"png", "jpeg", "gif", "bmp", "ico", "cur", "pbm", "pgm", "ppm", "xbm", "xpm"}) {
        FileWindow window(g_fd, qint64(size), nullptr);
        const Inspection looked = inspect(window, format);
        check(looked.verdict != Verdict::Stopped);
    }
    FileWindow window(g_fd, qint64(size), nullptr);
    const QByteArray format = pictureFormat(window);
    const Inspection looked = format.isEmpty() ? Inspection() : inspect(window, format);
    if (looked.verdict == Verdict::Ok &&
        (looked.extent.width * looked.extent.height > MostDecoded || iconClaimsPastEnd(data, size, format)))
        return 0;

    regularfile::PictureStatus status = regularfile::PictureStatus::Ok;
    // The read in this process (the picture decoded here, not by a reader of its own).
    const QImage picture = regularfile::readPictureInProcess(g_path, &status);
    // Each refusal by the walks keeps its reason; a picture they pass may still be refused by
    // the size its decoder states.
    switch (looked.verdict) {
    case Verdict::Ok:
        break;
    case Verdict::TooLarge:
        check(status == regularfile::PictureStatus::TooLarge);
        break;
    case Verdict::TooLong:
        check(status == regularfile::PictureStatus::TooLong);
        break;
    case Verdict::TooManyScans:
        check(status == regularfile::PictureStatus::TooManyScans);
        break;
    case Verdict::Unreadable:
    case Verdict::Stopped:
        check(status == regularfile::PictureStatus::Unreadable);
        break;
    }
    check(picture.isNull() == (status != regularfile::PictureStatus::Ok));
    check(withinBounds(Extent{picture.width(), picture.height()}));
    return 0;
}
