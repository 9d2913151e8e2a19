// The distance map and device table that the DEO and ZARA views share, on widgets of its own:
// the cell texts in both languages, a peer's row, label and circle, the clear and name buttons,
// and the scene with its anchor picture made once.
#include <QtTest>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGraphicsEllipseItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QTableWidget>

#include "DistanceMap.h"
#include "GraphicsView.h"
#include "Loc_client.h"
#include "ServicesFixture.h"
#include "testsupport.h"

using namespace distance;

namespace {

// A map with all its widgets, as a view's form would give them.
struct Page {
    // Every widget below is a child of root, so the Qt parent deletes them with the page; only the
    // scene needs a delete of its own.
    QWidget root;
    GraphicsView* map = new GraphicsView(&root);
    QTableWidget* table = new QTableWidget(0, ColumnCount, &root);
    QDoubleSpinBox* radius = new QDoubleSpinBox(&root);
    QCheckBox* origin = new QCheckBox(&root);
    QCheckBox* icon = new QCheckBox(&root);
    QCheckBox* names = new QCheckBox(&root);
    QDoubleSpinBox* gridW = new QDoubleSpinBox(&root);
    QDoubleSpinBox* gridH = new QDoubleSpinBox(&root);
    QCheckBox* grid = new QCheckBox(&root);
    DistanceMapFields fields;
    s_twr_para_t para;
    // Constructed from fields and para, which must stay declared above it because members are
    // built in declaration order and the map is handed both of them.
    DistanceMap distanceMap{fields, para};

    Page() {
        // All nine widgets go to the map in one setWidgets call; the tests afterwards drive them
        // through this page's pointers.
        DistanceMap::Widgets w;
        w.map = map;
        w.table = table;
        w.radius = radius;
        w.origin = origin;
        w.anchorIcon = icon;
        w.tagName = names;
        w.gridWidth = gridW;
        w.gridHeight = gridH;
        w.gridShow = grid;
        distanceMap.setWidgets(w);
    }
    // makeScene stores its scene in fields.m_Positon_scene, and nothing else here deletes it; for
    // a page whose map never made a scene this deletes a null pointer, which does nothing.
    ~Page() { delete fields.m_Positon_scene; }
};

} // namespace

class TestDistanceMap : public QObject {
    Q_OBJECT

private slots:
    // Each test function gets a fresh client fixture, so a language set by one texts row cannot
    // leak into the next function.
    void init() { m_services = std::make_unique<testsupport::ServicesFixture>(testsupport::ServicesFixture::Client); }
    void cleanup() { m_services.reset(); }

    void texts_data();
    void texts();
    void sceneMadeOnce();
    void peerRowLabelAndCircle();
    void clearAndNames();

private:
    std::unique_ptr<testsupport::ServicesFixture> m_services;
};

void TestDistanceMap::texts_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("types"); // 0, 1, 2, 7
    QTest::addColumn<QStringList>("modes"); // 0, 1, 2, 3
    QTest::addColumn<QStringList>("charges"); // 0, 1, 2, -1
    QTest::newRow("Chinese") << QStringLiteral("Chinese")
                             << QStringList{"学习板", "手环", "遥控器", "遥控器"}
                             << QStringList{"标签", "基站", "标签", "标签"}
                             << QStringList{"未充电", "正在充电", "充满电", "充满电"};
    QTest::newRow("English") << QStringLiteral("English")
                             << QStringList{"Learning Board", "Wristband", "Remote Control", "Remote Control"}
                             << QStringList{"Tag", "Anchor", "Tag", "Tag"}
                             << QStringList{"Not Charging", "Charging", "Fully Charged", "Fully Charged"};
    // The language match is case-sensitive: only "English" gives the English texts, and any other
    // value falls back to Chinese.
    QTest::newRow("ENGLISH reads as Chinese") << QStringLiteral("ENGLISH")
                                              << QStringList{"学习板", "手环", "遥控器", "遥控器"}
                                              << QStringList{"标签", "基站", "标签", "标签"}
                                              << QStringList{"未充电", "正在充电", "充满电", "充满电"};
}

void TestDistanceMap::texts() {
    QFETCH(QString, language);
    QFETCH(QStringList, types);
    QFETCH(QStringList, modes);
    QFETCH(QStringList, charges);
    m_services->client->global_para.language = language;
    // The inputs are chosen so that type 7 reads like type 2, mode 3 like mode 0, and charge -1
    // like charge 2.
    QCOMPARE((QStringList{typeText(0), typeText(1), typeText(2), typeText(7)}), types);
    QCOMPARE((QStringList{modeText(0), modeText(1), modeText(2), modeText(3)}), modes);
    QCOMPARE((QStringList{chargeText(0), chargeText(1), chargeText(2), chargeText(-1)}), charges);
    // Distances are formatted with two decimals (2.5 gives "2.50") and battery voltages with three
    // (3.7 gives "3.700").
    QCOMPARE(distanceText(2.5), QStringLiteral("2.50"));
    QCOMPARE(batteryText(3.7), QStringLiteral("3.700"));
}

// One scene, shown by the map, with the anchor picture at the origin as the icon setting says.
void TestDistanceMap::sceneMadeOnce() {
    Page page;
    page.para.show.show_AncIco = false;
    // coord_H is taken as a half side: 7.5 doubles to a height of 15, and the square centred on
    // the origin runs from -7.5 to 7.5.
    page.para.coord.coord_H = 7.5;
    page.distanceMap.takeLoadedSettings();
    QCOMPARE(page.fields.m_coord_height, 15.0);
    QCOMPARE(page.fields.mapSquare(), QRectF(-7.5, -7.5, 15, 15));
    QGraphicsScene* scene = page.distanceMap.makeScene();
    QVERIFY(scene);
    // A second makeScene hands back the scene it already made instead of building another.
    QCOMPARE(page.distanceMap.makeScene(), scene);
    QCOMPARE(page.map->scene(), scene);
    QCOMPARE(scene->items().size(), 1);
    auto* icon = qgraphicsitem_cast<QGraphicsPixmapItem*>(scene->items().first());
    QVERIFY(icon);
    QCOMPARE(icon->pos(), QPointF(0.7, 0.7));
    // The anchor picture is still placed with show_AncIco off, but only at opacity 0.
    QCOMPARE(icon->opacity(), 0.0);
    QList<QRectF> squares;
    // The fit callback records each square it is given, so the test can check that showRectClicked
    // asks for the map square exactly once.
    page.distanceMap.setFitMap([&](const QRectF& r) { squares << r; });
    page.distanceMap.showRectClicked();
    QCOMPARE(squares, QList<QRectF>{QRectF(-7.5, -7.5, 15, 15)});
}

// A new peer: a row that cannot be edited or selected, a hidden label; each report sets the row's
// texts, puts the label on the circle and gives the circle (made once) the new radius.
void TestDistanceMap::peerRowLabelAndCircle() {
    Page page;
    page.distanceMap.makeScene();
    QGraphicsSimpleTextItem* label = nullptr;
    // insertPeerRow returns the new row index, and a null label pointer is accepted (the second
    // call).
    QCOMPARE(page.distanceMap.insertPeerRow(QStringLiteral("设备5"), &label), 0);
    QCOMPARE(page.distanceMap.insertPeerRow(QStringLiteral("设备6"), nullptr), 1);
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("设备5"));
    QCOMPARE(label->opacity(), 0.0);
    // A fresh row holds the name, four empty cells and "-" in the last column.
    const QStringList fresh{QStringLiteral("设备5"), QString(), QString(), QString(), QString(), QStringLiteral("-")};
    for (int c = 0; c < fresh.size(); ++c) {
        QTableWidgetItem* item = page.table->item(0, c);
        QVERIFY(item);
        QCOMPARE(item->text(), fresh[c]);
        QVERIFY(!(item->flags() & (Qt::ItemIsEditable | Qt::ItemIsSelectable)));
        QCOMPARE(int(item->textAlignment()), int(Qt::AlignHCenter));
    }
    QCOMPARE(page.table->item(0, ColumnID)->checkState(), Qt::Checked);

    // The circle pointer starts null; showPeer creates the circle on the first report and writes
    // it back through the reference.
    QGraphicsEllipseItem* circle = nullptr;
    PeerReport report;
    report.distance = 2.5;
    report.devType = 1;
    report.battery = 3.7;
    report.chargeState = 1;
    page.distanceMap.showPeer(0, label, circle, report);
    QVERIFY(circle);
    // The circle's radius is the reported distance: 2.5 gives a rectangle from -2.5 to 2.5.
    QCOMPARE(circle->rect(), QRectF(-2.5, -2.5, 5, 5));
    QCOMPARE(circle->pen().color(), QColor(Qt::darkGreen));
    // A pen width of 0 is Qt's cosmetic pen, drawn one pixel wide at any zoom.
    QCOMPARE(circle->pen().widthF(), 0.0);
    QCOMPARE(circle->brush().style(), Qt::NoBrush);
    QCOMPARE(label->pos(), QPointF(-0.75, 2.0));
    QCOMPARE(label->opacity(), 1.0);
    QCOMPARE(page.table->item(0, ColumnOtherDist)->text(), QStringLiteral("2.50"));
    // No language is set here, so the fixture's default gives the Chinese texts, as in the texts
    // test.
    QCOMPARE(page.table->item(0, ColumnOtherType)->text(), QStringLiteral("手环"));
    QCOMPARE(page.table->item(0, ColumnOtherBattery)->text(), QStringLiteral("3.700"));
    QCOMPARE(page.table->item(0, ColumnOtherCHRG)->text(), QStringLiteral("正在充电"));

    report.distance = 3.0;
    QGraphicsEllipseItem* const first = circle;
    page.distanceMap.showPeer(0, label, circle, report);
    QCOMPARE(circle, first); // the same circle, with the new radius
    // Counting the ellipses in the whole scene shows that the second report did not add a circle
    // beside the first.
    int circles = 0;
    for (QGraphicsItem* item : page.fields.m_Positon_scene->items())
        circles += qgraphicsitem_cast<QGraphicsEllipseItem*>(item) ? 1 : 0;
    QCOMPARE(circles, 1);
    QCOMPARE(circle->rect(), QRectF(-3, -3, 6, 6));
    // A row that does not exist is left alone.
    page.distanceMap.showPeer(9, nullptr, circle, report);
    QCOMPARE(page.table->rowCount(), 2);
}

// Clear hides only peers that have a circle; names switched off hide every label, the anchor
// picture keeps its opacity.
void TestDistanceMap::clearAndNames() {
    Page page;
    page.distanceMap.makeScene();
    QGraphicsSimpleTextItem* seen = nullptr;
    QGraphicsSimpleTextItem* unseen = nullptr;
    page.distanceMap.insertPeerRow(QStringLiteral("a"), &seen);
    page.distanceMap.insertPeerRow(QStringLiteral("b"), &unseen);
    QGraphicsEllipseItem* circle = nullptr;
    // Only the first peer gets a report, so it alone gets a circle; the second keeps a null one.
    page.distanceMap.showPeer(0, seen, circle, PeerReport{1.0, 0, 0, 0.0, 0});
    // The unseen label is made visible by hand, so a clear that wrongly reached it would show.
    unseen->setOpacity(1.0);
    // Each pair is a label with its circle; clear acts only on pairs whose circle is not null.
    page.distanceMap.clearTrackClicked({{seen, circle}, {unseen, nullptr}});
    QCOMPARE(circle->opacity(), 0.0);
    QCOMPARE(seen->opacity(), 0.0);
    QCOMPARE(unseen->opacity(), 1.0);

    // showClicked reads the check boxes into fields.m_show_tagName and para.show.show_AncIco, so
    // they are unchecked before the click.
    page.names->setChecked(false);
    page.icon->setChecked(false);
    page.distanceMap.showClicked({{seen, circle}, {unseen, nullptr}});
    QCOMPARE(unseen->opacity(), 0.0);
    QVERIFY(!page.fields.m_show_tagName);
    QVERIFY(!page.para.show.show_AncIco);
    QGraphicsPixmapItem* icon = nullptr;
    for (QGraphicsItem* item : page.fields.m_Positon_scene->items())
        if (auto* p = qgraphicsitem_cast<QGraphicsPixmapItem*>(item))
            icon = p;
    QVERIFY(icon);
    QCOMPARE(icon->opacity(), 1.0);
    // Message boxes raised by the clicks are top-level windows outside root; they are deleted here
    // so they do not outlive the test.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &page.root && w->inherits("CMessageBox"))
            delete w;
}

UWB_TEST_MAIN(TestDistanceMap)
#include "tst_distancemap.moc"
