// Pictures read away from the GUI thread: what a read hands back, on the GUI thread; a read that is
// cancelled (by a newer one, by cancel(), by the loader's end) while its decode is held never
// hands anything back, is told to stop, and what cancelled it returned without waiting for it; a
// result already on its way when a newer read starts goes to nobody.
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

namespace {

QString writePicture(const QString& path, QColor colour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "PNG") ? path : QString();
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
        UWB_TRY_COMPARE(calls, 1);
        QVERIFY(!loader.busy());
        QCOMPARE(PictureLoader::waiting(), 0);
        QCOMPARE(gotStatus, status);
        QCOMPARE(got.isNull(), status != PictureStatus::Ok);
        if (!got.isNull())
            QCOMPARE(got.pixel(5, 5), QColor(Qt::darkCyan).rgb());
        QVERIFY(PictureLoader::waitForReads(testsupport::kEventWaitMs));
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
            UWB_TRY_COMPARE(handed, QStringList{second});
        QVERIFY(!PictureLoader::waitForReads(0)); // the held one still runs
        held.release(first);
        QVERIFY(PictureLoader::waitForReads(testsupport::kEventWaitMs));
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
        QVERIFY(PictureLoader::waitForReads(testsupport::kEventWaitMs));
        loader.load(second, record(QStringLiteral("second")));
        const QString blue = QColor(Qt::blue).name();
        UWB_TRY_VERIFY(!handed.isEmpty());
        QVERIFY(PictureLoader::waitForReads(testsupport::kEventWaitMs));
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
        UWB_TRY_VERIFY((running = readers()).size() == 1);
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
        UWB_TRY_VERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(first)));
        if (by == QLatin1String("newer"))
            UWB_TRY_COMPARE(handed, QStringList{plan});
        QVERIFY(PictureLoader::waitForReads(testsupport::kEventWaitMs));
        QCoreApplication::processEvents();
        QCOMPARE(handed, by == QLatin1String("newer") ? QStringList{plan} : QStringList());
    }
};

UWB_TEST_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"
