// Picture files made at test time for the tests and the benchmark of reading floor plans: whole
// pictures in every format read, and files that only state a size, a depth or a layout in their
// headers, or are laid out to make a decoder or a walk over their blocks slow. Each is as small
// as what it shows allows; a file of many gigabytes is sparse.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRect>
#include <QSize>
#include <QVector>

#include <array>

namespace picturefiles {

// A picture as Qt writes it in `format`; progressive where the format has that (JPEG).
inline QByteArray encoded(const QImage& picture, const char* format, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(picture) ? bytes : QByteArray();
}

// A picture of the given size with a pattern in it, so each format has something to code.
inline QImage pattern(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, (x / 8 + y / 8) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return picture.convertToFormat(format);
}

// PNG's CRC of `data`, going on from `crc` (0 to start), and of `zeros` zero bytes after it.
inline quint32 crc32(const QByteArray& data, quint32 crc = 0, qint64 zeros = 0) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (char c : data)
        crc = table[(crc ^ quint8(c)) & 0xff] ^ (crc >> 8);
    for (qint64 i = 0; i < zeros; ++i)
        crc = table[crc & 0xff] ^ (crc >> 8);
    return ~crc;
}

inline QByteArray bigEndian32(quint32 value) {
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    return bigEndian32(quint32(data.size())) + type + data + bigEndian32(crc32(type + data));
}

// The start of a PNG file: its signature and a header chunk declaring the size, the depth of a
// channel and the colour type (0 grey, 2 RGB, 4 grey and alpha, 6 RGBA), a transparent colour
// where asked, and no pixels.
inline QByteArray pngHeader(quint32 width, quint32 height, quint8 depth = 8, quint8 colourType = 0,
                            bool transparent = false) {
    const QByteArray header =
        bigEndian32(width) + bigEndian32(height) + char(depth) + char(colourType) + QByteArray(3, '\0');
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) +
           (transparent ? pngChunk("tRNS", QByteArray(colourType == 0 ? 2 : 6, '\0')) : QByteArray()) +
           pngChunk("IEND", QByteArray());
}

// Writes `png` (a whole PNG file) to `path` with ancillary chunks of zeros after its header, so
// that the file is `length` bytes long. The zeros are holes in a sparse file. A chunk has at most
// `chunk` bytes: within the decoder's limit of 8 MB for a chunk it keeps, the decoder reads them
// without a word; larger, it warns and reads through them all the same. Without `crc` their
// checksums are left wrong (the decoder warns and reads on), which saves going over many
// gigabytes to work them out.
inline bool writePngWithRoom(const QString& path, const QByteArray& png, qint64 length, bool crc = true,
                             qint64 chunk = 4 << 20) {
    const int afterHeader = 8 + 25;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(png.left(afterHeader)) != afterHeader)
        return false;
    qint64 room = length - png.size();
    while (room > 0) {
        const qint64 data = qMin<qint64>(room - 12, chunk);
        if (data < 0)
            return false;
        const QByteArray type("skIp");
        if (f.write(bigEndian32(quint32(data)) + type) != 8 || !f.seek(f.pos() + data) ||
            f.write(bigEndian32(crc ? crc32(type, 0, data) : 0)) != 4)
            return false;
        room -= 12 + data;
    }
    return f.write(png.mid(afterHeader)) == png.size() - afterHeader && f.size() == length;
}

// An icon (type 1) or cursor (type 2) file with one entry holding `image`, which the directory
// says is dirSide pixels a side (0: 256) and `claimed` bytes long (0: as long as it is).
inline QByteArray iconFile(quint16 type, const QByteArray& image, quint8 dirSide, quint32 claimed = 0) {
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << type << quint16(1);
    out << dirSide << dirSide << quint8(0) << quint8(0) << quint16(1) << quint16(32)
        << (claimed ? claimed : quint32(image.size())) << quint32(22);
    return file + image;
}

// The start of a GIF with a two-colour palette, the extensions an animation starts with (frame
// timing with the given disposal, a comment in two blocks, then, where asked, a comment of that
// many blocks of one byte) and the descriptor of one frame, up to its codes.
inline QByteArray gifStart(QSize screen, QRect frame, int disposal = 0, qint64 oneByteBlocks = 0) {
    QByteArray file("GIF89a");
    QDataStream out(&file, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(screen.width()) << quint16(screen.height()) << quint8(0x80) << quint8(0) << quint8(0);
    out.writeRawData("\0\0\0\xff\xff\xff", 6);
    out << quint8(0x21) << quint8(0xf9) << quint8(4) << quint8(disposal << 2);
    out.writeRawData("\x0a\x00\x00\x00", 4);
    out.writeRawData("\x21\xfe\x04plan\x02 1\x00", 11);
    if (oneByteBlocks > 0) {
        const QByteArray comment =
            "\x21\xfe" + QByteArray("\x01x").repeated(int(oneByteBlocks)) + QByteArray(1, '\0');
        out.writeRawData(comment.constData(), comment.size());
    }
    out << quint8(0x2c) << quint16(frame.x()) << quint16(frame.y()) << quint16(frame.width())
        << quint16(frame.height()) << quint8(0);
    return file;
}

// The frame's LZW codes (of two-bit pixels, so starting three bits wide), packed into its data
// blocks, and the end of the file.
inline QByteArray gifEnd(const QByteArray& codes) {
    QByteArray file(1, char(2));
    for (int at = 0; at < codes.size(); at += 255) {
        const QByteArray part = codes.mid(at, 255);
        file += char(part.size()) + part;
    }
    return file + QByteArray("\0;", 2);
}

// Codes of varying widths, the first in the lowest bits, as GIF packs them.
class LzwCodes {
public:
    void put(quint32 code, int width) {
        m_bits |= quint64(code) << m_count;
        for (m_count += width; m_count >= 8; m_count -= 8, m_bits >>= 8)
            m_bytes += char(m_bits & 0xff);
    }
    QByteArray bytes() const { return m_count > 0 ? m_bytes + char(m_bits & 0xff) : m_bytes; }

private:
    QByteArray m_bytes;
    quint64 m_bits = 0;
    int m_count = 0;
};

// A GIF with one frame (see gifStart), each pixel coded after a clear code so the codes stay
// three bits wide.
inline QByteArray gifFile(QSize screen, QRect frame, int disposal = 0, qint64 oneByteBlocks = 0) {
    LzwCodes codes;
    // A frame past the bounds gets no pixels: only its size is looked at.
    const qint64 pixels = qint64(frame.width()) * frame.height();
    for (qint64 i = 0; i < (pixels <= 100000 ? pixels : 0); ++i) {
        codes.put(4, 3);
        codes.put((i % frame.width() / 8 + i / frame.width() / 8) % 2, 3);
    }
    codes.put(5, 3);
    return gifStart(screen, frame, disposal, oneByteBlocks) + gifEnd(codes.bytes());
}

// A bitmap as Qt writes it, made top-down: its rows in the other order, its height below 0.
inline QByteArray topDown(const QByteArray& bmp) {
    auto field = [&bmp](int at) {
        return qint32(quint8(bmp[at]) | quint8(bmp[at + 1]) << 8 | quint8(bmp[at + 2]) << 16 |
                      quint32(quint8(bmp[at + 3])) << 24);
    };
    const int pixels = field(10);
    const int width = field(18);
    const int height = field(22);
    const int row = (width * (quint8(bmp[28]) | quint8(bmp[29]) << 8) + 31) / 32 * 4;
    QByteArray out = bmp.left(pixels);
    for (int y = height - 1; y >= 0; --y)
        out += bmp.mid(pixels + y * row, row);
    out += bmp.mid(pixels + height * row);
    const qint32 negative = -height;
    for (int i = 0; i < 4; ++i)
        out[22 + i] = char(quint32(negative) >> (8 * i));
    return out;
}

// A JPEG of flat grey: every coefficient 0, each coded by the shortest code of its table.
struct Jpeg {
    QSize size;
    QVector<quint8> sampling{0x11}; // each component's sampling factors, horizontal in the high half
    bool progressive = false;
    // Baseline: all components in one scan, or (false) each in a scan of its own, whose first
    // then does not hold them all. Progressive: the DC coefficients of all in the first scan.
    bool interleaved = true;
    int acScans = 0;  // progressive: as many scans after the first of the AC coefficients, in turn
                      // of each component, all zero (a few codes each, for a run of zero blocks)
    int junk = 0;     // bytes before each AC scan that the decoder skips with a warning
    bool data = true; // false: the scans stop at once, which the decoder takes with a warning
};

inline QByteArray jpegFile(const Jpeg& j) {
    auto segment = [](quint8 marker, const QByteArray& body) {
        const int length = body.size() + 2;
        return QByteArray(1, '\xff') + char(marker) + char(length >> 8) + char(length & 0xff) + body;
    };
    int hMax = 1, vMax = 1;
    for (quint8 s : j.sampling) {
        hMax = qMax(hMax, s >> 4);
        vMax = qMax(vMax, s & 15);
    }
    const int count = j.sampling.size();
    const qint64 unitsAcross = (j.size.width() + 8 * hMax - 1) / (8 * hMax);
    const qint64 unitsDown = (j.size.height() + 8 * vMax - 1) / (8 * vMax);
    // The blocks of one component as a scan of its own codes them, and of all in one scan.
    auto ownBlocks = [&](int c) {
        const qint64 across = (qint64(j.size.width()) * (j.sampling[c] >> 4) + hMax - 1) / hMax;
        const qint64 down = (qint64(j.size.height()) * (j.sampling[c] & 15) + vMax - 1) / vMax;
        return (across + 7) / 8 * ((down + 7) / 8);
    };
    qint64 allBlocks = 0;
    for (quint8 s : j.sampling)
        allBlocks += unitsAcross * (s >> 4) * unitsDown * (s & 15);
    if (count == 1)
        allBlocks = ownBlocks(0);
    // Entropy-coded bits, padded with ones, a 0xff followed by 0x00.
    auto entropy = [&](const QByteArray& bitText) {
        QByteArray out;
        for (int at = 0; at < bitText.size(); at += 8) {
            const QByteArray byte = bitText.mid(at, 8).leftJustified(8, '1');
            out += char(byte.toUInt(nullptr, 2));
            if (out.endsWith('\xff'))
                out += '\0';
        }
        return j.data ? out : QByteArray();
    };
    auto zeroBits = [&](qint64 bits) {
        return j.data ? QByteArray(int((bits + 7) / 8), '\0') : QByteArray();
    };
    auto scan = [&](const QVector<int>& components, int start, int end) {
        QByteArray body(1, char(components.size()));
        for (int c : components)
            body += char(c + 1) + QByteArray(1, '\0');
        return segment(0xda, body + char(start) + char(end) + '\0');
    };
    QByteArray frame = QByteArray(1, 8) + char(j.size.height() >> 8) + char(j.size.height()) +
                       char(j.size.width() >> 8) + char(j.size.width()) + char(count);
    for (int c = 0; c < count; ++c)
        frame += QByteArray(1, char(c + 1)) + char(j.sampling[c]) + '\0';
    // One table of quantizers; DC differences: a code "0" for 0; AC: "0" for the end of a block,
    // "10" and 14 bits for the end of a run of 16384 to 32767 blocks.
    QByteArray file =
        "\xff\xd8" + segment(0xdb, QByteArray(1, '\0') + QByteArray(64, 1)) +
        segment(j.progressive ? 0xc2 : 0xc0, frame) +
        segment(0xc4, QByteArray(1, '\0') + char(1) + QByteArray(15, '\0') + '\0') +
        segment(0xc4, QByteArray(1, 0x10) + char(1) + char(1) + QByteArray(14, '\0') + '\0' + '\xe0');
    QVector<int> all;
    for (int c = 0; c < count; ++c)
        all << c;
    if (!j.progressive && j.interleaved) {
        file += scan(all, 0, 63) + zeroBits(2 * allBlocks);
    } else if (!j.progressive) {
        for (int c = 0; c < count; ++c)
            file += scan({c}, 0, 63) + zeroBits(2 * ownBlocks(c));
    } else {
        file += scan(all, 0, 0) + zeroBits(allBlocks);
        for (int s = 0; s < j.acScans; ++s) {
            const int c = s % count;
            QByteArray bits;
            for (qint64 left = ownBlocks(c); left > 0;) {
                if (left >= 16384) {
                    const qint64 run = qMin<qint64>(left, 32767);
                    bits += "10" + QByteArray::number(run - 16384, 2).rightJustified(14, '0');
                    left -= run;
                } else {
                    bits += QByteArray(int(left), '0');
                    left = 0;
                }
            }
            file += QByteArray(j.junk, 0x11) + scan({c}, 1, 63) + entropy(bits);
        }
    }
    return file + "\xff\xd9";
}

// A JPEG with `data` put in its first scan, right after the scan's header.
inline QByteArray inFirstScan(QByteArray jpeg, const QByteArray& data) {
    const int scan = jpeg.indexOf("\xff\xda");
    const int length = quint8(jpeg[scan + 2]) << 8 | quint8(jpeg[scan + 3]);
    return jpeg.insert(scan + 2 + length, data);
}

// Files that pass every header walk and bound but make the decoder take much memory or time,
// each for what it does after the header: the reading's budgets stop them.

// A PNG of 16 x 16 with `chunks` compressed text chunks before its pixels, each inflating to
// `textBytes` bytes that the decoder keeps (about five times that each, as text).
inline QByteArray pngWithTexts(int chunks, int textBytes) {
    const QByteArray png = encoded(pattern(16, 16), "PNG");
    const QByteArray text = "Comment" + QByteArray(2, '\0') + qCompress(QByteArray(textBytes, 'x'), 9).mid(4);
    const int afterHeader = 8 + 25;
    return png.left(afterHeader) + pngChunk("zTXt", text).repeated(chunks) + png.mid(afterHeader);
}

// A JPEG of 64 x 64 with `count` empty comment segments before its frame; the decoder goes over
// those before each the next again, as it keeps them.
inline QByteArray jpegWithComments(int count) {
    QByteArray file = jpegFile({QSize(64, 64)});
    return file.insert(2, QByteArray("\xff\xfe\x00\x02", 4).repeated(count));
}

// A GIF of 16 x 16 whose codes build one chain as long as the table allows (each code the entry
// it makes: the last string and its first pixel again), then name its longest string `repeats`
// times, each 4091 pixels more than the frame holds.
inline QByteArray gifWithLongChain(int repeats) {
    LzwCodes codes;
    int width = 3;
    codes.put(4, width);
    codes.put(0, width);
    for (int next = 6; next < 4096;) {
        codes.put(quint32(next), width);
        if (++next == 1 << width && width < 12)
            ++width;
    }
    for (int i = 0; i < repeats; ++i)
        codes.put(4095, 12);
    codes.put(5, 12);
    return gifStart(QSize(16, 16), QRect(0, 0, 16, 16)) + gifEnd(codes.bytes());
}

// A PNG of the given size, depth of a channel and colour type (0 grey, 2 RGB, 4 grey and alpha, 6
// RGBA) whose pixels are all zero (black, and clear where it has alpha), its pixel stream going on
// after the rows with `trailing` zero bytes, which the decoder inflates to the end. Coded by
// deflate's fixed codes, each run of 258 zeros in 13 bits: a file about 1/160 of what it
// inflates to, so that a picture of hundreds of MB is made and kept small.
inline QByteArray zeroPng(quint32 width, quint32 height, quint8 depth, quint8 colourType,
                          qint64 trailing = 0) {
    QByteArray stream("\x78\x01", 2);
    quint64 bits = 0;
    int count = 0;
    auto put = [&](quint32 value, int width) { // value's lowest bit first
        bits |= quint64(value) << count;
        for (count += width; count >= 8; count -= 8, bits >>= 8)
            stream += char(bits & 0xff);
    };
    auto code = [&](quint32 value, int width) { // a Huffman code, its highest bit first
        quint32 reversed = 0;
        for (int i = 0; i < width; ++i)
            reversed |= ((value >> i) & 1) << (width - 1 - i);
        put(reversed, width);
    };
    put(1, 1); // the last block
    put(1, 2); // of fixed codes
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const qint64 rows = qint64(height) * (1 + (qint64(width) * channels * depth + 7) / 8);
    const qint64 length = rows + trailing;
    // At least one literal 0, for the runs to repeat.
    const qint64 literals = (length - 1) % 258 + 1;
    for (qint64 i = 0; i < literals; ++i)
        code(0x30, 8);             // the literal 0
    const quint32 run = 0xc5 << 5; // length 258 (8 bits) at distance 1 (5 bits)
    for (qint64 i = 0; i < (length - literals) / 258; ++i)
        code(run, 13);
    code(0, 7); // the block's end
    if (count > 0)
        put(0, 8 - count);
    stream += bigEndian32(quint32(length % 65521) << 16 | 1); // Adler-32 of zeros
    QByteArray header =
        bigEndian32(width) + bigEndian32(height) + char(depth) + char(colourType) + QByteArray(3, '\0');
    // In chunks of 256 bytes: the decoder refuses a chunk of the pixel stream longer than the
    // rows take.
    QByteArray file = "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header);
    for (int at = 0; at < stream.size(); at += 256)
        file += pngChunk("IDAT", stream.mid(at, 256));
    return file + pngChunk("IEND", QByteArray());
}

// A black grey PNG of 16 x 16 whose pixel stream goes on after the rows with `zeros` zero bytes.
inline QByteArray pngWithTrailingZeros(qint64 zeros) {
    return zeroPng(16, 16, 8, 0, zeros);
}

// A picture of every colour and alpha across it, in `format`: what a decoder may hand over, for
// comparing what is made of it.
inline QImage colourful(int width, int height, QImage::Format format = QImage::Format_ARGB32) {
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y,
                             qRgba(x * 255 / width, y * 255 / height, (x * 7 + y * 13) & 255,
                                   (x + y) % 3 ? (x * 5 + y) & 255 : 255));
    return picture.convertToFormat(format);
}

} // namespace picturefiles
