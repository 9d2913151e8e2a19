// The map geometry taken from settings files and console pages: the values a hand-edited file
// or a console field can hold for sizes, positions, floor-plan scales and grid steps, each at
// the edge of its range and past it, and what the map uses in their place.
#include <QtTest>

#include <limits>

#include "MapGeometry.h"

// Checks what the mapgeometry functions give back for stored values, one table row per value, and
// how a whole record falls back one part at a time.
class TestMapGeometry : public QObject {
    Q_OBJECT

private slots:
    // Each row names the kind of value, what is stored and what the map should use. Size, position
    // and scale give back the 5.0 that used() passes in when out of range. A grid step is clamped
    // instead: -0.5 gives 0, 1001 gives 1000, and a value that is not finite gives 1.0.
    void used_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("used");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Must equal the 5.0 passed in used(), or every row that falls back fails.
        const double fallback = 5.0;
        // Sizes from 0.01 to 1000 are kept; 1000.01, 0 and anything negative or not finite fall
        // back.
        QTest::newRow("size 0.01") << "size" << 0.01 << 0.01;
        QTest::newRow("size 1000") << "size" << 1000.0 << 1000.0;
        QTest::newRow("size 1000.01") << "size" << 1000.01 << fallback;
        QTest::newRow("size 1e308") << "size" << 1e308 << fallback;
        QTest::newRow("size 0") << "size" << 0.0 << fallback;
        QTest::newRow("size -7") << "size" << -7.0 << fallback;
        QTest::newRow("size inf") << "size" << inf << fallback;
        QTest::newRow("size -inf") << "size" << -inf << fallback;
        QTest::newRow("size nan") << "size" << nan << fallback;
        QTest::newRow("position -1000") << "position" << -1000.0 << -1000.0;
        QTest::newRow("position -7") << "position" << -7.0 << -7.0;
        QTest::newRow("position 1000.5") << "position" << 1000.5 << fallback;
        QTest::newRow("position -1e308") << "position" << -1e308 << fallback;
        QTest::newRow("position nan") << "position" << nan << fallback;
        // Unlike a size, a scale of 0 is kept, so 0 is a valid stored value here.
        QTest::newRow("scale 0 (unscaled)") << "scale" << 0.0 << 0.0;
        QTest::newRow("scale 1000") << "scale" << 1000.0 << 1000.0;
        QTest::newRow("scale -7") << "scale" << -7.0 << fallback;
        QTest::newRow("scale 1e308") << "scale" << 1e308 << fallback;
        QTest::newRow("scale inf") << "scale" << inf << fallback;
        QTest::newRow("grid 0.33") << "grid" << 0.33 << 0.33;
        QTest::newRow("grid -0.5") << "grid" << -0.5 << 0.0;
        QTest::newRow("grid 1001") << "grid" << 1001.0 << 1000.0;
        QTest::newRow("grid inf") << "grid" << inf << 1.0;
        QTest::newRow("grid nan") << "grid" << nan << 1.0;
    }
    void used() {
        QFETCH(QString, what);
        QFETCH(double, stored);
        QFETCH(double, used);
        double got = 0.0;
        if (what == "size")
            got = mapgeometry::size(stored, 5.0);
        else if (what == "position")
            got = mapgeometry::position(stored, 5.0);
        else if (what == "scale")
            got = mapgeometry::floorPlanScale(stored, 5.0);
        else
            got = mapgeometry::gridStep(stored);
        QCOMPARE(got, used);
    }

    // Each part of a record falls back to its own default, the others stay.
    void records() {
        coord_t coord;
        // NaN X becomes 0, Y of -7 is kept, W of 1e308 becomes 20 and H of 12.5 is kept, giving
        // QRectF(0, -7, 20, 12.5).
        coord.coord_X = std::numeric_limits<double>::quiet_NaN();
        coord.coord_Y = -7.0;
        coord.coord_W = 1e308;
        coord.coord_H = 12.5;
        QCOMPARE(mapgeometry::coordRect(coord), QRectF(0.0, -7.0, 20.0, 12.5));
        // The radius follows coord_H: 12.5 is used as it is, while -7 falls back to 10.
        QCOMPARE(mapgeometry::radius(coord), 12.5);
        coord.coord_H = -7.0;
        QCOMPARE(mapgeometry::radius(coord), 10.0);

        map_t plan;
        plan.path = QStringLiteral("plan.png");
        plan.X_offset = -40;
        plan.X_scale = std::numeric_limits<double>::infinity();
        plan.Y_scale = 25.0;
        // Only the infinite X scale is replaced, by 1.0; the Y scale, offset and path come back
        // unchanged.
        const map_t used = mapgeometry::floorPlan(plan);
        QCOMPARE(used.X_scale, 1.0);
        QCOMPARE(used.Y_scale, 25.0);
        QCOMPARE(used.X_offset, -40);
        QCOMPARE(used.path, plan.path);
    }
};

// Runs without a QApplication, since only plain values and Qt value types are checked.
QTEST_APPLESS_MAIN(TestMapGeometry)
#include "tst_mapgeometry.moc"
