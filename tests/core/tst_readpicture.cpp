// Pictures named by a path (floor plans): read only from a regular file, and only within the
// pixel bounds, looked at before anything is decoded.
#include <QtTest>

#include <QImage>

#include "RegularFile.h"
#include "testsupport.h"

using regularfile::PictureStatus;

Q_DECLARE_METATYPE(regularfile::PictureStatus)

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
