// The TWR product view's display, wired into the view: the 2D page after opening (scene, axis
// labels, anchors from the anchor table, the map fitted to the coordinate rectangle), tags
// streamed on known paths into the table and onto the map, the waveform of the chosen tag, the
// position log file, the anchor table's edits, the three map buttons, and a rendered map page.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <cmath>
#include <memory>

#include <qcustomplot.h>

#include "AnchPos.h"
#include "GraphicsView.h"
#include "Loc_client.h"
#include "ServicesFixture.h"
#include "s_twrView.h"
#include "testsupport.h"
#include "ui_s_twrView.h"
#include "widgetplot2d.h"

namespace {

const char kKestro[] = "TWR系列:Kestro系列(开发板)";

struct Pt {
    double x, y;
};
// Four anchors at the corners of a 10 m x 8 m room.
const Pt kAnchors[4] = {{0, 0}, {10, 0}, {10, 8}, {0, 8}};

// Tag n's position at step i: three tags on circles of their own around the room's centre.
Pt pathOf(int n, int i) {
    const double a = 0.15 * i + 2.1 * n;
    const double r = 1.5 + 1.2 * n;
    return {5 + r * std::cos(a), 4 + r * std::sin(a)};
}

// A solved record of tag `tagid` at p: raw and filtered ranges to the four anchors in millimetres.
hd_twrpara_t solved(uint16_t tagid, Pt p, uint16_t seq) {
    hd_twrpara_t hd;
    hd.hw.tagid = tagid;
    hd.hw.seq = seq;
    hd.hw.timer = 1000u * seq;
    hd.hw.mask = 0x000F;
    for (int k = 0; k < 4; ++k) {
        const double d = std::hypot(p.x - kAnchors[k].x, p.y - kAnchors[k].y);
        hd.hw.range[k] = int(std::lround(d * 1000)) + 20;
        hd.sw.kalmanrange[k] = int(std::lround(d * 1000));
    }
    hd.hw.battery_val = 3.9f;
    hd.sw.Coord_valid = true;
    hd.sw.pos_loc = {p.x, p.y, 1.2};
    return hd;
}

// The view with its four anchors placed and shown, and every map switch on.
void placeAnchors(s_twrView& view) {
    for (int k = 0; k < 16; ++k) {
        twr_Anch_t* a = view.m_twr_para.anch_para.value(k);
        a->is_Show = k < 4;
        if (k < 4) {
            a->x = kAnchors[k].x;
            a->y = kAnchors[k].y;
        }
    }
    view.m_show_anchIcon = view.m_show_anchName = view.m_show_tagName = view.m_show_anchDist = true;
    view.m_track_show = true;
    view.m_coord_x = -1;
    view.m_coord_y = -1;
    view.m_coord_width = 12;
    view.m_coord_height = 10;
}

QCustomPlot* plotOf(WidgetPlot2D* chart) { return chart->findChild<QCustomPlot*>(); }

} // namespace

class TestS_twrDisplay : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openingSetsUpMapAndTables();
    void streamedTagsOnMapAndTable();
    void waveformOfChosenTag();
    void positionLogOneLinePerRecord();
    void anchorEditMovesAnchorAndNextCircles();
    void mapButtons();
    void renderMapPage();

private:
    std::unique_ptr<testsupport::TempWorkDir> m_dir;
    std::unique_ptr<testsupport::ServicesFixture> m_services;
};

void TestS_twrDisplay::init() {
    m_dir = std::make_unique<testsupport::TempWorkDir>();
    m_services = std::make_unique<testsupport::ServicesFixture>();
    m_services->client->global_para.app_name = QString::fromUtf8(kKestro);
}

void TestS_twrDisplay::cleanup() {
    m_services.reset();
    m_dir.reset();
}

// Opening: the scene on the map with its axis labels, one anchor row per anchor with the anchor's
// items, the table headers, the map fitted to the coordinate rectangle.
void TestS_twrDisplay::openingSetsUpMapAndTables() {
    s_twrView view;
    placeAnchors(view);
    view.showView();
    QVERIFY(view.m_Positon_scene);
    QCOMPARE(view.ui->graphicsView->scene(), view.m_Positon_scene);
    const twr_Coord_t& coord = view.m_twr_para.coord_para;
    QCOMPARE(coord.xLabel->text(), QStringLiteral("X轴"));
    QCOMPARE(coord.xLabel->pos(), QPointF(11, -1.5));
    QCOMPARE(coord.yLabel->text(), QStringLiteral("Y轴"));
    QCOMPARE(coord.yLabel->pos(), QPointF(-3, 9));
    QCOMPARE(coord.xLabel->transform().m11(), 0.04);
    QCOMPARE(coord.xLabel->transform().m22(), -0.04);
    QCOMPARE(view.ui->graphicsView->coordDecoration().hline, QLineF(-1, -1, 11, -1));

    QTableWidget* anchors = view.ui->tableWidget_anchTable;
    QCOMPARE(anchors->rowCount(), 16);
    QCOMPARE(anchors->horizontalHeaderItem(1)->text(), QStringLiteral("X轴\n(m)"));
    for (int r = 0; r < 16; ++r) {
        QCOMPARE(anchors->item(r, 0)->text(), QStringLiteral("基站%1").arg(r));
        QCOMPARE(anchors->item(r, 0)->checkState(), r < 4 ? Qt::Checked : Qt::Unchecked);
        const twr_Anch_t* a = view.m_twr_para.anch_para.value(r);
        QCOMPARE(anchors->item(r, 1)->text(), QString::number(a->x, 'f', 2));
        QCOMPARE(a->ellipse->scene(), view.m_Positon_scene);
        QCOMPARE(a->ellipse->pos(), QPointF(a->x, a->y));
        QCOMPARE(a->ellipse->opacity(), r < 4 ? 1.0 : 0.0);
        QCOMPARE(a->ancPixmap->pos(), QPointF(a->x + 0.7, a->y + 0.7));
        QCOMPARE(a->ancLabel->text(), QStringLiteral("基站%1").arg(r));
    }
    QTableWidget* tags = view.ui->tableWidget_tagTable;
    QCOMPARE(tags->rowCount(), 0);
    QCOMPARE(tags->horizontalHeaderItem(s_twrView::ColumnA15Dist)->text(), QStringLiteral("基站15\n 距离(m)"));
    QCOMPARE(tags->horizontalHeaderItem(s_twrView::Column_Gz)->text(), QStringLiteral("六轴\n 陀螺仪Z"));
    QCOMPARE(tags->columnWidth(s_twrView::Column_TagLable), 170);
}

// Three tags on known paths: one row each in order of their first report, their dots, names and
// tracks at their true positions, one circle per anchor around each anchor of the tag's range.
void TestS_twrDisplay::streamedTagsOnMapAndTable() {
    s_twrView view;
    placeAnchors(view);
    view.showView();
    const uint16_t ids[3] = {7, 300, 2};
    const int steps = 25;
    for (int i = 0; i < steps; ++i)
        for (int n = 0; n < 3; ++n)
            view.twr_processPositionData(0, QString(), solved(ids[n], pathOf(n, i), uint16_t(i)));
    QTableWidget* tags = view.ui->tableWidget_tagTable;
    QCOMPARE(tags->rowCount(), 3);
    for (int n = 0; n < 3; ++n) {
        const twr_Tag_t* tag = view.m_twr_para.tag_para.value(ids[n]);
        QVERIFY(tag);
        QCOMPARE(tag->eg_twrpara.ridx, n);
        const Pt last = pathOf(n, steps - 1);
        QCOMPARE(tags->item(n, s_twrView::ColumnID)->text(), QStringLiteral("标签%1").arg(ids[n]));
        QCOMPARE(tags->item(n, s_twrView::ColumnX)->text(), QString::number(last.x, 'f', 2));
        QCOMPARE(tags->item(n, s_twrView::ColumnY)->text(), QString::number(last.y, 'f', 2));
        QCOMPARE(tags->item(n, s_twrView::ColumnZ)->text(), QStringLiteral("1.20"));
        QCOMPARE(tags->item(n, s_twrView::ColumnBattery)->text(), QStringLiteral("3.900"));
        QCOMPARE(tags->item(n, s_twrView::ColumnA4Dist)->text(), QStringLiteral("0.00"));
        const double d0 = std::hypot(last.x, last.y);
        QCOMPARE(tags->item(n, s_twrView::ColumnA0Dist)->text(), QString::number(std::lround(d0 * 1000) / 1000.0, 'f', 2));
        const vw_twrpara_t& vw = tag->vw_twrpara;
        QCOMPARE(vw.ellipse->pos(), QPointF(last.x, last.y));
        QCOMPARE(vw.ellipse->opacity(), 1.0);
        QCOMPARE(vw.tagLabel->pos(), QPointF(last.x - 0.75, last.y - 0.5));
        // Ring of 10: the last segment is at index (steps - 1) % 10 and ends at the last point.
        const QLineF seg = vw.histTrack.line[(steps - 1) % 10]->line();
        QCOMPARE(seg.p2(), QPointF(last.x, last.y));
        QCOMPARE(seg.p1(), QPointF(pathOf(n, steps - 2).x, pathOf(n, steps - 2).y));
        for (int k = 0; k < 4; ++k) {
            const twr_Anch_t* a = view.m_twr_para.anch_para.value(k);
            const QGraphicsEllipseItem* c = a->tagDistList.value(n);
            QVERIFY(c);
            QCOMPARE(c->pos(), QPointF(kAnchors[k].x, kAnchors[k].y));
            QCOMPARE(c->rect().width() / 2, tag->hd_twrpara.sw.kalmanrange[k] / 1000.0);
            QCOMPARE(c->opacity(), 1.0);
        }
        // Hidden anchors keep hidden circles.
        QCOMPARE(view.m_twr_para.anch_para.value(9)->tagDistList.value(n)->opacity(), 0.0);
    }
}

// The waveform page: the button names the sixteen curves, disables itself and from then on the
// chosen tag's ranges reach the raw and filtered curves of anchors 0 to 3; other tags add nothing.
void TestS_twrDisplay::waveformOfChosenTag() {
    s_twrView view;
    placeAnchors(view);
    view.showView();
    view.twr_processPositionData(0, QString(), solved(300, pathOf(1, 0), 0)); // before the click
    view.ui->spinBox_4->setValue(30);
    QTest::mouseClick(view.ui->pushButton_lookwave, Qt::LeftButton);
    QVERIFY(!view.ui->pushButton_lookwave->isEnabled());
    QVERIFY(view.m_waveform.start);
    QCOMPARE(view.m_waveform.tagid, uint16_t(30));
    QCustomPlot* plot = plotOf(view.ui->widget_CH1);
    QVERIFY(plot);
    QCOMPARE(plot->graphCount(), 16);
    for (int i = 0; i < 5; ++i) {
        view.twr_processPositionData(0, QString(), solved(30, pathOf(0, i), uint16_t(i)));
        view.twr_processPositionData(0, QString(), solved(31, pathOf(2, i), uint16_t(i)));
    }
    const hd_twrpara_t last = solved(30, pathOf(0, 4), 4);
    for (int k = 0; k < 8; ++k) {
        QCOMPARE(plot->graph(k)->dataCount(), k < 4 ? 5 : 0);
        QCOMPARE(plot->graph(8 + k)->dataCount(), k < 4 ? 5 : 0);
    }
    QCOMPARE((plot->graph(2)->data()->constEnd() - 1)->value, last.hw.range[2] / 1000.0);
    QCOMPARE((plot->graph(10)->data()->constEnd() - 1)->value, last.sw.kalmanrange[2] / 1000.0);
}

// With logging started, every record gives one line of the position log, in its format.
void TestS_twrDisplay::positionLogOneLinePerRecord() {
    QVERIFY(QDir().mkpath(QStringLiteral("Logs")));
    s_twrView view;
    placeAnchors(view);
    view.showView();
    view.twr_processPositionData(0, QString(), solved(1, pathOf(0, 0), 0)); // before logging
    view.log_create();
    QVERIFY(view.m_create_Log);
    hd_twrpara_t unsolved = solved(2, pathOf(1, 1), 1);
    unsolved.sw.Coord_valid = false;
    view.twr_processPositionData(0, QString(), solved(1, pathOf(0, 1), 1));
    view.twr_processPositionData(0, QString(), unsolved);
    view.twr_processPositionData(0, QString(), solved(3, pathOf(2, 1), 1));
    const QStringList logs = QDir(QStringLiteral("Logs")).entryList({QStringLiteral("twr(*).log")});
    QCOMPARE(logs.size(), 1);
    QFile f(QStringLiteral("Logs/") + logs.first());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 4); // three lines and what follows the last line end
    QVERIFY(lines.last().isEmpty());
    const QList<hd_twrpara_t> written{solved(1, pathOf(0, 1), 1), unsolved, solved(3, pathOf(2, 1), 1)};
    for (int i = 0; i < 3; ++i) {
        const QByteArray& line = lines[i];
        QVERIFY2(line.startsWith("打印时间:"), line.constData());
        QCOMPARE(line.mid(line.indexOf(',') + 1) + '\n', twrPositionLogMessage(written[i]));
    }
    QVERIFY(lines[1].contains(" sw:(kalmanrange:"));
    QVERIFY(lines[1].contains(") rssi:(0 0 0 0 0 0 0 0 0.000000 0.000000)\r"));
}

// An edit of the anchor table moves the anchor at once and marks the anchors changed for the
// solvers; the tag's circles around it move at the tag's next report. Unticking hides it.
void TestS_twrDisplay::anchorEditMovesAnchorAndNextCircles() {
    s_twrView view;
    placeAnchors(view);
    view.showView();
    view.twr_processPositionData(0, QString(), solved(5, pathOf(0, 0), 0));
    view.m_smoothAxis_change = false;
    QTableWidget* anchors = view.ui->tableWidget_anchTable;
    twr_Anch_t* a = view.m_twr_para.anch_para.value(1);
    anchors->item(1, 1)->setText(QStringLiteral("12.345"));
    anchors->item(1, 2)->setText(QStringLiteral("wall"));
    QCOMPARE(a->x, 12.35);
    QCOMPARE(a->y, 0.0);
    QCOMPARE(anchors->item(1, 1)->text(), QStringLiteral("12.35"));
    QCOMPARE(anchors->item(1, 2)->text(), QStringLiteral("0.00"));
    QVERIFY(view.m_smoothAxis_change);
    QCOMPARE(a->ellipse->pos(), QPointF(12.35, 0));
    QCOMPARE(a->tagDistList[0]->pos(), QPointF(10, 0));
    view.twr_processPositionData(0, QString(), solved(5, pathOf(0, 1), 1));
    QCOMPARE(a->tagDistList[0]->pos(), QPointF(12.35, 0));

    anchors->item(1, 0)->setCheckState(Qt::Unchecked);
    QVERIFY(!a->is_Show);
    QCOMPARE(a->ellipse->opacity(), 0.0);
    QCOMPARE(a->ancLabel->opacity(), 0.0);
    QCOMPARE(a->tagDistList[0]->opacity(), 1.0);
    view.twr_processPositionData(0, QString(), solved(5, pathOf(0, 2), 2));
    QCOMPARE(a->tagDistList[0]->opacity(), 0.0);

    // A custom tag name stays in its cell.
    view.ui->tableWidget_tagTable->item(0, s_twrView::Column_TagLable)->setText(QStringLiteral("forklift"));
    QCOMPARE(view.m_twr_para.tag_para.value(5)->eg_twrpara.tagName, QStringLiteral("标签5"));
    // The anchor table's x and y written from outside, for rows that exist.
    view.twr_processAncPosData(2, 7.5f, 6.25f);
    QCOMPARE(anchors->item(2, 1)->text(), QStringLiteral("7.50"));
    QCOMPARE(anchors->item(2, 2)->text(), QStringLiteral("6.25"));
    view.twr_processAncPosData(16, 1.0f, 1.0f);
    QCOMPARE(anchors->rowCount(), 16);
}

// Centre: the configured rectangle, whatever the items; clear: every tag hidden until its next
// position; self-positioning: the dialog gets the view's own anchor records and opens.
void TestS_twrDisplay::mapButtons() {
    auto view = std::make_unique<s_twrView>();
    placeAnchors(*view);
    view->showView();
    for (int i = 0; i < 3; ++i)
        view->twr_processPositionData(0, QString(), solved(uint16_t(i), pathOf(i, 0), 0));
    view->m_coord_x = 100;
    QTest::mouseClick(view->ui->pushButton_showRect, Qt::LeftButton);
    QCOMPARE(view->ui->graphicsView->coordDecoration().hline, QLineF(100, -1, 112, -1));

    view->m_busy = true; // left set by some path: the button still runs
    QTest::mouseClick(view->ui->pushButton_clearTrack, Qt::LeftButton);
    QVERIFY(!view->m_busy);
    for (const twr_Tag_t* tag : qAsConst(view->m_twr_para.tag_para)) {
        QCOMPARE(tag->vw_twrpara.ellipse->opacity(), 0.0);
        QCOMPARE(tag->vw_twrpara.tagLabel->opacity(), 0.0);
        QCOMPARE(tag->vw_twrpara.histTrack.line[0]->opacity(), 0.0);
    }
    view->m_track_show = false;
    view->m_busy = true;
    view->tabBar2DTracktagHistoryShow();
    QVERIFY(!view->m_busy);

    AnchPos* dialog = m_services->anchPos;
    QTest::mouseClick(view->ui->pushButton_ancAutoPos, Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->m_anchPos_para.anch_para.value(3), view->m_twr_para.anch_para.value(3));
    QCOMPARE(dialog->m_anchPos_para.anch_para.size(), 16);
    dialog->hide();
    view.reset();
    QVERIFY(dialog->m_anchPos_para.anch_para.isEmpty()); // no records of a view that is gone
}

// The map page with four anchors and three moving tags, as a user sees it. With UWB_SHOT_DIR set
// the picture is saved there to look at.
void TestS_twrDisplay::renderMapPage() {
    s_twrView view;
    placeAnchors(view);
    view.showView();
    view.resize(1426, 873);
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (int i = 0; i < 30; ++i)
        for (int n = 0; n < 3; ++n)
            view.twr_processPositionData(0, QString(), solved(uint16_t(n + 1), pathOf(n, i), uint16_t(i)));
    QTest::qWait(100);
    const QString dir = qEnvironmentVariable("UWB_SHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        view.grab().save(dir + QStringLiteral("/s_twr_map.png"));
    }
    // Every tag's dot shows its colour (its range circles cross it: most of it, not all).
    GraphicsView* map = view.ui->graphicsView;
    const QImage image = map->grab().toImage();
    for (const twr_Tag_t* tag : qAsConst(view.m_twr_para.tag_para)) {
        const QRect dot = map->mapFromScene(tag->vw_twrpara.ellipse->sceneBoundingRect()).boundingRect();
        const QRect core(dot.center() - QPoint(dot.width() / 4, dot.height() / 4), dot.size() / 2);
        const QColor colour = tag->vw_twrpara.ellipse->brush().color();
        int matching = 0;
        for (int y = core.top(); y <= core.bottom(); ++y)
            for (int x = core.left(); x <= core.right(); ++x) {
                const QColor seen = image.pixelColor(x, y);
                matching += qAbs(seen.hsvHue() - colour.hsvHue()) < 6 && seen.saturation() > 100 ? 1 : 0;
            }
        QVERIFY2(core.width() >= 4 && matching * 2 > core.width() * core.height(),
                 qPrintable(QStringLiteral("%1: %2 of %3x%4").arg(tag->eg_twrpara.tagName).arg(matching)
                                .arg(core.width()).arg(core.height())));
    }
    // The anchors' red dots at their corners.
    for (const Pt& p : kAnchors)
        QCOMPARE(image.pixelColor(map->mapFromScene(QPointF(p.x, p.y))), QColor(Qt::red));
}

UWB_TEST_MAIN(TestS_twrDisplay)
#include "tst_s_twrdisplay.moc"
