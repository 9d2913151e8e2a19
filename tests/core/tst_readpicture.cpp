// Pictures named by a path (floor plans): read only from a regular file, and only within the
// pixel bounds, looked at before anything is decoded, whatever the format and the file's name.
#include <QtTest>

#include <QBuffer>
#include <QDataStream>
#include <QImage>

#include "RegularFile.h"
#include "testsupport.h"

using regularfile::PictureStatus;

Q_DECLARE_METATYPE(regularfile::PictureStatus)

namespace {

QByteArray encoded(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return picture.save(&buffer, format) ? bytes : QByteArray();
}

// A picture of the given size with a pattern in it, so each format has something to code.
QImage pattern(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, (x / 8 + y / 8) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return picture;
}

quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xffffffffu;
    for (char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian32(quint32 value) {
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    return bigEndian32(quint32(data.size())) + type + data + bigEndian32(crc32(type + data));
}

// The start of a PNG file: its signature and a header chunk declaring the size, no pixels.
QByteArray pngHeader(quint32 width, quint32 height) {
    const QByteArray grey8bit = QByteArray::fromHex("0800000000");
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", bigEndian32(width) + bigEndian32(height) + grey8bit) +
           pngChunk("IEND", QByteArray());
}

// An icon (type 1) or cursor (type 2) file with one entry holding `image`, which the directory
// says is dirSide pixels a side (0: 256).
QByteArray iconFile(quint16 type, const QByteArray& image, quint8 dirSide) {
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << type << quint16(1);
    out << dirSide << dirSide << quint8(0) << quint8(0) << quint16(1) << quint16(32) << quint32(image.size())
        << quint32(22);
    return file + image;
}

// A GIF with a two-colour palette, the extensions an animation starts with (frame timing, a
// comment in two blocks) and one frame, each pixel coded after a clear code so the codes stay
// three bits wide.
QByteArray gifFile(QSize screen, QRect frame) {
    QByteArray file("GIF89a");
    QDataStream out(&file, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(screen.width()) << quint16(screen.height()) << quint8(0x80) << quint8(0) << quint8(0);
    out.writeRawData("\0\0\0\xff\xff\xff", 6);
    out.writeRawData("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8);
    out.writeRawData("\x21\xfe\x04plan\x02 1\x00", 11);
    out << quint8(0x2c) << quint16(frame.x()) << quint16(frame.y()) << quint16(frame.width())
        << quint16(frame.height()) << quint8(0);
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    auto put = [&](quint32 code) {
        bits |= code << count;
        for (count += 3; count >= 8; count -= 8, bits >>= 8)
            codes += char(bits & 0xff);
    };
    // A frame past the bounds gets no pixels: only its size is looked at.
    const qint64 pixels = qint64(frame.width()) * frame.height();
    for (qint64 i = 0; i < (pixels <= 100000 ? pixels : 0); ++i) {
        put(4);
        put((i % frame.width() / 8 + i / frame.width() / 8) % 2);
    }
    put(5);
    if (count > 0)
        codes += char(bits & 0xff);
    file += char(2);
    for (int at = 0; at < codes.size(); at += 255) {
        const QByteArray part = codes.mid(at, 255);
        file += char(part.size()) + part;
    }
    return file + QByteArray("\0;", 2);
}

} // namespace

class TestReadPicture : public QObject {
    Q_OBJECT

private slots:
    void init() { m_dir.reset(new testsupport::TempWorkDir); }
    void cleanup() { m_dir.reset(); }

    void bounds_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<PictureStatus>("status");
        using regularfile::MaxPictureAreaSide;
        using regularfile::MaxPictureSide;
        QTest::newRow("a floor plan") << QSize(1200, 800) << PictureStatus::Ok;
        QTest::newRow("a side at its bound, all pixels at theirs")
            << QSize(MaxPictureSide, MaxPictureAreaSide * MaxPictureAreaSide / MaxPictureSide)
            << PictureStatus::Ok;
        QTest::newRow("one pixel too wide") << QSize(MaxPictureSide + 1, 1) << PictureStatus::TooLarge;
        QTest::newRow("one pixel too tall") << QSize(1, MaxPictureSide + 1) << PictureStatus::TooLarge;
        QTest::newRow("one row of pixels too many")
            << QSize(MaxPictureAreaSide + 1, MaxPictureAreaSide) << PictureStatus::TooLarge;
        // A PNG file of a few MB that took a minute and gigabytes to decode.
        QTest::newRow("30000 x 30000") << QSize(30000, 30000) << PictureStatus::TooLarge;
    }
    void bounds() {
        QFETCH(QSize, size);
        QFETCH(PictureStatus, status);
        QVERIFY(testsupport::writeBlankPicture(QStringLiteral("plan.png"), size.width(), size.height()));
        PictureStatus got = PictureStatus::Ok;
        const QImage picture = regularfile::readPicture(QStringLiteral("plan.png"), &got);
        QCOMPARE(got, status);
        QCOMPARE(picture.size(), status == PictureStatus::Ok ? size : QSize(0, 0));
    }

    // Every format the program reads, told by its content: named as itself and named as another
    // (the name says nothing). What is decoded never passes the bounds, also where the reader
    // gives a smaller size than the decoder takes: an icon holding a PNG, a GIF's canvas.
    void formats_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<PictureStatus>("status");
        QTest::addColumn<QSize>("size");
        using regularfile::MaxPictureSide;
        const QImage plan = pattern(120, 80);
        const QImage wide = pattern(MaxPictureSide + 1, 1);
        const QByteArray smallIcon = encoded(pattern(32, 32), "ICO");
        QByteArray smallCursor = smallIcon;
        smallCursor[2] = 2;
        // 30000 x 30000 in a file of a few hundred bytes: the directory says 256 x 256, the PNG
        // inside was decoded whole (23 s and 1.6 GB at 20000 x 20000).
        const QByteArray hugePng = pngHeader(30000, 30000) + QByteArray(300, '\0');
        struct Case {
            const char* what;
            const char* suffix;
            QByteArray content;
            PictureStatus status;
            QSize size;
        };
        const QSize ok(120, 80);
        const QList<Case> cases{
            {"PNG", "png", encoded(plan, "PNG"), PictureStatus::Ok, ok},
            {"JPEG", "jpg", encoded(plan, "JPEG"), PictureStatus::Ok, ok},
            {"BMP", "bmp", encoded(plan, "BMP"), PictureStatus::Ok, ok},
            {"GIF", "gif", gifFile(ok, QRect(QPoint(), ok)), PictureStatus::Ok, ok},
            {"icon", "ico", smallIcon, PictureStatus::Ok, QSize(32, 32)},
            {"icon holding a PNG", "ico", iconFile(1, encoded(pattern(48, 48), "PNG"), 48), PictureStatus::Ok,
             QSize(48, 48)},
            {"cursor", "cur", smallCursor, PictureStatus::Ok, QSize(32, 32)},
            {"PBM", "pbm", encoded(plan, "PBM"), PictureStatus::Ok, ok},
            {"PGM", "pgm", encoded(plan, "PGM"), PictureStatus::Ok, ok},
            {"PPM", "ppm", encoded(plan, "PPM"), PictureStatus::Ok, ok},
            {"XBM", "xbm", encoded(plan, "XBM"), PictureStatus::Ok, ok},
            {"XPM", "xpm", encoded(plan, "XPM"), PictureStatus::Ok, ok},

            {"PNG too wide", "png", encoded(wide, "PNG"), PictureStatus::TooLarge, QSize()},
            {"JPEG too wide", "jpg", encoded(wide, "JPEG"), PictureStatus::TooLarge, QSize()},
            {"BMP too wide", "bmp", encoded(wide, "BMP"), PictureStatus::TooLarge, QSize()},
            // The reader gives 1 x 1 (it disbelieves a screen ten times the frame), the decoder
            // draws into the whole screen.
            {"GIF too wide", "gif", gifFile(wide.size(), QRect(0, 0, 1, 1)), PictureStatus::TooLarge, QSize()},
            {"GIF frame reaching past the bounds", "gif", gifFile(QSize(0, 0), QRect(MaxPictureSide - 9, 0, 10, 1)),
             PictureStatus::TooLarge, QSize()},
            {"icon holding a PNG of 30000 x 30000", "ico", iconFile(1, hugePng, 0), PictureStatus::TooLarge, QSize()},
            {"cursor holding a PNG of 30000 x 30000", "cur", iconFile(2, hugePng, 0), PictureStatus::TooLarge,
             QSize()},
            {"PGM too wide", "pgm", encoded(wide, "PGM"), PictureStatus::TooLarge, QSize()},
            {"XBM too wide", "xbm", encoded(wide, "XBM"), PictureStatus::TooLarge, QSize()},
            {"XPM too wide", "xpm", encoded(wide, "XPM"), PictureStatus::TooLarge, QSize()},

            // Not read whatever plugins are installed: what they decode is not told by a header
            // looked at here.
            {"SVG", "svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"/>",
             PictureStatus::Unreadable, QSize()},
            {"TIFF", "tif", QByteArray::fromHex("49492a0008000000"), PictureStatus::Unreadable, QSize()},
        };
        for (const Case& c : cases) {
            QVERIFY2(!c.content.isEmpty(), c.what);
            const QString own = QStringLiteral("plan.") + QLatin1String(c.suffix);
            const QString other = QLatin1String(qstrcmp(c.suffix, "png") ? "plan.png" : "plan.gif");
            QTest::addRow("%s, as %s", c.what, qPrintable(own)) << own << c.content << c.status << c.size;
            QTest::addRow("%s, as %s", c.what, qPrintable(other)) << other << c.content << c.status << c.size;
        }
    }
    void formats() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(PictureStatus, status);
        QFETCH(QSize, size);
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), qint64(content.size()));
        f.close();
        PictureStatus got = PictureStatus::Ok;
        const QImage picture = regularfile::readPicture(name, &got);
        QCOMPARE(got, status);
        QCOMPARE(picture.size(), status == PictureStatus::Ok ? size : QSize(0, 0));
    }

    void notPictures_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << QByteArray("not a picture");
        QTest::newRow("empty") << QByteArray();
        // A header that promises a picture and data that does not follow.
        QTest::newRow("cut short") << QByteArray::fromHex(
            "89504e470d0a1a0a0000000d4948445200000010000000100806000000");
    }
    void notPictures() {
        QFETCH(QByteArray, content);
        QFile f(QStringLiteral("plan.png"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        PictureStatus got = PictureStatus::Ok;
        QVERIFY(regularfile::readPicture(QStringLiteral("plan.png"), &got).isNull());
        QCOMPARE(got, PictureStatus::Unreadable);
    }

private:
    QScopedPointer<testsupport::TempWorkDir> m_dir;
};

UWB_TEST_MAIN(TestReadPicture)
#include "tst_readpicture.moc"
