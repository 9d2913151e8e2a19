// A picture moved in place by whole pixels, as a drag moves the map: its pixels land where the
// painter would lay a copy of it moved so, and what it returns is exactly the part that Qt's own
// scroll of a pixmap reports as exposed, in every direction, by a pixel, by most of the picture
// and by more than all of it, also for pixels in rows longer than the picture. And when two of the
// view's transforms differ by such a move alone. And the size of a picture of a widget's device
// pixels.
#include <QPainter>
#include <QPixmap>
#include <QtTest>

#include <vector>

#include "DevicePixels.h"

namespace {

// Every pixel another colour, opaque.
void fillDistinct(QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x * y + 3) % 256));
}

} // namespace

class TestDevicePixels : public QObject {
    Q_OBJECT

private slots:
    void scrolledAsMovedByThePainter_data();
    void scrolledAsMovedByThePainter();
    void movedByWholePixels_data();
    void movedByWholePixels();
    void sizedAsTheBackingStore_data();
    void sizedAsTheBackingStore();
};

void TestDevicePixels::scrolledAsMovedByThePainter_data() {
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<int>("padding"); // pixels at the end of every row, past the picture
    const int w = 37, h = 23;
    QTest::newRow("right by 1") << QPoint(1, 0) << 0;
    QTest::newRow("left by 1") << QPoint(-1, 0) << 0;
    QTest::newRow("down by 1") << QPoint(0, 1) << 0;
    QTest::newRow("up by 1") << QPoint(0, -1) << 0;
    QTest::newRow("down and right by 1") << QPoint(1, 1) << 0;
    QTest::newRow("up and left by 1") << QPoint(-1, -1) << 0;
    QTest::newRow("up and right by 1") << QPoint(1, -1) << 0;
    QTest::newRow("down and left by 1") << QPoint(-1, 1) << 0;
    QTest::newRow("a drag step") << QPoint(8, 6) << 0;
    QTest::newRow("a drag step, up and left") << QPoint(-8, -6) << 0;
    QTest::newRow("right by all but a column") << QPoint(w - 1, 0) << 0;
    QTest::newRow("up and left by most") << QPoint(-(w - 2), -(h - 3)) << 0;
    QTest::newRow("down by all but a row") << QPoint(0, h - 1) << 0;
    QTest::newRow("down and left by all but a pixel") << QPoint(-(w - 1), h - 1) << 0;
    QTest::newRow("right by the width") << QPoint(w, 0) << 0;
    QTest::newRow("up by the height") << QPoint(0, -h) << 0;
    QTest::newRow("far past the picture") << QPoint(w + 5, -3) << 0;
    QTest::newRow("far past, up and left") << QPoint(-4 * w, -2 * h) << 0;
    QTest::newRow("not moved") << QPoint(0, 0) << 0;
    QTest::newRow("longer rows, up and right") << QPoint(5, -4) << 3;
    QTest::newRow("longer rows, down and left") << QPoint(-5, 4) << 3;
    QTest::newRow("longer rows, left by all but a column") << QPoint(-(w - 1), 0) << 1;
}

void TestDevicePixels::scrolledAsMovedByThePainter() {
    QFETCH(QPoint, by);
    QFETCH(int, padding);
    const int w = 37, h = 23;
    const qsizetype line = qsizetype(w + padding) * 4;
    const uchar kPad = 0xA5;
    std::vector<uchar> bytes(size_t(line) * h, kPad);
    QImage picture(bytes.data(), w, h, line, QImage::Format_ARGB32_Premultiplied);
    fillDistinct(picture);
    const QImage before = picture.copy();

    const QRegion exposed = scrollPixels(picture, by);
    QCOMPARE(picture.constBits(), bytes.data()); // moved in place

    // Where the pixels should land: a copy laid over the picture at `by`.
    QImage moved = before.copy();
    {
        QPainter painter(&moved);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(by, before);
    }
    // What Qt reports as exposed when it scrolls a pixmap of the same picture.
    QPixmap pixmap = QPixmap::fromImage(before);
    QRegion qtExposed;
    pixmap.scroll(by.x(), by.y(), pixmap.rect(), &qtExposed);

    QCOMPARE(exposed, qtExposed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!exposed.contains(QPoint(x, y)) && picture.pixel(x, y) != moved.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(picture.pixel(x, y), 8, 16)
                                     .arg(moved.pixel(x, y), 8, 16)));
    for (int y = 0; y < h; ++y)
        for (int i = w * 4; i < line; ++i)
            QCOMPARE(bytes[size_t(y * line + i)], kPad);
}

// Two transforms that differ by a move of whole pixels and nothing else (a move as a fractional
// ratio rounds it, a trace off a whole number, counts), less than the picture's size (400 x 300).
void TestDevicePixels::movedByWholePixels_data() {
    QTest::addColumn<QTransform>("was");
    QTest::addColumn<QTransform>("now");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QPoint>("by");
    const QTransform was(2.5, 0, 0, -2.5, 140.25, 903.5); // the map's: y up, a fractional offset
    auto moved = [&](double dx, double dy) {
        return QTransform(was.m11(), was.m12(), was.m21(), was.m22(), was.dx() + dx, was.dy() + dy);
    };
    QTest::newRow("not moved") << was << was << true << QPoint(0, 0);
    QTest::newRow("3 right, 2 up") << was << moved(3, -2) << true << QPoint(3, -2);
    QTest::newRow("all but a pixel of the width left") << was << moved(-399, 0) << true << QPoint(-399, 0);
    QTest::newRow("all but a pixel of the height down") << was << moved(0, 299) << true << QPoint(0, 299);
    QTest::newRow("by the width") << was << moved(400, 0) << false << QPoint();
    QTest::newRow("by the height, up") << was << moved(0, -300) << false << QPoint();
    QTest::newRow("half a pixel") << was << moved(0.5, 0) << false << QPoint();
    QTest::newRow("a pixel and a thousandth") << was << moved(1.001, 0) << false << QPoint();
    QTest::newRow("a trace off a whole pixel") << was << moved(5, 1 - 1e-9) << true << QPoint(5, 1);
    QTest::newRow("rounded apart at a fractional ratio")
        << QTransform::fromTranslate(0.1 + 0.2, 0) << QTransform::fromTranslate(1.3, 0) << true << QPoint(1, 0);
    QTest::newRow("a millionth off a whole pixel") << was << moved(5, 1 - 1e-6) << false << QPoint();
    QTest::newRow("zoomed") << was << QTransform(2.5001, 0, 0, -2.5001, 142.25, 903.5) << false << QPoint();
    QTest::newRow("flipped") << was << QTransform(2.5, 0, 0, 2.5, 143.25, 903.5) << false << QPoint();
    QTest::newRow("turned") << was << QTransform(2.5, 0.01, -0.01, -2.5, 143.25, 903.5) << false << QPoint();
    QTest::newRow("in perspective") << was << QTransform(2.5, 0, 0.001, 0, -2.5, 0, 143.25, 903.5, 1) << false
                                    << QPoint();
}

void TestDevicePixels::movedByWholePixels() {
    QFETCH(QTransform, was);
    QFETCH(QTransform, now);
    QFETCH(bool, whole);
    QFETCH(QPoint, by);
    QPoint got(1234, 5678);
    QCOMPARE(::movedByWholePixels(was, now, QSize(400, 300), &got), whole);
    if (whole)
        QCOMPARE(got, by);
}

// A picture of a widget's device pixels is of the size Qt gives the backing store of a window of
// the same logical size: each side times the ratio, rounded to the nearest whole pixel (a half
// up), a trace off a whole number included. (So a map filling its window covers the window's
// pixels, no more.)
void TestDevicePixels::sizedAsTheBackingStore_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("pixels");
    QTest::newRow("ratio 1") << QSize(320, 320) << 1.0 << QSize(320, 320);
    QTest::newRow("ratio 2") << QSize(1406, 624) << 2.0 << QSize(2812, 1248);
    QTest::newRow("ratio 1.25, a quarter down") << QSize(321, 317) << 1.25 << QSize(401, 396);
    QTest::newRow("ratio 1.5, a half up") << QSize(321, 317) << 1.5 << QSize(482, 476);
    QTest::newRow("ratio 1.75, three quarters up, a quarter down") << QSize(7, 3) << 1.75 << QSize(12, 5);
    QTest::newRow("ratio 1.25, one pixel") << QSize(1, 1) << 1.25 << QSize(1, 1);
    QTest::newRow("ratio 1.1, a trace above whole") << QSize(100, 10) << 1.1 << QSize(110, 11);
    QTest::newRow("ratio 1.15, a trace below whole") << QSize(100, 20) << 1.15 << QSize(115, 23);
    QTest::newRow("ratio 2.5, whole and a half up") << QSize(1426, 873) << 2.5 << QSize(3565, 2183);
    QTest::newRow("empty") << QSize(0, 0) << 1.5 << QSize(0, 0);
}

void TestDevicePixels::sizedAsTheBackingStore() {
    QFETCH(QSize, size);
    QFETCH(double, ratio);
    QFETCH(QSize, pixels);
    QCOMPARE(devicePixelSize(size, ratio), pixels);
}

QTEST_MAIN(TestDevicePixels)
#include "tst_devicepixels.moc"
