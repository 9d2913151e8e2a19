#include "PictureHeaders.h"

#include "RegularFile.h"

#include <QVector>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace pictureheaders {

using regularfile::MaxJpegScans;
using regularfile::MaxPictureMetadata;

FileWindow::FileWindow(int fd, qint64 size, const std::atomic<bool>* cancel)
    : m_fd(fd), m_size(size), m_cancel(cancel) {}

const uchar* FileWindow::bytes(qint64 at, int count) {
    if (at < 0 || count < 0 || count > Piece || at > m_size - count)
        return nullptr;
    if (at < m_start || at + count > m_start + m_piece.size()) {
        if (m_cancel && m_cancel->load())
            m_stopped = true;
        if (m_stopped)
            return nullptr;
        m_piece.resize(int(qMin<qint64>(Piece, m_size - at)));
        int got = 0;
        while (got < m_piece.size()) {
            const ssize_t n =
                ::pread(m_fd, m_piece.data() + got, size_t(m_piece.size() - got), off_t(at + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += int(n);
        }
        m_piece.resize(got);
        m_start = at;
        if (got < count)
            return nullptr;
    }
    return reinterpret_cast<const uchar*>(m_piece.constData()) + (at - m_start);
}

const uchar* FileWindow::from(qint64 at, qint64 end, int* count) {
    end = qMin(end, m_size);
    if (at < 0 || at >= end)
        return nullptr;
    const qint64 held = at >= m_start ? m_start + m_piece.size() - at : 0;
    *count = int(qMin(end - at, held > 0 ? held : qint64(Piece)));
    return bytes(at, *count);
}

namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n");

quint32 littleEndian(const uchar* b, int bytes) {
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b[i];
    return v;
}

quint32 bigEndian(const uchar* b, int bytes) {
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | b[i];
    return v;
}

// The bytes of a row of `width` pixels of `bits` each, padded to a multiple of `align` bytes.
qint64 rowBytes(qint64 width, qint64 bits, int align) {
    return (width * bits + align * 8 - 1) / (align * 8) * align;
}

// What a picture of this extent takes at `bits` a pixel, its rows padded to whole words.
qint64 imageBytes(const Extent& e, int bits) {
    return e.height * rowBytes(e.width, bits, 4);
}

// Looks at one picture; each step returns false once the verdict is in.
class Inspector {
public:
    explicit Inspector(FileWindow& file) : m_file(file) {}
    const Inspection& result() const { return m_result; }

    bool png(qint64 at);
    bool jpeg();
    bool gif();
    bool bmp();
    bool icon();
    bool pnm(char type);
    bool xbm();
    bool xpm();

private:
    // A header that does not read, or the reading stopped while it was read.
    bool unreadable() {
        m_result.verdict = m_file.stopped() ? Verdict::Stopped : Verdict::Unreadable;
        return false;
    }
    bool refuse(Verdict verdict, const QString& why) {
        m_result.verdict = verdict;
        m_result.why = why;
        return false;
    }
    // The size decoded, within the pixel bounds.
    bool extent(const Extent& e) {
        m_result.extent = e;
        if (e.width <= 0 || e.height <= 0)
            return unreadable();
        return withinBounds(e) ||
               refuse(Verdict::TooLarge, QStringLiteral("%1 x %2").arg(e.width).arg(e.height));
    }
    // The file no longer than `coded`, the most its pixels take as encoders write them, and the
    // room for what real files carry beside them.
    bool length(qint64 coded) {
        return m_file.size() <= coded + MaxPictureMetadata ||
               refuse(
                   Verdict::TooLong,
                   QStringLiteral("a file of %1 bytes, where its pixels take at most %2 and what files hold "
                                  "beside them %3")
                       .arg(m_file.size())
                       .arg(coded)
                       .arg(MaxPictureMetadata));
    }
    // A walk over what comes before the pixels (comments, profiles, tables) still within the room
    // at `at`.
    bool beforePixels(qint64 at) {
        return at <= MaxPictureMetadata ||
               refuse(Verdict::TooLong,
                      QStringLiteral("more than %1 bytes before its pixels").arg(MaxPictureMetadata));
    }
    bool nextJpegMarker(qint64* at, uchar* marker, qint64 until);
    int textNumber(qint64* at);

    FileWindow& m_file;
    Inspection m_result;
};

// A PNG at `at` (a file's start, or inside an icon).
bool Inspector::png(qint64 at) {
    const uchar* h = m_file.bytes(at, 29);
    if (!h || std::memcmp(h, kPngSignature.constData(), 8) != 0 || std::memcmp(h + 12, "IHDR", 4) != 0)
        return unreadable();
    const Extent e{bigEndian(h + 16, 4), bigEndian(h + 20, 4)};
    const int depth = h[24];
    const int colourType = h[25];
    const int channels = colourType == 0 || colourType == 3 ? 1
                         : colourType == 2                  ? 3
                         : colourType == 4                  ? 2
                                                            : 4;
    if (depth == 0 || depth > 16 || colourType == 1 || colourType == 5 || colourType > 6)
        return unreadable();
    if (!extent(e))
        return false;
    // Its rows at the depth it states, each after a filter byte; twice that, for the chunks and
    // the stored (not compressed) blocks an encoder may write them in, and interlacing.
    return length(at + 2 * e.height * (1 + rowBytes(e.width, qint64(channels) * depth, 1)));
}

// The next marker after `at`, found as the decoder finds it: any bytes but 0xff are skipped
// (entropy-coded data, or what a bad file holds between segments), as are 0xff bytes that pad
// and a 0xff 0x00 pair (a 0xff in the data). `at` is left after the marker's code. False at the
// end of the file, and where the search passes `until` (`at` is then past it).
bool Inspector::nextJpegMarker(qint64* at, uchar* marker, qint64 until) {
    for (bool afterFf = false;;) {
        int count = 0;
        const uchar* piece = m_file.from(*at, until + 1, &count);
        if (!piece)
            return false;
        if (!afterFf) {
            const void* ff = std::memchr(piece, 0xff, size_t(count));
            *at += ff ? static_cast<const uchar*>(ff) - piece + 1 : count;
            afterFf = ff != nullptr;
            continue;
        }
        const uchar* code = piece;
        while (code < piece + count && *code == 0xff)
            ++code;
        *at += code - piece;
        if (code == piece + count)
            continue; // 0xff to the end of the piece
        ++*at;
        afterFf = false;
        if (*code != 0) {
            *marker = *code;
            return true;
        }
    }
}

// A JPEG is walked marker by marker to its end. A scan costs a pass over the blocks of its
// components, so a file of few bytes that repeats its scans took minutes: encoders write about
// ten (libjpeg's progressive script for CMYK, the most, 18).
bool Inspector::jpeg() {
    qint64 at = 2;
    struct Component {
        int h, v;
    };
    QVector<Component> components;
    int firstScanComponents = 0;
    uchar marker = 0;
    while (firstScanComponents == 0) {
        if (!nextJpegMarker(&at, &marker, MaxPictureMetadata) || marker == 0xd9)
            return beforePixels(at) && unreadable();
        if ((marker >= 0xd0 && marker <= 0xd8) || marker == 0x01)
            continue; // no segment
        const uchar* l = m_file.bytes(at, 2);
        const int length = l ? int(bigEndian(l, 2)) : 0;
        const uchar* segment = length >= 2 ? m_file.bytes(at + 2, length - 2) : nullptr;
        if (!segment)
            return unreadable();
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame && components.isEmpty()) {
            const int count = length >= 8 ? segment[5] : 0;
            if (count == 0 || length < 8 + 3 * count)
                return unreadable();
            for (int i = 0; i < count; ++i) {
                const Component c{segment[7 + 3 * i] >> 4, segment[7 + 3 * i] & 15};
                if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
                    return unreadable();
                components << c;
            }
            m_result.extent = Extent{bigEndian(segment + 3, 2), bigEndian(segment + 1, 2)};
        } else if (marker == 0xda) {
            if (components.isEmpty() || length < 3 || segment[0] == 0)
                return unreadable();
            firstScanComponents = segment[0];
        }
        at += length;
        if (!beforePixels(at))
            return false;
    }
    const Extent e = m_result.extent;
    if (!extent(e))
        return false;
    int hMax = 1, vMax = 1;
    for (const Component& c : components) {
        hMax = qMax(hMax, c.h);
        vMax = qMax(vMax, c.v);
    }
    // Blocks of 8 x 8 samples, in the whole units of each component's blocks they are coded in.
    const qint64 unitsAcross = (e.width + 8 * hMax - 1) / (8 * hMax);
    const qint64 unitsDown = (e.height + 8 * vMax - 1) / (8 * vMax);
    qint64 blocks = 0;
    for (const Component& c : components)
        blocks += unitsAcross * c.h * unitsDown * c.v;
    // Noise coded at the best quality takes 1.4 bytes a sample: 2 is the most a picture needs.
    if (!length(2 * 64 * blocks))
        return false;
    // The scans to the end; the file is within its length by now.
    for (int scans = 1; nextJpegMarker(&at, &marker, m_file.size()) && marker != 0xd9;) {
        if (marker == 0xda && ++scans > MaxJpegScans)
            return refuse(Verdict::TooManyScans, QStringLiteral("more than %1 scans").arg(MaxJpegScans));
        if ((marker < 0xd0 || marker > 0xd8) && marker != 0x01) {
            const uchar* l = m_file.bytes(at, 2);
            if (!l)
                break;
            at += bigEndian(l, 2);
        }
    }
    return !m_file.stopped() || unreadable();
}

// A GIF's first frame is drawn into a canvas of the logical screen's size, or, where the
// decoder does not believe that size, of the frame's own extent, while the reader gives the
// size it reckons by another rule: a screen of 16000 x 16000 pixels with a frame of one pixel
// is given as 1 x 1 and decoded at a gigabyte. Its codes take at most 12 bits a pixel; 2 bytes a
// pixel of the canvas leaves room for a few frames more.
bool Inspector::gif() {
    const uchar* screen = m_file.bytes(0, 13);
    if (!screen)
        return unreadable();
    const qint64 screenWidth = littleEndian(screen + 6, 2);
    const qint64 screenHeight = littleEndian(screen + 8, 2);
    const uchar flags = screen[10];
    qint64 at = 13 + ((flags & 0x80) ? 3 << ((flags & 7) + 1) : 0);
    for (;;) {
        if (!beforePixels(at))
            return false;
        const uchar* block = m_file.bytes(at, 1);
        if (block && *block == 0x2c)
            break;
        const uchar* label = block && *block == 0x21 ? m_file.bytes(at + 1, 1) : nullptr;
        if (!label)
            return unreadable(); // no frame before the end
        // An extension: its label, then blocks of data, each after its length, up to an empty one.
        at += 2;
        for (;;) {
            const uchar* length = m_file.bytes(at, 1);
            if (!length)
                return unreadable();
            const int count = *length;
            at += 1 + count;
            if (count == 0)
                break;
            if (!beforePixels(at))
                return false;
        }
    }
    const uchar* frame = m_file.bytes(at, 10);
    if (!frame)
        return unreadable();
    const qint64 frameWidth = littleEndian(frame + 5, 2);
    const qint64 frameHeight = littleEndian(frame + 7, 2);
    const Extent canvas{qMax(screenWidth, littleEndian(frame + 1, 2) + frameWidth),
                        qMax(screenHeight, littleEndian(frame + 3, 2) + frameHeight)};
    return extent(canvas) && length(2 * canvas.width * canvas.height);
}

// A bitmap's height is below 0 where its rows run top-down. Its rows are stored at the depth it
// states, or run-length coded: 2 bytes a pixel at most, with 2 more for each row's end.
bool Inspector::bmp() {
    const uchar* h = m_file.bytes(0, 18);
    const quint32 headerSize = h ? littleEndian(h + 14, 4) : 0;
    const bool core = headerSize == 12; // OS/2 1.x: 16-bit sizes
    if (headerSize < 40 && !core)
        return unreadable();
    if (!(h = m_file.bytes(0, core ? 26 : 34)))
        return unreadable();
    qint64 width, height;
    quint32 bits, compression = 0;
    if (core) {
        width = qint16(littleEndian(h + 18, 2));
        height = qint16(littleEndian(h + 20, 2));
        bits = littleEndian(h + 24, 2);
    } else {
        width = qint32(littleEndian(h + 18, 4));
        height = qint32(littleEndian(h + 22, 4));
        bits = littleEndian(h + 28, 2);
        compression = littleEndian(h + 30, 4);
    }
    const Extent e{width, qAbs(height)};
    if (!extent(e))
        return false;
    const bool runLengths = compression == 1 || compression == 2;
    return length(runLengths ? 2 * e.width * e.height + 2 * e.height + 2 : imageBytes(e, int(bits)));
}

// An icon or cursor is decoded from its first directory entry, whose size the reader gives
// from the directory (256 at most). A bitmap there is decoded at that size; a PNG there is
// decoded whole, at the size its own header states.
bool Inspector::icon() {
    const uchar* entry = m_file.bytes(6, 16);
    if (!entry)
        return unreadable();
    const Extent e{entry[0] ? entry[0] : 256, entry[1] ? entry[1] : 256};
    const qint64 at = littleEndian(entry + 12, 4);
    const uchar* signature = m_file.bytes(at, 8);
    if (signature && std::memcmp(signature, kPngSignature.constData(), 8) == 0)
        return png(at);
    // Its header, 256 colours, its pixels at 32 bits and its mask.
    return extent(e) && length(at + 40 + 1024 + imageBytes(e, 32) + imageBytes(e, 1));
}

// A number of a netpbm header at `at`, read as the decoder reads it: after white space and
// comments (a '#' to the end of its line), up to the first byte that is not a digit, which is
// taken too. -1 where there is none, or it is past what an int holds.
int Inspector::textNumber(qint64* at) {
    qint64 value = -1;
    for (;;) {
        if (!beforePixels(*at))
            return -2;
        const uchar* c = m_file.bytes(*at, 1);
        if (!c)
            break;
        ++*at;
        if (*c >= '0' && *c <= '9') {
            value = qMin<qint64>(qMax<qint64>(value, 0) * 10 + (*c - '0'), qint64(INT_MAX) + 1);
            continue;
        }
        const bool comment = *c == '#';
        const bool space = std::isspace(*c);
        while (comment && (c = m_file.bytes(*at, 1)) && *c != '\n' && beforePixels(++*at)) {
        }
        if (value >= 0 || !(comment || space))
            break;
    }
    return value > INT_MAX ? -1 : int(value);
}

// PBM, PGM and PPM: binary rows at 1 bit, 1 or 2 bytes a sample; plain ones at most the digits
// of the largest value and two bytes apart (a line end of two) a sample.
bool Inspector::pnm(char type) {
    const uchar* h = m_file.bytes(0, 3);
    if (!h || !std::isspace(h[2]))
        return unreadable();
    qint64 at = 3;
    const int width = textNumber(&at);
    const int height = textNumber(&at);
    const bool bitmap = type == '1' || type == '4';
    const int maxValue = bitmap ? 1 : textNumber(&at);
    // Its numbers stop at the room before the pixels (-2 then), refused by then.
    if (m_result.verdict == Verdict::TooLong)
        return false;
    if (width <= 0 || height <= 0 || maxValue <= 0)
        return unreadable();
    const Extent e{width, height};
    if (!extent(e))
        return false;
    const qint64 samples = e.width * e.height * (type == '3' || type == '6' ? 3 : 1);
    qint64 coded;
    if (type == '4')
        coded = e.height * rowBytes(e.width, 1, 1);
    else if (type == '5' || type == '6')
        coded = samples * (maxValue > 255 ? 2 : 1);
    else
        coded = samples * (QByteArray::number(maxValue).size() + 2);
    return length(coded);
}

// An X bitmap's size is in its first two "#define" lines, within its first 4 KiB, as the
// decoder reads them; its bytes are written as "0x00, " with the line's indent.
bool Inspector::xbm() {
    const int count = int(qMin<qint64>(m_file.size(), 4096));
    const uchar* head = m_file.bytes(0, count);
    if (!head)
        return unreadable();
    const QList<QByteArray> lines = QByteArray(reinterpret_cast<const char*>(head), count).split('\n');
    int first = 0;
    while (first + 1 < lines.size() && !lines.at(first).startsWith('#'))
        ++first;
    qint64 size[2] = {0, 0};
    for (int i = 0; i < 2 && first + i + 1 < lines.size(); ++i) {
        // "#define <name> <number>", nothing else but white space.
        const QList<QByteArray> words = lines.at(first + i).simplified().split(' ');
        bool ok = words.size() == 3 && words.at(0) == "#define";
        const int value = ok ? words.at(2).toInt(&ok) : 0;
        size[i] = ok ? value : 0;
    }
    const Extent e{size[0], size[1]};
    return extent(e) && length(8 * e.height * rowBytes(e.width, 1, 1));
}

// An X pixmap's size, colours and characters a pixel are in its first quoted text, as the
// decoder reads it. Its rows are quoted lines of those characters, its colours lines of a few
// words each.
bool Inspector::xpm() {
    qint64 at = 0;
    QByteArray values;
    for (bool quoted = false;;) {
        if (!beforePixels(at))
            return false;
        const uchar* c = m_file.bytes(at++, 1);
        if (!c)
            return unreadable();
        if (*c == '"' && quoted)
            break;
        if (quoted)
            values += char(*c);
        quoted = quoted || *c == '"';
    }
    int width = 0, height = 0, colours = 0, perPixel = 0;
    if (std::sscanf(values.constData(), "%d %d %d %d", &width, &height, &colours, &perPixel) < 4 ||
        colours <= 0 || perPixel <= 0)
        return unreadable();
    const Extent e{width, height};
    if (!extent(e))
        return false;
    const qint64 colourLines = qMin<qint64>(colours, e.width * e.height) * (qint64(perPixel) + 64);
    return length(e.height * (e.width * perPixel + 8) + colourLines);
}

} // namespace

bool withinBounds(const Extent& e) {
    using regularfile::MaxPictureSide;
    return e.width <= MaxPictureSide && e.height <= MaxPictureSide &&
           e.width * e.height <= regularfile::MaxPicturePixels;
}

// Each of these formats states in its header the size it is decoded at, except where a picture
// or canvas inside may be larger: that is looked at too. Other formats, whatever plugins are
// installed, are never handed to a decoder: TIFF with its pages, WebP and MNG with their
// canvases, ICNS holding PNG or JPEG 2000, SVG drawn at any size, TGA with nothing to tell it
// by.
QByteArray pictureFormat(FileWindow& file) {
    const int count = int(qMin<qint64>(file.size(), 4096));
    const uchar* bytes = file.bytes(0, count);
    const QByteArray head = bytes ? QByteArray(reinterpret_cast<const char*>(bytes), count) : QByteArray();
    if (head.startsWith(kPngSignature))
        return "png";
    if (head.startsWith("\xff\xd8"))
        return "jpeg";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.startsWith("BM"))
        return "bmp";
    if (head.startsWith(QByteArray("\0\0\1\0", 4)))
        return "ico";
    if (head.startsWith(QByteArray("\0\0\2\0", 4)))
        return "cur";
    if (head.size() >= 2 && head.at(0) == 'P') {
        switch (head.at(1)) {
        case '1':
        case '4':
            return "pbm";
        case '2':
        case '5':
            return "pgm";
        case '3':
        case '6':
            return "ppm";
        }
    }
    if (head.startsWith("/* XPM"))
        return "xpm";
    // An X bitmap is C text: its size is in the first "#define" lines, after any comment.
    if (head.startsWith("#define") || head.contains("\n#define"))
        return "xbm";
    return QByteArray();
}

Inspection inspect(FileWindow& file, const QByteArray& format) {
    Inspector in(file);
    bool ok = false;
    if (format == "png")
        ok = in.png(0);
    else if (format == "jpeg")
        ok = in.jpeg();
    else if (format == "gif")
        ok = in.gif();
    else if (format == "bmp")
        ok = in.bmp();
    else if (format == "ico" || format == "cur")
        ok = in.icon();
    else if (format == "pbm" || format == "pgm" || format == "ppm") {
        const uchar* type = file.bytes(1, 1);
        ok = type && in.pnm(char(*type));
    } else if (format == "xbm")
        ok = in.xbm();
    else if (format == "xpm")
        ok = in.xpm();
    Inspection result = in.result();
    if (ok)
        result.verdict = Verdict::Ok;
    return result;
}

} // namespace pictureheaders
