// Pictures read away from the GUI thread: what a read hands back, on the GUI thread, in a format
// the screen draws as it is, converted before it gets there; a read that is cancelled (by a newer
// one, by cancel(), by the loader's end) while its decode is held never hands anything back, is
// told to stop, and what cancelled it returned without waiting for it; a result already on its
// way when a newer read starts goes to nobody.
#include <QtTest>

#include <QDir>
#include <QThread>

#include <memory>

#include <csignal>

#include "HeldPictures.h"
#include "PictureFiles.h"
#include "PictureLoader.h"
#include "testsupport.h"

using regularfile::PictureStatus;

Q_DECLARE_METATYPE(PictureStatus)
Q_DECLARE_METATYPE(QImage::Format)

namespace {

QString writePicture(const QString& path, QColor colour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "PNG") ? path : QString();
}

// A picture of odd size in a few colours, in `format`; its last pixel see-through where `alpha`
// (half so, a pixel found only by going over them all).
QImage colours(QImage::Format format, bool alpha = false) {
    QImage picture(37, 23, QImage::Format_Indexed8);
    QVector<QRgb> table{qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(40, 90, 200)};
    if (alpha)
        table << qRgba(250, 240, 10, 128);
    picture.setColorTable(table);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, (x + 3 * y) % 5 == 0 ? 0 : (x + y) % 3 ? 1 : 2);
    if (alpha)
        picture.setPixel(36, 22, 3);
    return picture.convertToFormat(format, Qt::ThresholdDither);
}

// What cancels a read, a row each.
void cancellers() {
    QTest::addColumn<QString>("by");
    QTest::newRow("a newer read") << "newer";
    QTest::newRow("cancel()") << "cancel";
    QTest::newRow("the loader's end") << "end";
}

// The picture readers this program runs (its child processes of that name), by process id.
QList<int> readers() {
    QList<int> found;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& pid : children.readAll().simplified().split(' ')) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid)));
            if (!pid.isEmpty() && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "uwb-picreader")
                found << pid.toInt();
        }
    }
    return found;
}

} // namespace

class TestPictureLoader : public QObject {
    Q_OBJECT

private slots:
    void handsBackOnTheGuiThread_data() {
        QTest::addColumn<QByteArray>("content"); // empty: a PNG picture
        QTest::addColumn<PictureStatus>("status");
        QTest::newRow("a picture") << QByteArray() << PictureStatus::Ok;
        QTest::newRow("text") << QByteArray("a floor plan, once") << PictureStatus::Unreadable;
    }
    // The reading's result, on the GUI thread, as readPicture gives it.
    void handsBackOnTheGuiThread() {
        QFETCH(QByteArray, content);
        QFETCH(PictureStatus, status);
        testsupport::TempWorkDir dir;
        const QString path = dir.path() + QStringLiteral("/plan.png");
        if (content.isEmpty()) {
            QVERIFY(!writePicture(path, Qt::darkCyan).isEmpty());
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        }
        PictureLoader loader;
        int calls = 0;
        QImage got;
        PictureStatus gotStatus = PictureStatus::TooLarge;
        loader.load(path, [&](const QImage& picture, PictureStatus s) {
            QCOMPARE(QThread::currentThread(), qApp->thread());
            ++calls;
            got = picture;
            gotStatus = s;
        });
        QVERIFY(loader.busy());
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, testsupport::pictureReadWaitMs());
        QVERIFY(!loader.busy());
        QCOMPARE(PictureLoader::waiting(), 0);
        QCOMPARE(gotStatus, status);
        QCOMPARE(got.isNull(), status != PictureStatus::Ok);
        if (!got.isNull())
            QCOMPARE(got.pixel(5, 5), QColor(Qt::darkCyan).rgb());
        QVERIFY(PictureLoader::waitForReads(testsupport::pictureReadWaitMs()));
    }

    void handsBackAsDrawn_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QImage::Format>("decoded"); // what the file decodes to
        QTest::addColumn<bool>("alpha");             // some pixel is not opaque
        using F = QImage::Format;
        QTest::newRow("palette PNG") << colours(F::Format_Indexed8) << QByteArray("PNG") << F::Format_Indexed8
                                     << false;
        QTest::newRow("palette PNG, a colour see-through")
            << colours(F::Format_Indexed8, true) << QByteArray("PNG") << F::Format_Indexed8 << true;
        QTest::newRow("1-bit PNG") << colours(F::Format_Mono) << QByteArray("PNG") << F::Format_Mono << false;
        QTest::newRow("grey PNG") << colours(F::Format_Grayscale8) << QByteArray("PNG")
                                  << F::Format_Grayscale8 << false;
        QTest::newRow("16-bit PNG") << colours(F::Format_RGBX64) << QByteArray("PNG") << F::Format_RGBX64
                                    << false;
        QTest::newRow("16-bit PNG, a pixel see-through")
            << colours(F::Format_RGBA64, true) << QByteArray("PNG") << F::Format_RGBA64 << true;
        QTest::newRow("RGB PNG") << colours(F::Format_RGB32) << QByteArray("PNG") << F::Format_RGB32 << false;
        QTest::newRow("RGBA PNG, every pixel opaque")
            << colours(F::Format_ARGB32) << QByteArray("PNG") << F::Format_ARGB32 << false;
        QTest::newRow("RGBA PNG, a pixel see-through")
            << colours(F::Format_ARGB32, true) << QByteArray("PNG") << F::Format_ARGB32 << true;
        QTest::newRow("8-bit BMP") << colours(F::Format_Indexed8) << QByteArray("BMP") << F::Format_Indexed8
                                   << false;
    }
    // Whatever the file decodes to, the picture comes back RGB32, or premultiplied ARGB32 where a
    // pixel is not opaque, without a colour table, and shows the pixels that a pixmap made of the
    // decoded picture on the GUI thread showed.
    void handsBackAsDrawn() {
        QFETCH(QImage, picture);
        QFETCH(QByteArray, format);
        QFETCH(QImage::Format, decoded);
        QFETCH(bool, alpha);
        testsupport::TempWorkDir dir;
        const QString path = dir.path() + QStringLiteral("/plan");
        QVERIFY(picture.save(path, format.constData()));
        const QImage before = QImage(path); // as the picture reader decodes it
        QCOMPARE(before.format(), decoded);
        PictureLoader loader;
        QImage got;
        loader.load(path, [&](const QImage& read, PictureStatus) { got = read; });
        QTRY_VERIFY_WITH_TIMEOUT(!loader.busy(), testsupport::pictureReadWaitMs());
        QCOMPARE(got.format(), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        QCOMPARE(got.colorCount(), 0);
        QCOMPARE(got.convertToFormat(QImage::Format_ARGB32),
                 QPixmap::fromImage(before).toImage().convertToFormat(QImage::Format_ARGB32));
        QVERIFY(PictureLoader::waitForReads(testsupport::pictureReadWaitMs()));
    }

    void convertsOffTheGuiThread_data() {
        QTest::addColumn<QImage::Format>("format"); // what the reading decodes to
        QTest::addColumn<bool>("alpha");
        QTest::newRow("palette") << QImage::Format_Indexed8 << false;
        QTest::newRow("RGB32") << QImage::Format_RGB32 << false;
        QTest::newRow("premultiplied ARGB32, a pixel see-through")
            << QImage::Format_ARGB32_Premultiplied << true;
    }
    // A picture decoded in a format the screen does not draw as it is is converted on the read's
    // thread: its pixels are freed there, before the picture reaches the GUI thread. One the
    // screen draws as it is gets to a pixmap with its very pixels, neither converted nor copied.
    // Either way, the GUI thread letting go of the last of them has them freed on another thread.
    void convertsOffTheGuiThread() {
        QFETCH(QImage::Format, format);
        QFETCH(bool, alpha);
        testsupport::TempWorkDir dir;
        const QString path = dir.path() + QStringLiteral("/plan.png");
        const QImage like = colours(format, alpha);
        testsupport::TracedPixels pixels(like);
        testsupport::HeldPictures held;
        held.handBack(path, pixels.take());
        const bool asIs = format != QImage::Format_Indexed8;
        PictureLoader loader;
        bool handed = false;
        loader.load(path, [&](const QImage& picture, PictureStatus status) {
            handed = true;
            QCOMPARE(status, PictureStatus::Ok);
            const QPixmap shown = PictureLoader::pixmapOf(picture);
            QCOMPARE(shown.toImage().pixel(36, 22), like.pixel(36, 22));
            if (asIs) {
                QCOMPARE(static_cast<const void*>(shown.toImage().constBits()),
                         static_cast<const void*>(pixels.bits()));
                QVERIFY(!pixels.isFreed());
            } else {
                QVERIFY(pixels.freedOffGuiThread());
            }
        });
        UWB_TRY_VERIFY(handed);
        UWB_TRY_VERIFY(pixels.isFreed());
        QVERIFY(pixels.freedOffGuiThread());
    }

    void cancelledReadNeverHandsBack_data() { cancellers(); }
    // A read cancelled while its decode is held: what cancelled it returns at once, the decode is
    // told to stop, and once released it hands nothing back; the newer read still does.
    void cancelledReadNeverHandsBack() {
        QFETCH(QString, by);
        testsupport::TempWorkDir dir;
        const QString first = writePicture(dir.path() + QStringLiteral("/first.png"), Qt::red);
        const QString second = writePicture(dir.path() + QStringLiteral("/second.png"), Qt::blue);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        testsupport::HeldPictures held;
        held.hold(first);
        auto loader = std::make_unique<PictureLoader>();
        QStringList handed;
        loader->load(first, [&](const QImage&, PictureStatus) { handed << first; });
        UWB_TRY_VERIFY(held.began(first));
        if (by == QLatin1String("newer"))
            loader->load(second, [&](const QImage&, PictureStatus) { handed << second; });
        else if (by == QLatin1String("cancel"))
            loader->cancel();
        else
            loader.reset();
        QCOMPARE(PictureLoader::waiting(), by == QLatin1String("newer") ? 1 : 0);
        if (by == QLatin1String("newer"))
            QTRY_COMPARE_WITH_TIMEOUT(handed, QStringList{second}, testsupport::pictureReadWaitMs());
        QVERIFY(!PictureLoader::waitForReads(0)); // the held one still runs
        held.release(first);
        QVERIFY(PictureLoader::waitForReads(testsupport::pictureReadWaitMs()));
        QCoreApplication::processEvents();
        QVERIFY(held.cancelled(first));
        QCOMPARE(handed, by == QLatin1String("newer") ? QStringList{second} : QStringList());
    }

    // A read whose thread has ended, its result posted but not yet delivered, when a newer read
    // starts on the same loader: the newer read's caller gets its own picture, once, never the
    // older one's.
    void postedResultNotHandedToNewerRead() {
        testsupport::TempWorkDir dir;
        const QString first = writePicture(dir.path() + QStringLiteral("/first.png"), Qt::red);
        const QString second = writePicture(dir.path() + QStringLiteral("/second.png"), Qt::blue);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        PictureLoader loader;
        QStringList handed;
        auto record = [&handed](const QString& who) {
            return [&handed, who](const QImage& picture, PictureStatus) {
                handed << who + QStringLiteral(" got ") +
                              (picture.isNull() ? QStringLiteral("nothing") : QColor(picture.pixel(5, 5)).name());
            };
        };
        loader.load(first, record(QStringLiteral("first")));
        // Waits on the read's thread alone: the loader's event loop does not run meanwhile.
        QVERIFY(PictureLoader::waitForReads(testsupport::pictureReadWaitMs()));
        loader.load(second, record(QStringLiteral("second")));
        const QString blue = QColor(Qt::blue).name();
        QTRY_VERIFY_WITH_TIMEOUT(!handed.isEmpty(), testsupport::pictureReadWaitMs());
        QVERIFY(PictureLoader::waitForReads(testsupport::pictureReadWaitMs()));
        QCoreApplication::processEvents();
        QCOMPARE(handed, QStringList{QStringLiteral("second got ") + blue});
        QCOMPARE(PictureLoader::waiting(), 0);
        QVERIFY(!loader.busy());
    }

    void cancelledReaderKilledAtOnce_data() { cancellers(); }
    // A read whose decoding takes long (a JPEG of empty comment segments, which its decoder goes
    // over for minutes): what cancels it kills its reader before it returns, so that a newer
    // read never runs beside it, and its thread reaps it; the newer read hands back its picture.
    void cancelledReaderKilledAtOnce() {
        QFETCH(QString, by);
        testsupport::TempWorkDir dir;
        QFile slow(dir.path() + QStringLiteral("/slow.jpg"));
        const QByteArray content = picturefiles::jpegWithComments(256 * 1024);
        QVERIFY(slow.open(QIODevice::WriteOnly) && slow.write(content) == content.size());
        slow.close();
        const QString plan = writePicture(dir.path() + QStringLiteral("/plan.png"), Qt::blue);
        QVERIFY(!plan.isEmpty());
        auto loader = std::make_unique<PictureLoader>();
        QStringList handed;
        loader->load(slow.fileName(), [&](const QImage&, PictureStatus) { handed << slow.fileName(); });
        QList<int> running;
        QTRY_VERIFY_WITH_TIMEOUT((running = readers()).size() == 1, testsupport::pictureReadWaitMs());
        const int first = running.first();
        if (by == QLatin1String("newer"))
            loader->load(plan, [&](const QImage& picture, PictureStatus) {
                handed << plan;
                QCOMPARE(picture.pixel(1, 1), QColor(Qt::blue).rgb());
            });
        else if (by == QLatin1String("cancel"))
            loader->cancel();
        else
            loader.reset();
        QVERIFY(testsupport::killedOrGone(first));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(first)),
                                 testsupport::pictureReadWaitMs());
        if (by == QLatin1String("newer"))
            QTRY_COMPARE_WITH_TIMEOUT(handed, QStringList{plan}, testsupport::pictureReadWaitMs());
        QVERIFY(PictureLoader::waitForReads(testsupport::pictureReadWaitMs()));
        QCoreApplication::processEvents();
        QCOMPARE(handed, by == QLatin1String("newer") ? QStringList{plan} : QStringList());
    }
};

UWB_TEST_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"
