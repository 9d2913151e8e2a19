// Any header and any length as the memfd the picture reader hands a floor plan back in: the
// program maps a picture from it only where the header describes one the screen draws as it is,
// within the pixel bounds, whose pixels lie inside the memfd. A picture taken is read at its far
// corner and drawn, as the map draws it, which faults where its pixels run past the memfd or a
// colour table.
//
// Input: the header's bytes as the reader writes them, then 8 bytes that give the room for the
// pixels (up to a little past what the largest picture takes; the memfd is sparse).
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "PictureHandoff.h"
#include "PictureHeaders.h"
#include "RegularFile.h"

namespace {

int g_fd = -1;

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// The few fields of a header and its length make a small space: a short run finds its corners.
constexpr int kMostSeconds = 10;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // At most kMostSeconds whatever the run asks for more (a later flag wins).
    long asked = -1;
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-max_total_time=", 16) == 0)
            asked = std::strtol((*argv)[i] + 16, nullptr, 10);
    if (asked < 0 || asked > kMostSeconds) {
        static std::string flag = "-max_total_time=" + std::to_string(kMostSeconds);
        static char** args = new char*[size_t(*argc) + 2];
        std::memcpy(args, *argv, sizeof(char*) * size_t(*argc));
        args[*argc] = &flag[0];
        args[*argc + 1] = nullptr;
        ++*argc;
        *argv = args;
    }
    g_fd = ::memfd_create("fuzz_handoff", MFD_CLOEXEC);
    check(g_fd >= 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace picturereader;
    PictureHeader header{};
    std::memcpy(&header, data, qMin(size, sizeof header));
    quint64 room = 0;
    if (size > sizeof header)
        std::memcpy(&room, data + sizeof header, qMin(size - sizeof header, sizeof room));
    room %= quint64(regularfile::MaxPictureBytes) + (1 << 20);
    check(::ftruncate(g_fd, 0) == 0 && ::ftruncate(g_fd, off_t(PixelsAt + qint64(room))) == 0);
    check(::pwrite(g_fd, &header, sizeof header, 0) == ssize_t(sizeof header));

    const QImage picture = mappedPicture(g_fd);
    if (picture.isNull())
        return 0;
    check(picture.format() == QImage::Format_RGB32 ||
          picture.format() == QImage::Format_ARGB32_Premultiplied);
    check(picture.colorCount() == 0);
    check(pictureheaders::withinBounds({picture.width(), picture.height()}));
    check(qint64(picture.bytesPerLine()) * picture.height() <= qint64(room));
    volatile QRgb corner = picture.pixel(picture.width() - 1, picture.height() - 1);
    (void)corner;
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(64 - picture.width(), 64 - picture.height(), picture);
    painter.drawImage(QRect(0, 0, 64, 64), picture);
    return 0;
}
