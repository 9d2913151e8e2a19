// The display of both TWR views, wired into the view: the 2D page after opening (scene, axis
// labels, the layout's anchors from the anchor table, the map fitted to the coordinate
// rectangle), tags streamed on known paths into the tag table and onto the map, the waveform of
// the chosen tag, the position log file, the anchor table's edits, the three map buttons with a
// busy flag left set, the map zoomed and panned to its ends while tags stream, and a rendered
// map page. Written once over the view's class; each view's
// test program runs the checks and adds those of its own.
#pragma once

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
#include "CurveListChecks.h"
#include "GraphicsView.h"
#include "Loc_client.h"
#include "MapChecks.h"
#include "TwrConfigFiles.h"
#include "TwrDisplay.h"
#include "TwrPositionChecks.h"
#include "testsupport.h"
#include "widgetplot2d.h"

namespace twrdisplay {

using twrpositions::ViewKind;

struct Pt {
    double x, y;
};
// Four anchors at the corners of a 10 m x 8 m room.
const Pt kAnchors[4] = {{0, 0}, {10, 0}, {10, 8}, {0, 8}};

// Tag n's position at step i: three tags on circles of their own around the room's centre.
inline Pt pathOf(int n, int i) {
    const double a = 0.15 * i + 2.1 * n;
    const double r = 1.5 + 1.2 * n;
    return {5 + r * std::cos(a), 4 + r * std::sin(a)};
}

// A solved record of tag `tagid` at p: raw and filtered ranges to the four anchors in millimetres.
inline hd_twrpara_t solved(uint16_t tagid, Pt p, uint16_t seq) {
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

inline QCustomPlot* plotOf(WidgetPlot2D* chart) { return chart->findChild<QCustomPlot*>(); }

// Hands a solved record to the view. The module view takes the record alone; the product view
// takes the sender's address and client first.
template <typename View>
auto feed(View& view, const hd_twrpara_t& hd, int) -> decltype(view.twr_processPositionData(hd), void()) {
    view.twr_processPositionData(hd);
}
template <typename View> void feed(View& view, const hd_twrpara_t& hd, long) {
    view.twr_processPositionData(0, QString(), hd);
}
template <typename View> void feed(View& view, const hd_twrpara_t& hd) { feed(view, hd, 0); }

template <typename View> class Checks {
public:
    // The view with its four anchors placed and shown, and every map switch on.
    static void placeAnchors(View& view, const ViewKind& kind) {
        for (int k = 0; k < twrLayoutInfo(kind.layout).anchorCount; ++k) {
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

    // Opening: the scene on the map with its axis labels, one anchor row per anchor with the
    // anchor's items, the table headers, the map fitted to the coordinate rectangle. The view is
    // the caller's, for checks of its own after these.
    static void openingSetsUpMapAndTables(View& view, const ViewKind& kind) {
        const int anchorCount = twrLayoutInfo(kind.layout).anchorCount;
        placeAnchors(view, kind);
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
        QCOMPARE(anchors->rowCount(), anchorCount);
        QCOMPARE(anchors->horizontalHeaderItem(1)->text(), QStringLiteral("X轴\n(m)"));
        for (int r = 0; r < anchorCount; ++r) {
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
        const TwrTagColumns columns = twrTagColumns(kind.layout);
        QCOMPARE(tags->rowCount(), 0);
        QCOMPARE(tags->columnCount(), columns.count());
        QCOMPARE(tags->horizontalHeaderItem(columns.dist0 + anchorCount - 1)->text(),
                 QStringLiteral("基站%1\n 距离(m)").arg(anchorCount - 1));
        QCOMPARE(tags->horizontalHeaderItem(View::Column_Gz)->text(), QStringLiteral("六轴\n 陀螺仪Z"));
        QCOMPARE(tags->columnWidth(View::Column_TagLable), 170);
    }

    // Three tags on known paths: one row each in order of their first report, their dots, names
    // and tracks at their true positions, one circle per anchor around each anchor of the tag's
    // range. The view is the caller's, for checks of its own after these.
    static void streamedTagsOnMapAndTable(View& view, const ViewKind& kind) {
        placeAnchors(view, kind);
        view.showView();
        const uint16_t ids[3] = {7, 300, 2};
        const int steps = 25;
        for (int i = 0; i < steps; ++i)
            for (int n = 0; n < 3; ++n)
                feed(view, solved(ids[n], pathOf(n, i), uint16_t(i)));
        QTableWidget* tags = view.ui->tableWidget_tagTable;
        QCOMPARE(tags->rowCount(), 3);
        for (int n = 0; n < 3; ++n) {
            const twr_Tag_t* tag = view.m_twr_para.tag_para.value(ids[n]);
            QVERIFY(tag);
            QCOMPARE(tag->eg_twrpara.ridx, n);
            const Pt last = pathOf(n, steps - 1);
            QCOMPARE(tags->item(n, View::ColumnID)->text(), QStringLiteral("标签%1").arg(ids[n]));
            QCOMPARE(tags->item(n, View::ColumnX)->text(), QString::number(last.x, 'f', 2));
            QCOMPARE(tags->item(n, View::ColumnY)->text(), QString::number(last.y, 'f', 2));
            QCOMPARE(tags->item(n, View::ColumnZ)->text(), QStringLiteral("1.20"));
            QCOMPARE(tags->item(n, View::ColumnBattery)->text(), QStringLiteral("3.900"));
            QCOMPARE(tags->item(n, View::ColumnA4Dist)->text(), QStringLiteral("0.00"));
            const double d0 = std::hypot(last.x, last.y);
            QCOMPARE(tags->item(n, View::ColumnA0Dist)->text(),
                     QString::number(std::lround(d0 * 1000) / 1000.0, 'f', 2));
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

    // The waveform page: the button names the sixteen curves, disables itself and from then on
    // the chosen tag's ranges reach the raw and filtered curves of anchors 0 to 3; other tags add
    // nothing.
    static void waveformOfChosenTag(const ViewKind& kind) {
        View view;
        placeAnchors(view, kind);
        view.showView();
        feed(view, solved(300, pathOf(1, 0), 0)); // before the click
        view.ui->spinBox_4->setValue(30);
        QTest::mouseClick(view.ui->pushButton_lookwave, Qt::LeftButton);
        QVERIFY(!view.ui->pushButton_lookwave->isEnabled());
        QVERIFY(view.m_waveform.start);
        QCOMPARE(view.m_waveform.tagid, uint16_t(30));
        QCustomPlot* plot = plotOf(view.ui->widget_CH1);
        QVERIFY(plot);
        QCOMPARE(plot->graphCount(), 16);
        for (int i = 0; i < 5; ++i) {
            feed(view, solved(30, pathOf(0, i), uint16_t(i)));
            feed(view, solved(31, pathOf(2, i), uint16_t(i)));
        }
        const hd_twrpara_t last = solved(30, pathOf(0, 4), 4);
        for (int k = 0; k < 8; ++k) {
            QCOMPARE(plot->graph(k)->dataCount(), k < 4 ? 5 : 0);
            QCOMPARE(plot->graph(8 + k)->dataCount(), k < 4 ? 5 : 0);
        }
        QCOMPARE((plot->graph(2)->data()->constEnd() - 1)->value, last.hw.range[2] / 1000.0);
        QCOMPARE((plot->graph(10)->data()->constEnd() - 1)->value, last.sw.kalmanrange[2] / 1000.0);
    }

    // The waveform page's curve list in the language of the row (testsupport::addLanguageRows):
    // each curve's name reads apart from its value. Saved as <prefix>_waveform_<row>.png.
    static void waveformNamesApartFromValues(const ViewKind& kind, LocClient* client, const QString& prefix) {
        QFETCH(QString, translation);
        testsupport::InstalledTranslation translator(translation);
        QVERIFY(translator.isValid());
        client->global_para.language =
            translation.isEmpty() ? QStringLiteral("Chinese") : QStringLiteral("English");
        View view;
        placeAnchors(view, kind);
        view.showView();
        QVERIFY(testsupport::waitExposed(&view));
        view.ui->tabWidget->setCurrentWidget(view.ui->tab_3);
        QTest::mouseClick(view.ui->pushButton_lookwave, Qt::LeftButton);
        const QStringList names = twrWaveformCurveNames();
        QCOMPARE(names.size(), 16);
        QCOMPARE(names[8],
                 translation.isEmpty() ? QStringLiteral("基站0(滤波)") : QStringLiteral("Anchor 0 filt."));
        const QStringList faults = testsupport::waitCurveListReadable(view.ui->widget_CH1, names);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY(testsupport::saveShot(
            &view, QStringLiteral("%1_waveform_%2.png").arg(prefix, QTest::currentDataTag())));
    }

    // With logging started, every record gives one line of the position log, in its format.
    static void positionLogOneLinePerRecord(const ViewKind& kind) {
        QVERIFY(QDir().mkpath(QStringLiteral("Logs")));
        View view;
        placeAnchors(view, kind);
        view.showView();
        feed(view, solved(1, pathOf(0, 0), 0)); // before logging
        view.log_create();
        QVERIFY(view.m_create_Log);
        hd_twrpara_t unsolved = solved(2, pathOf(1, 1), 1);
        unsolved.sw.Coord_valid = false;
        feed(view, solved(1, pathOf(0, 1), 1));
        feed(view, unsolved);
        feed(view, solved(3, pathOf(2, 1), 1));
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
    static void anchorEditMovesAnchorAndNextCircles(const ViewKind& kind) {
        const int anchorCount = twrLayoutInfo(kind.layout).anchorCount;
        View view;
        placeAnchors(view, kind);
        view.showView();
        feed(view, solved(5, pathOf(0, 0), 0));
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
        feed(view, solved(5, pathOf(0, 1), 1));
        QCOMPARE(a->tagDistList[0]->pos(), QPointF(12.35, 0));

        anchors->item(1, 0)->setCheckState(Qt::Unchecked);
        QVERIFY(!a->is_Show);
        QCOMPARE(a->ellipse->opacity(), 0.0);
        QCOMPARE(a->ancLabel->opacity(), 0.0);
        QCOMPARE(a->tagDistList[0]->opacity(), 1.0);
        feed(view, solved(5, pathOf(0, 2), 2));
        QCOMPARE(a->tagDistList[0]->opacity(), 0.0);

        // A custom tag name stays in its cell.
        view.ui->tableWidget_tagTable->item(0, View::Column_TagLable)->setText(QStringLiteral("forklift"));
        QCOMPARE(view.m_twr_para.tag_para.value(5)->eg_twrpara.tagName, QStringLiteral("标签5"));
        // The anchor table's x and y written from outside, for rows that exist.
        view.twr_processAncPosData(2, 7.5f, 6.25f);
        QCOMPARE(anchors->item(2, 1)->text(), QStringLiteral("7.50"));
        QCOMPARE(anchors->item(2, 2)->text(), QStringLiteral("6.25"));
        view.twr_processAncPosData(uint16_t(anchorCount), 1.0f, 1.0f);
        QCOMPARE(anchors->rowCount(), anchorCount);
    }

    // Centre: the configured rectangle, whatever the items; clear: every tag hidden until its
    // next position; self-positioning: the dialog gets the view's own anchor records and opens.
    static void mapButtons(const ViewKind& kind, AnchPos* dialog) {
        auto view = std::make_unique<View>();
        placeAnchors(*view, kind);
        view->showView();
        for (int i = 0; i < 3; ++i)
            feed(*view, solved(uint16_t(i), pathOf(i, 0), 0));
        view->m_coord_x = 100;
        QTest::mouseClick(view->ui->pushButton_showRect, Qt::LeftButton);
        QCOMPARE(view->ui->graphicsView->coordDecoration().hline, QLineF(100, -1, 112, -1));

        view->m_busy = true; // left set by some path: the button runs, it does not wait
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

        QTest::mouseClick(view->ui->pushButton_ancAutoPos, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->m_anchPos_para.anch_para.value(3), view->m_twr_para.anch_para.value(3));
        QCOMPARE(dialog->m_anchPos_para.anch_para.size(), twrLayoutInfo(kind.layout).anchorCount);
        dialog->hide();
        view.reset();
        QVERIFY(dialog->m_anchPos_para.anch_para.isEmpty()); // no records of a view that is gone
    }

    // The map held at the ends of its zoom and scroll range while three tags stream, with their
    // tracks and range circles on.
    static void mapZoomAndPanWhileStreaming(const ViewKind& kind) {
        View view;
        placeAnchors(view, kind);
        view.showView();
        QVERIFY(testsupport::waitExposed(&view));
        int i = 0;
        auto frame = [&] {
            for (int n = 0; n < 3; ++n)
                feed(view, solved(uint16_t(n + 1), pathOf(n, i), uint16_t(i)));
            ++i;
        };
        frame();
        QVERIFY(!view.m_twr_para.tag_para.isEmpty());
        mapchecks::zoomAndPanWhileStreaming(view.ui->graphicsView, frame,
                                            view.m_twr_para.tag_para.first()->vw_twrpara.ellipse);
    }

    // The map page with four anchors and three moving tags, as a user sees it. With UWB_SHOT_DIR
    // set the picture is saved there as `shotName` to look at.
    static void renderMapPage(const ViewKind& kind, const QString& shotName) {
        View view;
        placeAnchors(view, kind);
        view.showView();
        view.resize(1426, 873);
        QVERIFY(testsupport::waitExposed(&view));
        for (int i = 0; i < 30; ++i)
            for (int n = 0; n < 3; ++n)
                feed(view, solved(uint16_t(n + 1), pathOf(n, i), uint16_t(i)));
        QTest::qWait(100);
        const QString dir = qEnvironmentVariable("UWB_SHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            view.grab().save(dir + QLatin1Char('/') + shotName);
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
                     qPrintable(QStringLiteral("%1: %2 of %3x%4")
                                    .arg(tag->eg_twrpara.tagName)
                                    .arg(matching)
                                    .arg(core.width())
                                    .arg(core.height())));
        }
        // The anchors' red dots at their corners.
        for (const Pt& p : kAnchors)
            QCOMPARE(image.pixelColor(map->mapFromScene(QPointF(p.x, p.y))), QColor(Qt::red));
    }
};

} // namespace twrdisplay
