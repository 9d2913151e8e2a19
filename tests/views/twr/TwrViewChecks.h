// Checks of what both TWR views do alike on their console settings page, their positioning-engine
// link and their 3D page, written once over the view's class and run by each view's test
// program. Each check builds, opens and destroys its own view under the services fixture and a
// private working directory that the calling test program sets up.
#pragma once

#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QWindow>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/QScatterDataProxy>

#include <functional>
#include <memory>
#include <type_traits>

#include "BusyEngineHost.h"
#include "GraphicsView.h"
#include "HeldPictures.h"
#include "Loc_client.h"
#include "PictureFiles.h"
#include "PictureReader.h"
#include "ServicesFixture.h"
#include "SlowEngine.h"
#include "TwrConfigFiles.h"
#include "TwrConsolePage.h"
#include "TwrDisplay.h"
#include "TwrEngineLink.h"
#include "TwrJsonReport.h"
#include "TwrScatter3D.h"
#include "ViewItems.h"
#include "testsupport.h"

namespace twrchecks {

using testsupport::waitFor;
using namespace QtDataVisualization;

// ---------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------

// The texts of the message windows open now, and closing them.
inline QStringList messageTexts() {
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("CMessageBox") && w->isVisible())
            if (auto* text = w->findChild<QLabel*>(QStringLiteral("label_5")))
                texts << text->text();
    return texts;
}

inline void closeMessages() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("CMessageBox"))
            w->close();
    QCoreApplication::processEvents();
}

// What each console test case of a TWR view sets up: a fresh working directory, the services
// with the Chinese interface and the view's product, and at the end no message left open.
struct ConsoleCase {
    explicit ConsoleCase(const QString& product) {
        services.client->global_para.language = QStringLiteral("Chinese");
        services.client->global_para.app_name = product;
    }
    ~ConsoleCase() { closeMessages(); }
    testsupport::TempWorkDir dir;
    testsupport::ServicesFixture services;
};

// Everything a view stores of its base settings, as text; the link state is not stored.
inline QStringList snapshot(const s_twr_para_t& b) {
    QStringList out;
    const arithmetic_t& a = b.arithmetic;
    const scatter3D_t& s = b.scatter3D;
    out << QStringLiteral("coord %1 %2 %3 %4 %5")
               .arg(b.coord.coord_X).arg(b.coord.coord_Y).arg(b.coord.coord_W).arg(b.coord.coord_H)
               .arg(b.coord.coord_Show)
        << QStringLiteral("origin %1").arg(b.origin.origin_Show)
        << QStringLiteral("map %1 %2 %3 %4 %5 %6 %7")
               .arg(b.map.path).arg(b.map.X_offset).arg(b.map.Y_offset).arg(b.map.X_scale).arg(b.map.Y_scale)
               .arg(b.map.X_turn).arg(b.map.Y_turn)
        << QStringLiteral("show %1 %2 %3 %4")
               .arg(b.show.show_AncIco).arg(b.show.show_AncName).arg(b.show.show_TagName).arg(b.show.show_AncDist)
        << QStringLiteral("grid %1 %2 %3").arg(b.grid.grid_W).arg(b.grid.grid_H).arg(b.grid.gird_Show)
        << QStringLiteral("track %1 %2").arg(b.track.track_num).arg(b.track.track_Show)
        << QStringLiteral("engine %1 %2 %3").arg(b.third_connect.IP).arg(b.third_connect.port)
               .arg(b.third_connect.is_auto_connect)
        << QStringLiteral("anc %1 %2 %3").arg(b.anc_connect.IP).arg(b.anc_connect.port)
               .arg(b.anc_connect.is_auto_connect)
        << QStringLiteral("arith %1 %2 %3 %4 %5 %6 %7")
               .arg(a.paraA).arg(a.paraB).arg(a.distKalman).arg(a.dimen).arg(a.method).arg(a.smoothSigma)
               .arg(a.sysntag)
        << QStringLiteral("kalman %1 %2 %3 %4 %5 %6 %7 %8")
               .arg(a.kalmanAlpha).arg(a.kalmanDt).arg(a.kalmanQx).arg(a.kalmanQy).arg(a.kalmanQz)
               .arg(a.kalmanRx).arg(a.kalmanRy).arg(a.kalmanRz)
        << QStringLiteral("3d %1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
               .arg(s.enable).arg(s.track_num).arg(s.theme).arg(s.horAngle).arg(s.verAngle).arg(s.dotsize)
               .arg(s.scale).arg(s.show_shadow).arg(s.show_axisName).arg(s.show_axisAnc)
        << QStringLiteral("3d axes %1 %2 %3 %4 %5 %6")
               .arg(s.x_min).arg(s.x_max).arg(s.y_min).arg(s.y_max).arg(s.z_min).arg(s.z_max);
    return out;
}

// Waits until every floor plan being read has been handed to whoever asked for it: the chosen
// plan to the console page, the applied one to the map, with the message each says.
inline void waitForPlans() {
    QTRY_COMPARE_WITH_TIMEOUT(PictureLoader::waiting(), 0, testsupport::pictureReadWaitMs());
}

// A base settings file for both TWR views that names `plan` as the floor plan.
inline void writeStoredPlan(const QString& plan) {
    for (TwrLayout layout : {TwrLayout::Product, TwrLayout::Module}) {
        const QString path = twrLayoutInfo(layout).basePath;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<config><map Map_path=\"" + plan.toHtmlEscaped().toUtf8() + "\" Map_XScale=\"10\" Map_YScale=\"10\"/></config>");
    }
}

// The floor plan's path as the layout's base settings file keeps it; a note when the file or the
// attribute is missing.
inline QString storedPlanPath(TwrLayout layout) {
    QFile f(twrLayoutInfo(layout).basePath);
    QDomDocument doc;
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(&f))
        return QStringLiteral("<no settings file>");
    const QDomElement map = doc.documentElement().firstChildElement(QStringLiteral("map"));
    if (!map.hasAttribute(QStringLiteral("Map_path")))
        return QStringLiteral("<no Map_path>");
    return map.attribute(QStringLiteral("Map_path"));
}

// Whether the map has been painted with a floor plan since the watch began.
struct PaintWatch : QObject {
    explicit PaintWatch(GraphicsView* map) : m_map(map) { map->viewport()->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_map->m_floorplan_pixmap.isNull())
            withPlan = true;
        return false;
    }
    GraphicsView* m_map;
    bool withPlan = false;
};

// Answers the next file dialog with `file` (an empty text cancels it), then runs `open`.
inline void answerFileDialog(const QString& file, const std::function<void()>& open) {
    bool asked = false;
    const auto previous = TwrConsolePage::s_openFileName;
    TwrConsolePage::s_openFileName = [&](QWidget*, const QString& caption, const QString& filter) {
        asked = caption == QStringLiteral("加载地图") && filter == QStringLiteral("Image (*.png *.jpg *.jpeg *.bmp)");
        return file; // an empty answer is a cancelled dialog
    };
    open();
    TwrConsolePage::s_openFileName = previous;
    QVERIFY2(asked, "no file dialog came up");
}

// A picture file of the given size.
inline QString writePicture(const QString& path, int w = 200, int h = 100) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path) ? path : QString();
}

// "chosen.png" in the working directory: a picture of 60 x 40 where `picture`, else a file that
// holds none (the header of one without its pixels: the program's walks pass it, the picture
// reader finds nothing to decode). Its full path; empty where it could not be written.
inline QString writeChosenFile(bool picture) {
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("chosen.png"));
    if (picture)
        return writePicture(path, 60, 40);
    const QByteArray header = picturefiles::pngHeader(60, 40);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(header) == header.size() ? path : QString();
}

inline vec3d_t point(double x, double y, double z) {
    vec3d_t v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

// One record of a solved position.
inline hd_twrpara_t positionRecord(int tagid, int seq, double x, double y, double z) {
    hd_twrpara_t r;
    r.hw.tagid = uint16_t(tagid);
    r.hw.seq = uint16_t(seq);
    r.hw.charge_state = seq % 3;
    r.hw.battery_val = 3.5f + 0.1f * float(seq % 5);
    r.hw.is_alarm = seq % 2 == 0;
    r.hw.sensor.a_x = uint16_t(seq);
    r.hw.sensor.a_z = 65535;
    r.sw.Coord_valid = true;
    r.sw.pos_loc = point(x, y, z);
    return r;
}

// Reports read off the engine's side of the connection, cut where one indented document ends.
class Engine {
public:
    Engine() { QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); }); }
    bool listen(quint16 port = 0) { return m_server.listen(QHostAddress(QHostAddress::LocalHost), port); }
    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }
    bool connected() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }
    // The engine goes away: the connection and the listening socket close.
    void goAway() {
        m_server.close();
        if (m_socket)
            m_socket->abort();
    }
    // Complete documents received so far, as their bytes.
    QList<QByteArray> documents() const {
        QList<QByteArray> out;
        int from = 0;
        for (int end = m_received.indexOf("\n}\n", from); end >= 0; end = m_received.indexOf("\n}\n", from)) {
            out << m_received.mid(from, end + 3 - from);
            from = end + 3;
        }
        return out;
    }
    QByteArray received() const { return m_received; }

private:
    void accept() {
        while (QTcpSocket* s = m_server.nextPendingConnection()) {
            ++m_connections;
            m_socket = s;
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] { m_received += s->readAll(); });
        }
    }
    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_received;
    int m_connections = 0;
};

// The document a record gives with the time it carries: the bytes the engine must have received.
inline QByteArray expectedReport(const hd_twrpara_t& record, const QByteArray& received) {
    const QString time = QJsonDocument::fromJson(received)
                             .object()[QStringLiteral("tag")]
                             .toObject()[QStringLiteral("tag_info")]
                             .toObject()[QStringLiteral("time")]
                             .toString();
    const QDateTime when = QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd hh.mm"));
    if (!when.isValid() || qAbs(when.secsTo(QDateTime::currentDateTime())) > 120)
        return QByteArray("time out of place: ") + time.toUtf8();
    return twrJsonReport(record, QStringLiteral("rpt"), QStringLiteral("update"), when);
}

// The view's engine worker, which the view keeps to itself.
template <typename View> struct EngineWorker : View {
    static Pthread_TcpClient* of(const View& view) { return view.*(&EngineWorker::t_TcpClient); }
};

// Returns once the view's engine worker has handled every request the view emitted before.
template <typename View> void engineHandled(const View& view) {
    QMetaObject::invokeMethod(EngineWorker<View>::of(view), [] {}, Qt::BlockingQueuedConnection);
}

// The link state the page's icon shows: "connected", "disconnected", or the style it has.
inline QString shownLinkState(const QLabel* icon) {
    const QString style = icon->styleSheet();
    if (style.contains(QLatin1String(":/pic/connect2.png")))
        return QStringLiteral("connected");
    if (style.contains(QLatin1String(":/pic/disconnect.png")))
        return QStringLiteral("disconnected");
    return style;
}

// The view's active reconnect timer, or none.
template <typename View> QTimer* reconnectTimer(View& view) {
    for (QTimer* t : view.template findChildren<QTimer*>())
        if (t->interval() == TWR_ENGINE_RECONNECT_MS && t->isActive())
            return t;
    return nullptr;
}

// Scene items like the 2D page's, made by the check where the view has none: anchors 0 to 2 with
// dot, icon and name (anchor 1 not shown), and one tag with a name, a track ring of four shown
// lines and its range circle at every anchor.
struct MapItems {
    QGraphicsScene scene;
    twr_Tag_t* tag = nullptr;

    template <typename View> void make(View& view) {
        for (int id = 0; id < 3; ++id) {
            twr_Anch_t* a = view.m_twr_para.anch_para.value(id);
            QVERIFY(a);
            a->is_Show = id != 1;
            a->x = id;
            a->y = 2.0 * id;
            if (!a->ellipse)
                viewitems::makeAnchorItems(&scene, a, false, true);
        }
        tag = new twr_Tag_t;
        tag->eg_twrpara.tagName = twrTagName(40);
        tag->eg_twrpara.ridx = view.m_twr_para.anch_para.value(0)->tagDistList.size();
        tag->vw_twrpara.tagLabel = viewitems::makeLabel(&scene, tag->eg_twrpara.tagName, true);
        viewitems::makeTrackRing(&scene, tag->vw_twrpara.histTrack, 4, Qt::blue);
        for (QGraphicsLineItem* line : tag->vw_twrpara.histTrack.line)
            viewitems::setShown(line, true);
        view.m_twr_para.tag_para.insert(40, tag);
        for (twr_Anch_t* a : view.m_twr_para.anch_para)
            a->tagDistList.append(viewitems::makeRangeCircle(&scene, 1.0, QPointF(a->x, a->y), false));
        if (!view.m_twr_para.coord_para.xLabel)
            view.m_twr_para.coord_para.xLabel = viewitems::makeLabel(&scene, QStringLiteral("X轴"), true);
        if (!view.m_twr_para.coord_para.yLabel)
            view.m_twr_para.coord_para.yLabel = viewitems::makeLabel(&scene, QStringLiteral("Y轴"), true);
    }
};

// ---------------------------------------------------------------------------------------------
// The checks
// ---------------------------------------------------------------------------------------------

template <typename View> class Checks {
public:
    // --- Each settings group applied: the stored record and its effect ------------------------

    static void settingsGroups_data() {
        QTest::addColumn<QString>("group");
        for (const char* g : {"coordinate", "floor plan", "display", "grid", "track", "algorithm", "engine"})
            QTest::newRow(g) << QString::fromLatin1(g);
    }

    static void settingsGroups(const QString& group) {
        QTemporaryDir pictures; // outside the working directory
        const QString picture = writePicture(pictures.path() + QStringLiteral("/plan.png"));
        QVERIFY(!picture.isEmpty());
        MapItems items;
        View view;
        view.showView();
        items.make(view);
        if (QTest::currentTestFailed())
            return;
        const TwrConsoleWidgets w = twrConsoleWidgets(view.ui);
        s_twr_para_t expected = view.m_twr_para.base_para;
        const QStringList initial = snapshot(view.m_twr_para.base_para);
        QSignalSpy connectSet(&view, &View::ready_to_TcpClient_Connect_Set);
        closeMessages();

        QPushButton* button = nullptr;
        QString message;
        std::function<void()> effect;
        if (group == QLatin1String("coordinate")) {
            w.coordX->setValue(-3.5);
            w.coordY->setValue(2.25);
            w.coordW->setValue(30);
            w.coordH->setValue(12.5);
            w.coordShow->setChecked(false);
            w.originShow->setChecked(false);
            expected.coord = {-3.5, 2.25, 30, 12.5, false};
            expected.origin.origin_Show = false;
            button = view.ui->pushButton_coord;
            message = QStringLiteral("坐标系参数导入成功!!!!");
            effect = [&] {
                QCOMPARE(view.m_coord_x, -3.5);
                QCOMPARE(view.m_coord_y, 2.25);
                QCOMPARE(view.m_coord_width, 30.0);
                QCOMPARE(view.m_coord_height, 12.5);
                QVERIFY(!view.m_coord_show);
                QVERIFY(!view.m_orgin_show);
                QVERIFY(!view.ui->graphicsView->m_coord_show);
                QVERIFY(!view.ui->graphicsView->m_orgin_show);
                // The map shows the new rectangle, centred and zoomed out a little.
                const QRectF shown = view.ui->graphicsView->visibleRect();
                QVERIFY(shown.contains(QRectF(-3.5, 2.25, 30, 12.5)));
                QVERIFY(qAbs(shown.center().x() - 11.5) < 1e-9 && qAbs(shown.center().y() - 8.5) < 1e-9);
                const twr_Coord_t& labels = view.m_twr_para.coord_para;
                QCOMPARE(labels.xLabel->pos(), QPointF(26.5, 1.75));
                QCOMPARE(labels.yLabel->pos(), QPointF(-5.0, 14.75));
                QCOMPARE(labels.xLabel->opacity(), 0.0);
                QCOMPARE(labels.yLabel->opacity(), 0.0);
            };
        } else if (group == QLatin1String("floor plan")) {
            answerFileDialog(picture, [&] { view.ui->toolButton_map->click(); });
            waitForPlans();
            QCOMPARE(w.mapLabel->text(), QStringLiteral("plan.png"));
            w.mapXOffset->setValue(10);
            w.mapYOffset->setValue(20);
            w.mapXScale->setValue(2);
            w.mapYScale->setValue(4);
            w.mapXTurn->setChecked(true);
            w.mapYTurn->setChecked(false);
            expected.map = {picture, 10, 20, 2.0, 4.0, true, false};
            button = view.ui->pushButton_map;
            message = QStringLiteral("地图参数导入成功!!!!");
            effect = [&] {
                // Found by its full path although it lies outside the working directory.
                QVERIFY(!view.m_floorplan_pixmap.isNull());
                QCOMPARE(view.m_floorplan_pixmap.size(), QSize(200, 100));
                QVERIFY(view.m_floorrplan_show);
                QVERIFY(view.m_floorplanFlipX);
                QVERIFY(!view.m_floorplanFlipY);
                // Pixel (30, 60) lands 10 m right of the origin and, mirrored about the x axis, 10 m below.
                QCOMPARE(view.m_floorplanTransform.map(QPointF(30, 60)), QPointF(10, -10));
                GraphicsView* map = view.ui->graphicsView;
                QVERIFY(map->m_floorrplan_show);
                QCOMPARE(map->m_floorplan_pixmap.size(), QSize(200, 100));
                QCOMPARE(map->m_floorplanTransform, view.m_floorplanTransform);
            };
        } else if (group == QLatin1String("display")) {
            w.showAncIco->setChecked(true);
            w.showAncName->setChecked(false);
            w.showTagName->setChecked(false);
            w.showAncDist->setChecked(true);
            expected.show = {true, false, false, true};
            button = view.ui->pushButton_show;
            message = QStringLiteral("图标参数导入成功!!!!");
            effect = [&] {
                QVERIFY(view.m_show_anchIcon);
                QVERIFY(!view.m_show_anchName);
                QVERIFY(!view.m_show_tagName);
                QVERIFY(view.m_show_anchDist);
                // The switches alone decide, also for anchor 1 whose shown flag is off.
                for (int id = 0; id < 3; ++id) {
                    const twr_Anch_t* a = view.m_twr_para.anch_para.value(id);
                    QCOMPARE(a->ellipse->opacity(), 1.0);
                    QCOMPARE(a->ancPixmap->opacity(), 1.0);
                    QCOMPARE(a->ancLabel->opacity(), 0.0);
                    for (QGraphicsEllipseItem* circle : a->tagDistList)
                        QCOMPARE(circle->opacity(), 1.0);
                }
                QCOMPARE(items.tag->vw_twrpara.tagLabel->opacity(), 0.0);
            };
        } else if (group == QLatin1String("grid")) {
            w.gridW->setValue(2.5);
            w.gridH->setValue(0.5);
            w.gridShow->setChecked(false);
            expected.grid = {0.5, 2.5, false};
            button = view.ui->pushButton_grid;
            message = QStringLiteral("地图参数导入成功!!!!");
            effect = [&] {
                QCOMPARE(view.m_grid_width, 2.5);
                QCOMPARE(view.m_grid_height, 0.5);
                QVERIFY(!view.m_grid_show);
                QCOMPARE(view.ui->graphicsView->m_grid_width, 2.5);
                QCOMPARE(view.ui->graphicsView->m_grid_height, 0.5);
                QVERIFY(!view.ui->graphicsView->m_grid_show);
            };
        } else if (group == QLatin1String("track")) {
            QVERIFY(!w.trackNum->isEnabled()); // the count comes from the settings file only
            w.trackNum->setValue(3);
            w.trackShow->setChecked(false);
            expected.track = {3, false};
            button = view.ui->pushButton_track;
            message = QStringLiteral("轨迹参数导入成功!!!!");
            effect = [&] {
                QCOMPARE(view.m_track_num, 3);
                QVERIFY(!view.m_track_show);
                // Tracks off: the lines below the count are hidden, the one past it is left alone.
                const QVector<QGraphicsLineItem*>& lines = items.tag->vw_twrpara.histTrack.line;
                QCOMPARE(lines[0]->opacity(), 0.0);
                QCOMPARE(lines[2]->opacity(), 0.0);
                QCOMPARE(lines[3]->opacity(), 1.0);
            };
        } else if (group == QLatin1String("algorithm")) {
            w.paraA->setValue(1.12346); // four decimals
            w.paraB->setValue(-12.5);
            w.dimen->setCurrentIndex(1);
            w.method->setCurrentIndex(2); // unticks the range filter
            w.smoothSigma->setValue(30);
            const double kalman[8] = {0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 0.0078125, 0.123456789};
            for (int i = 0; i < 8; ++i)
                w.kalman[i]->setValue(kalman[i]);
            w.sysntag->setChecked(true);
            arithmetic_t& a = expected.arithmetic;
            a.paraA = 1.1235;
            a.paraB = -12.5;
            a.distKalman = false;
            a.dimen = 1;
            a.method = 2;
            a.smoothSigma = 30;
            a.kalmanAlpha = 0.5;
            a.kalmanDt = 0.25;
            a.kalmanQx = 0.125;
            a.kalmanQy = 0.0625;
            a.kalmanQz = 0.03125;
            a.kalmanRx = 0.015625;
            a.kalmanRy = 0.0078125;
            a.kalmanRz = 0.12345679;
            a.sysntag = true;
            button = view.ui->pushButton_arithmetic;
            message = QStringLiteral("定位算法导入成功!!!!");
        } else if (group == QLatin1String("engine")) {
            w.engineIP->setText(QStringLiteral("127.0.0.2"));
            w.enginePort->setText(QStringLiteral("9100"));
            w.engineAuto->setChecked(true);
            expected.third_connect.IP = QStringLiteral("127.0.0.2");
            expected.third_connect.port = 9100;
            expected.third_connect.is_auto_connect = true;
            button = view.ui->pushButton_thirdTcp;
            message = QStringLiteral("第三方参数导入成功!!!!");
            effect = [&] {
                QCOMPARE(connectSet.count(), 1);
                QCOMPARE(connectSet.first(),
                         (QList<QVariant>{QStringLiteral("127.0.0.2"), 9100, true}));
            };
        }
        QVERIFY(button);
        // The fields stay pending until the button.
        QCOMPARE(snapshot(view.m_twr_para.base_para), initial);
        button->click();
        waitForPlans();
        QCOMPARE(messageTexts(), QStringList{message});
        const QStringList after = snapshot(view.m_twr_para.base_para);
        QCOMPARE(after, snapshot(expected));
        QVERIFY(after != initial);
        if (effect)
            effect();
        closeMessages();
    }

    // --- The page filled from the settings ------------------------------------------------------

    static void fillShowsStoredSettings() {
        QTemporaryDir pictures;
        View view;
        s_twr_para_t& b = view.m_twr_para.base_para;
        b.coord = {1.25, -2.5, 40, 25, false};
        b.origin.origin_Show = false;
        b.grid = {3.5, 4.5, false};
        b.map = {pictures.path() + QStringLiteral("/far/floor.png"), -5, 6, 7.5, 8.25, true, true};
        b.show = {false, true, false, true};
        b.track = {1500, false}; // above the field's range
        b.arithmetic.paraA = 0.9876;
        b.arithmetic.paraB = -250.5;
        b.arithmetic.distKalman = false;
        b.arithmetic.dimen = 1;
        b.arithmetic.method = 3;
        b.arithmetic.smoothSigma = 42;
        b.arithmetic.kalmanAlpha = 0.12345678;
        b.arithmetic.kalmanRz = -999.5;
        b.arithmetic.sysntag = true;
        b.third_connect = {QStringLiteral("10.1.2.3"), 4321, false, false};
        view.showView();
        const TwrConsoleWidgets w = twrConsoleWidgets(view.ui);
        QCOMPARE(w.coordX->value(), 1.25);
        QCOMPARE(w.coordY->value(), -2.5);
        QCOMPARE(w.coordW->value(), 40.0);
        QCOMPARE(w.coordH->value(), 25.0);
        QVERIFY(!w.coordShow->isChecked());
        QVERIFY(!w.originShow->isChecked());
        QCOMPARE(w.gridW->value(), 4.5);
        QCOMPARE(w.gridH->value(), 3.5);
        QVERIFY(!w.gridShow->isChecked());
        QCOMPARE(w.mapLabel->text(), QStringLiteral("floor.png"));
        QCOMPARE(w.mapXOffset->value(), -5);
        QCOMPARE(w.mapYOffset->value(), 6);
        QCOMPARE(w.mapXScale->value(), 7.5);
        QCOMPARE(w.mapYScale->value(), 8.25);
        QVERIFY(w.mapXTurn->isChecked());
        QVERIFY(w.mapYTurn->isChecked());
        QVERIFY(!w.showAncIco->isChecked());
        QVERIFY(w.showAncName->isChecked());
        QVERIFY(!w.showTagName->isChecked());
        QVERIFY(w.showAncDist->isChecked());
        QCOMPARE(w.trackNum->value(), 1000);
        QVERIFY(!w.trackShow->isChecked());
        QCOMPARE(w.paraA->value(), 0.9876);
        QCOMPARE(w.paraB->value(), -250.5);
        QCOMPARE(w.dimen->currentIndex(), 1);
        QCOMPARE(w.method->currentIndex(), 3);
        QCOMPARE(w.smoothSigma->value(), 42);
        QCOMPARE(w.kalman[0]->value(), 0.12345678);
        QCOMPARE(w.kalman[7]->value(), -999.5);
        QVERIFY(w.sysntag->isChecked());
        QCOMPARE(w.engineIP->text(), QStringLiteral("10.1.2.3"));
        QCOMPARE(w.enginePort->text(), QStringLiteral("4321"));
        QVERIFY(!w.engineAuto->isChecked());
        QCOMPARE(w.engineState->styleSheet(), QStringLiteral("border-image: url(:/pic/disconnect.png);"));
        // A track count above the field's range is stored as the field's top at the next apply.
        closeMessages();
        view.ui->pushButton_track->click();
        QCOMPARE(view.m_twr_para.base_para.track.track_num, 1000);
        closeMessages();
    }

    // --- The method decides which algorithm fields are usable ---------------------------------

    static void methodFields_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("rangeFilter");
        QTest::addColumn<bool>("smoothing");
        QTest::addColumn<bool>("kalman");
        QTest::newRow("0 trilateration, average") << 0 << true << false << false;
        QTest::newRow("1 trilateration, smoothing") << 1 << false << false << false;
        QTest::newRow("2 least squares, smoothing") << 2 << false << true << false;
        QTest::newRow("3 Newton, Kalman") << 3 << false << false << true;
    }

    static void methodFields(int method, bool rangeFilter, bool smoothing, bool kalman) {
        View view;
        view.m_twr_para.base_para.arithmetic.distKalman = true;
        view.m_twr_para.base_para.arithmetic.method = uint8_t(method);
        view.showView();
        const TwrConsoleWidgets w = twrConsoleWidgets(view.ui);
        auto check = [&](bool filter, bool smooth, bool k) {
            QCOMPARE(w.distKalman->isEnabled(), filter);
            QCOMPARE(w.smoothSigma->isEnabled(), smooth);
            for (QDoubleSpinBox* field : w.kalman)
                QCOMPARE(field->isEnabled(), k);
        };
        // At the opening: method 0 leaves all ten fields as the form has them, enabled.
        if (method == 0)
            check(true, true, true);
        else
            check(rangeFilter, smoothing, kalman);
        // The range filter is unticked by any method but 0; the stored flag changes only at the apply.
        QCOMPARE(w.distKalman->isChecked(), method == 0);
        QVERIFY(view.m_twr_para.base_para.arithmetic.distKalman);
        // Choosing the method by hand, away and back.
        w.method->setCurrentIndex((method + 1) % 4);
        w.method->setCurrentIndex(method);
        check(rangeFilter, smoothing, kalman);
        // Any other index changes nothing.
        w.method->setCurrentIndex(-1);
        check(rangeFilter, smoothing, kalman);
        w.method->setCurrentIndex(method);
        closeMessages();
        view.ui->pushButton_arithmetic->click();
        QCOMPARE(int(view.m_twr_para.base_para.arithmetic.method), method);
        QCOMPARE(view.m_twr_para.base_para.arithmetic.distKalman, false);
        closeMessages();
    }

    // --- The floor plan: kept by its full path, never the placeholder, failures said -----------

    static void floorPlan_data() {
        QTest::addColumn<QString>("stored");     // map.path before opening ("@cwd": a picture in the working directory)
        QTest::addColumn<QString>("choose"); // "": no choice; "cancel"; "@far": a picture elsewhere; "@bad":
                                             // not a picture; "@fifo": a FIFO; "@huge": 30000 x 30000 pixels;
                                             // "@long": a file longer than its pixels allow; "@scans": a JPEG
                                             // of 65 scans
        QTest::addColumn<QString>("label");      // label_map after the choice
        QTest::addColumn<QString>("path");       // map.path after the apply
        QTest::addColumn<bool>("loaded");        // a picture is drawn
        QTest::addColumn<bool>("warned");        // the apply warns instead of confirming
        QTest::newRow("nothing chosen, nothing stored") << "" << "" << "未加载地图" << "" << false << false;
        QTest::newRow("placeholder stored by an older run") << "未加载地图" << "" << "未加载地图" << "" << false << false;
        QTest::newRow("bare name in the working directory") << "@cwd" << "" << "cwdplan.png" << "cwdplan.png" << true
                                                            << false;
        QTest::newRow("chosen outside the working directory") << "" << "@far" << "far.png" << "@far" << true << false;
        QTest::newRow("dialog cancelled") << "@cwd" << "cancel" << "" << "" << false << false;
        QTest::newRow("chosen file is no picture") << "@cwd" << "@bad" << "cwdplan.png" << "cwdplan.png" << true
                                                   << false;
        QTest::newRow("stored picture gone") << "@gone" << "" << "gone.png" << "@gone" << false << true;
        // A FIFO held the window for ever, when chosen and when stored.
        QTest::newRow("chosen file is a FIFO") << "@cwd" << "@fifo" << "cwdplan.png" << "cwdplan.png" << true << false;
        QTest::newRow("stored picture is a FIFO") << "@fifo" << "" << "fifo.png" << "@fifo" << false << true;
        // A PNG file of a few MB: the view appeared after a minute at gigabytes, the page froze.
        QTest::newRow("chosen picture too large") << "@cwd"
                                                  << "@huge"
                                                  << "cwdplan.png"
                                                  << "cwdplan.png" << true << false;
        QTest::newRow("stored picture too large") << "@huge"
                                                  << ""
                                                  << "huge.png"
                                                  << "@huge" << false << true;
        // Within the bounds, past the reading's budgets (lowered here): said as such.
        QTest::newRow("chosen picture too slow to read") << "@cwd" << "@slow" << "cwdplan.png" << "cwdplan.png"
                                                         << true << false;
        QTest::newRow("chosen picture needing too much memory")
            << "@cwd" << "@greedy" << "cwdplan.png" << "cwdplan.png" << true << false;
        // Within the pixel bounds, past another: said by the bound it passes, not as too large.
        QTest::newRow("chosen file too long for its picture") << "@cwd"
                                                              << "@long"
                                                              << "cwdplan.png"
                                                              << "cwdplan.png" << true << false;
        QTest::newRow("chosen JPEG of too many scans") << "@cwd"
                                                       << "@scans"
                                                       << "cwdplan.png"
                                                       << "cwdplan.png" << true << false;
        QTest::newRow("stored file too long for its picture") << "@long"
                                                              << ""
                                                              << "long.png"
                                                              << "@long" << false << true;
    }

    static void floorPlan(QString stored, const QString& choose, const QString& label, QString path, bool loaded,
                          bool warned) {
        QTemporaryDir elsewhere;
        const QString far = writePicture(elsewhere.path() + QStringLiteral("/far.png"));
        const QString bad = elsewhere.path() + QStringLiteral("/bad.png");
        const QString gone = elsewhere.path() + QStringLiteral("/gone.png");
        const QString fifo = elsewhere.path() + QStringLiteral("/fifo.png");
        const QString huge = elsewhere.path() + QStringLiteral("/huge.png");
        if (stored == QLatin1String("@huge") || choose == QLatin1String("@huge"))
            QVERIFY(testsupport::writeBlankPicture(huge, 30000, 30000));
        // What the choice's reading may take, lowered so that small files pass it, for that
        // reading alone: the stored plan, read before and after it, is read as ever (its reader
        // on a busy machine took more than the lowered time itself); the usual budgets again at
        // the end.
        struct Budgets {
            regularfile::ReadBudgets usual = regularfile::readBudgets();
            ~Budgets() { regularfile::setReadBudgets(usual); }
        } budgets;
        regularfile::ReadBudgets lowered = budgets.usual;
        if (choose == QLatin1String("@slow"))
            lowered.cpuSeconds = 1;
        if (choose == QLatin1String("@greedy"))
            lowered.memoryBytes = qint64(192) << 20;
        const QString slow = elsewhere.path() + QStringLiteral("/slow.jpg");
        const QString greedy = elsewhere.path() + QStringLiteral("/greedy.png");
        // A "%2" in its name, which the message's numbers must leave as it is.
        const QString scans = elsewhere.path() + QStringLiteral("/scans%2.jpg");
        for (const auto& [name, content] :
             {std::make_pair(slow, picturefiles::jpegWithComments(256 * 1024)),
              std::make_pair(greedy, picturefiles::pngWithTexts(30, 7900000)),
              std::make_pair(scans, picturefiles::jpegFile({QSize(64, 64), {0x11}, true, true, 64}))}) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        }
        // 16 x 16 pixels in a sparse file of 17 MiB.
        const QString tooLong = elsewhere.path() + QStringLiteral("/long.png");
        if (stored == QLatin1String("@long") || choose == QLatin1String("@long"))
            QVERIFY(picturefiles::writePngWithRoom(
                tooLong, picturefiles::encoded(picturefiles::pattern(16, 16), "PNG"),
                regularfile::MaxPictureMetadata + (1 << 20)));
        QString why;
        QVERIFY2(testsupport::makeSpecialFile(testsupport::SpecialFile::Fifo, fifo, &why), qPrintable(why));
        QFile notPicture(bad);
        QVERIFY(notPicture.open(QIODevice::WriteOnly));
        notPicture.write("not a picture");
        notPicture.close();
        QVERIFY(!writePicture(QStringLiteral("cwdplan.png")).isEmpty());
        auto resolve = [&](QString s) {
            return s.replace(QStringLiteral("@cwd"), QStringLiteral("cwdplan.png"))
                .replace(QStringLiteral("@far"), far)
                .replace(QStringLiteral("@bad"), bad)
                .replace(QStringLiteral("@gone"), gone)
                .replace(QStringLiteral("@fifo"), fifo)
                .replace(QStringLiteral("@huge"), huge)
                .replace(QStringLiteral("@slow"), slow)
                .replace(QStringLiteral("@greedy"), greedy)
                .replace(QStringLiteral("@long"), tooLong)
                .replace(QStringLiteral("@scans"), scans);
        };
        View view;
        view.m_twr_para.base_para.map.path = resolve(stored);
        view.showView();
        waitForPlans();
        closeMessages();
        regularfile::setReadBudgets(lowered);
        if (choose == QLatin1String("cancel"))
            answerFileDialog(QString(), [&] { view.ui->toolButton_map->click(); });
        else if (!choose.isEmpty())
            answerFileDialog(resolve(choose), [&] { view.ui->toolButton_map->click(); });
        waitForPlans();
        regularfile::setReadBudgets(budgets.usual);
        QCOMPARE(view.ui->label_map->text(), label);
        const bool badChoice = choose == QLatin1String("@bad") || choose == QLatin1String("@fifo") ||
                               choose == QLatin1String("@huge") || choose == QLatin1String("@slow") ||
                               choose == QLatin1String("@greedy") || choose == QLatin1String("@long") ||
                               choose == QLatin1String("@scans");
        QCOMPARE(messageTexts().size(), badChoice ? 1 : 0);
        // A picture too large says so, with the bounds; one past another bound or a budget says
        // which, chosen or stored.
        const QString bounds = QStringLiteral("每边最多16384像素, 总共最多8192 × 8192像素");
        auto reason = [&](const QString& file) {
            return file == QLatin1String("@huge") ? bounds
                   : file == QLatin1String("@slow") ? QStringLiteral(" 地图\"%1\"读取耗时过长").arg(slow)
                   : file == QLatin1String("@greedy")
                       ? QStringLiteral(" 地图\"%1\"读取所需内存过多").arg(greedy)
                   : file == QLatin1String("@long")
                       ? QStringLiteral(" 地图\"%1\"的文件长度超出其尺寸的图片所需").arg(tooLong)
                   : file == QLatin1String("@scans") ? QStringLiteral(" 地图\"%1\"的扫描超过64次").arg(scans)
                                                     : QString();
        };
        const QString said = reason(choose);
        if (!said.isEmpty())
            QVERIFY2(messageTexts().first().contains(said), qPrintable(messageTexts().first()));
        closeMessages();
        view.ui->pushButton_map->click();
        waitForPlans();
        QCOMPARE(view.m_twr_para.base_para.map.path, resolve(path));
        QCOMPARE(!view.m_floorplan_pixmap.isNull(), loaded);
        QCOMPARE(!view.ui->graphicsView->m_floorplan_pixmap.isNull(), loaded);
        const QStringList shown = messageTexts();
        QCOMPARE(shown.size(), 1);
        if (warned)
            QVERIFY2(shown.first().contains(QFileInfo(resolve(stored)).fileName()) &&
                         shown.first().contains(bounds) == (stored == QLatin1String("@huge")) &&
                         shown.first().contains(reason(stored)),
                     qPrintable(shown.first()));
        else
            QCOMPARE(shown.first(), QStringLiteral("地图参数导入成功!!!!"));
        closeMessages();
    }

    // --- The floor plan read on a thread of its own --------------------------------------------

    // Opened with a stored plan whose reading is held: the plan is read once the view opens, not
    // when it is built; the window shows and answers meanwhile, its map without a plan; when the
    // reading ends the plan is on the map, which is repainted with it, and nothing is said.
    // Applied again, the plan stays on the map while it is read anew.
    static void storedPlanReadOnceOpened() {
        const QString plan = writePicture(QDir::current().absoluteFilePath(QStringLiteral("stored.png")), 120, 80);
        writeStoredPlan(plan);
        testsupport::HeldPictures held;
        held.hold(plan);
        View view;
        QCOMPARE(view.m_twr_para.base_para.map.path, plan);
        QCoreApplication::processEvents();
        QVERIFY(!held.began(plan));
        view.showView();
        UWB_TRY_VERIFY(held.began(plan));
        QVERIFY(testsupport::waitExposed(&view));
        bool answered = false;
        QTimer::singleShot(0, [&answered] { answered = true; });
        UWB_TRY_VERIFY(answered);
        GraphicsView* map = view.ui->graphicsView;
        QVERIFY(view.m_floorplan_pixmap.isNull());
        QVERIFY(map->m_floorplan_pixmap.isNull());
        PaintWatch painted(map);
        held.release(plan);
        waitForPlans();
        QCOMPARE(view.m_floorplan_pixmap.size(), QSize(120, 80));
        QCOMPARE(map->m_floorplan_pixmap.size(), QSize(120, 80));
        UWB_TRY_VERIFY(painted.withPlan);
        QCOMPARE(held.onGuiThread(), QStringList());
        QCOMPARE(messageTexts(), QStringList());

        // Applied again at another place, the same file stays on the map, moved, while it is read
        // anew.
        held.hold(plan);
        twrConsoleWidgets(view.ui).mapXOffset->setValue(5);
        view.ui->pushButton_map->click();
        UWB_TRY_COMPARE(held.started().count(plan), 2);
        QCOMPARE(map->m_floorplan_pixmap.size(), QSize(120, 80));
        QCOMPARE(map->m_floorplanTransform.map(QPointF(5, 0)), QPointF(0, 0));
        QCOMPARE(messageTexts(), QStringList());
        held.release(plan);
        waitForPlans();
        QCOMPARE(map->m_floorplan_pixmap.size(), QSize(120, 80));
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("地图参数导入成功!!!!")});
    }

    static void newerPlanReplacesHeldOne_data() {
        QTest::addColumn<QString>("first"); // how the plan whose reading is held came
        QTest::newRow("stored, read at opening") << "stored";
        QTest::newRow("applied on the page") << "applied";
        QTest::newRow("chosen on the page") << "chosen";
        QTest::newRow("chosen on the page, its apply waiting") << "waiting";
    }
    // While the first plan's reading is held, a second is chosen and applied on the console page:
    // the choice alone applies nothing (an apply that waited for the first went with it); the
    // second is on the map and the label with its prompt once applied, and the first's reading,
    // released afterwards, was told to stop and changes nothing, says nothing.
    static void newerPlanReplacesHeldOne() {
        QFETCH(QString, first);
        const QString held1 = writePicture(QDir::current().absoluteFilePath(QStringLiteral("first.png")), 120, 80);
        const QString second = writePicture(QDir::current().absoluteFilePath(QStringLiteral("second.png")), 60, 40);
        testsupport::HeldPictures held;
        held.hold(held1);
        if (first == QLatin1String("stored"))
            writeStoredPlan(held1);
        View view;
        if (first == QLatin1String("applied"))
            view.m_twr_para.base_para.map.path = held1;
        view.showView();
        closeMessages();
        if (first == QLatin1String("applied"))
            view.ui->pushButton_map->click();
        else if (first == QLatin1String("chosen") || first == QLatin1String("waiting"))
            answerFileDialog(held1, [&] { view.ui->toolButton_map->click(); });
        UWB_TRY_VERIFY(held.began(held1));
        if (first == QLatin1String("waiting"))
            view.ui->pushButton_map->click();

        answerFileDialog(second, [&] { view.ui->toolButton_map->click(); });
        // Its reading ends with the label, or with a warning.
        QTRY_VERIFY_WITH_TIMEOUT(view.ui->label_map->text() == QLatin1String("second.png") ||
                                     !messageTexts().isEmpty(),
                                 testsupport::pictureReadWaitMs());
        QCOMPARE(messageTexts(), QStringList());
        QCOMPARE(view.ui->label_map->text(), QStringLiteral("second.png"));
        QVERIFY(view.ui->graphicsView->m_floorplan_pixmap.isNull());
        view.ui->pushButton_map->click();
        waitForPlans();
        const QStringList prompt{QStringLiteral("地图参数导入成功!!!!")};
        auto secondShown = [&] {
            QCOMPARE(view.m_twr_para.base_para.map.path, second);
            QCOMPARE(view.ui->label_map->text(), QStringLiteral("second.png"));
            QCOMPARE(view.ui->graphicsView->m_floorplan_pixmap.size(), QSize(60, 40));
            QCOMPARE(messageTexts(), prompt);
        };
        secondShown();
        if (QTest::currentTestFailed())
            return;

        held.release(held1);
        QVERIFY(PictureLoader::waitForReads(testsupport::pictureReadWaitMs()));
        QCoreApplication::processEvents();
        QVERIFY(held.cancelled(held1));
        secondShown();
    }

    // The view goes (as at the program's end, saving its settings) while its plan's reading is
    // held: that does not wait for the reading, which ends later without a view to hand it to.
    static void endsWhileAPlanIsRead() {
        const QString plan = writePicture(QDir::current().absoluteFilePath(QStringLiteral("stored.png")));
        writeStoredPlan(plan);
        testsupport::HeldPictures held;
        held.hold(plan);
        {
            View view;
            view.showView();
            UWB_TRY_VERIFY(held.began(plan));
        }
        QVERIFY(!PictureLoader::waitForReads(0)); // still held
        // The settings are saved: the anchor file, missing before, is written beside the base file.
        bool saved = false;
        for (TwrLayout layout : {TwrLayout::Product, TwrLayout::Module})
            saved = saved || QFile::exists(twrLayoutInfo(layout).anchorPath);
        QVERIFY(saved);
        held.release(plan);
        QVERIFY(PictureLoader::waitForReads(testsupport::pictureReadWaitMs()));
        QCoreApplication::processEvents();
        QVERIFY(held.cancelled(plan));
    }

    static void applyWhileChosenPlanIsRead_data() {
        QTest::addColumn<bool>("stored");   // a plan is stored and shown before the choice
        QTest::addColumn<bool>("readable"); // the chosen file holds a picture
        QTest::newRow("a picture chosen, none stored") << false << true;
        QTest::newRow("a picture chosen over a stored one") << true << true;
        QTest::newRow("no picture chosen over a stored one") << true << false;
        QTest::newRow("no picture chosen, none stored") << false << false;
    }
    // "Apply" pressed while the chosen file is still being read: nothing is said, nor changed,
    // until the reading ends. A picture is then applied as the group stood when the button was
    // pressed, on the label, the map and in the settings file the view writes at its end, with the
    // prompt; a file that holds none is named in a warning, with no prompt, and the plan before
    // stays on the label, the map and in the file.
    static void applyWhileChosenPlanIsRead(bool stored, bool readable, TwrLayout layout) {
        const QString before = writePicture(QDir::current().absoluteFilePath(QStringLiteral("before.png")), 120, 80);
        const QString chosen = writeChosenFile(readable);
        QVERIFY(!chosen.isEmpty());
        if (stored)
            writeStoredPlan(before);
        const QString oldPath = stored ? before : QString();
        const QSize oldSize = stored ? QSize(120, 80) : QSize(0, 0); // a null pixmap: no plan
        const QString oldLabel = stored ? QStringLiteral("before.png") : QStringLiteral("未加载地图");
        testsupport::HeldPictures held;
        held.hold(chosen);
        {
            View view;
            view.showView();
            waitForPlans();
            closeMessages();
            GraphicsView* map = view.ui->graphicsView;
            QCOMPARE(map->m_floorplan_pixmap.size(), oldSize);
            answerFileDialog(chosen, [&] { view.ui->toolButton_map->click(); });
            UWB_TRY_VERIFY(held.began(chosen));
            twrConsoleWidgets(view.ui).mapXOffset->setValue(7);
            view.ui->pushButton_map->click();
            twrConsoleWidgets(view.ui).mapXOffset->setValue(9); // after the press: not applied
            bool answered = false;
            QTimer::singleShot(0, [&answered] { answered = true; });
            UWB_TRY_VERIFY(answered);
            QCOMPARE(messageTexts(), QStringList());
            QCOMPARE(view.m_twr_para.base_para.map.path, oldPath);
            QCOMPARE(view.ui->label_map->text(), oldLabel);
            QCOMPARE(map->m_floorplan_pixmap.size(), oldSize);

            held.release(chosen);
            waitForPlans();
            const QStringList shown = messageTexts();
            QCOMPARE(shown.size(), 1);
            if (readable) {
                QCOMPARE(shown.first(), QStringLiteral("地图参数导入成功!!!!"));
                QCOMPARE(held.started().count(chosen), 1); // the apply shows what the choice read
                QCOMPARE(view.m_twr_para.base_para.map.path, chosen);
                QCOMPARE(view.m_twr_para.base_para.map.X_offset, 7);
                QCOMPARE(view.ui->label_map->text(), QStringLiteral("chosen.png"));
                QCOMPARE(map->m_floorplan_pixmap.size(), QSize(60, 40));
                QCOMPARE(map->m_floorplanTransform.map(QPointF(7, 0)), QPointF(0, 0));
            } else {
                QVERIFY2(shown.first().contains(QStringLiteral("无法加载地图")) && shown.first().contains(chosen),
                         qPrintable(shown.first()));
                QCOMPARE(view.m_twr_para.base_para.map.path, oldPath);
                QCOMPARE(view.m_twr_para.base_para.map.X_offset, 0);
                QCOMPARE(view.ui->label_map->text(), oldLabel);
                QCOMPARE(map->m_floorplan_pixmap.size(), oldSize);
            }
            closeMessages();
        }
        QCOMPARE(storedPlanPath(layout), readable ? chosen : oldPath);
    }

    static void choiceGoesBeforeStoredPlan_data() {
        QTest::addColumn<bool>("picture"); // the chosen file holds a picture
        QTest::addColumn<QString>("then"); // "apply": applied once read; "apply while read"; "cancel": the
                                           // dialog cancelled while the choice is read; "": nothing
        QTest::newRow("a picture chosen, applied once it is read") << true << "apply";
        QTest::newRow("a picture chosen, applied while it is read") << true << "apply while read";
        QTest::newRow("no picture chosen") << false << "";
        QTest::newRow("the dialog cancelled while the choice is read") << true << "cancel";
    }
    // The stored plan's reader runs and would run to its budget (a reader that never ends by
    // itself, its budget on the clock past any wait here), when the user chooses a plan on the
    // console page: the choice is read and said, and an apply pressed then or while it is read shows
    // the chosen plan, without waiting for the stored one. Where no apply took the choice, the
    // stored plan's reading starts again: the plan before comes on the map.
    static void choiceGoesBeforeStoredPlan(bool picture, const QString& then) {
        const QString stored = writePicture(QDir::current().absoluteFilePath(QStringLiteral("stored.png")), 120, 80);
        const QString chosen = writeChosenFile(picture);
        QVERIFY(!chosen.isEmpty());
        writeStoredPlan(stored);
        QFile script(QStringLiteral("testreader.script"));
        QVERIFY(script.open(QIODevice::WriteOnly) && script.write("tell stored-reader\nsleep\n") > 0);
        script.close();
        // Where the tests run as root, the reader runs as the unprivileged user: it writes what it
        // tells beside the plan, in this folder, which is open to it.
        const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                         QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(QDir::currentPath(), all));
        // The stored plan's first reading runs the test reader, within a budget on the clock of
        // days; every reading after it the program's own reader within the usual budgets.
        struct Usual {
            const regularfile::ReadBudgets budgets = regularfile::readBudgets();
            ~Usual() {
                picturereader::useReaderForTests(QString());
                regularfile::setReadBudgets(budgets);
            }
        } usual;
        regularfile::ReadBudgets days = usual.budgets;
        days.wallSeconds = 1000000;
        regularfile::setReadBudgets(days);
        picturereader::useReaderForTests(QStringLiteral(UWB_TEST_READER));
        const bool whileRead = then == QLatin1String("apply while read") || then == QLatin1String("cancel");
        testsupport::HeldPictures held;
        if (whileRead)
            held.hold(chosen);
        View view;
        view.showView();
        UWB_TRY_VERIFY(QFile::exists(QStringLiteral("stored-reader")));
        const int storedReader = testsupport::fileContent(QStringLiteral("stored-reader")).toInt();
        picturereader::useReaderForTests(QString());
        regularfile::setReadBudgets(usual.budgets);
        GraphicsView* map = view.ui->graphicsView;

        answerFileDialog(chosen, [&] { view.ui->toolButton_map->click(); });
        // The stored plan's reader goes as the choice comes. Checked at once: a choice that waited
        // for it would wait for its budget of days.
        QVERIFY(testsupport::killedOrGone(storedReader));
        if (whileRead)
            UWB_TRY_VERIFY(held.began(chosen));
        if (then == QLatin1String("apply while read"))
            view.ui->pushButton_map->click();
        if (then == QLatin1String("cancel"))
            answerFileDialog(QString(), [&] { view.ui->toolButton_map->click(); });
        held.release(chosen);
        // The choice's reading ends, and the stored plan's again where nothing replaced it: what
        // shows then is all there is to see.
        waitForPlans();
        const QStringList prompt{QStringLiteral("地图参数导入成功!!!!")};
        if (then == QLatin1String("apply while read")) {
            QCOMPARE(map->m_floorplan_pixmap.size(), QSize(60, 40));
            QCOMPARE(messageTexts(), prompt);
        } else if (picture) {
            QCOMPARE(view.ui->label_map->text(),
                     then == QLatin1String("apply") ? QStringLiteral("chosen.png") : QString());
            QCOMPARE(map->m_floorplan_pixmap.size(), QSize(120, 80));
            QCOMPARE(messageTexts(), QStringList());
        } else {
            QCOMPARE(messageTexts().size(), 1);
            QVERIFY2(messageTexts().first().contains(QStringLiteral("无法加载地图")), qPrintable(messageTexts().first()));
            QCOMPARE(map->m_floorplan_pixmap.size(), QSize(120, 80));
            QCOMPARE(view.ui->label_map->text(), QStringLiteral("stored.png"));
        }
        if (then == QLatin1String("apply")) {
            view.ui->pushButton_map->click();
            QCOMPARE(map->m_floorplan_pixmap.size(), QSize(60, 40));
            QCOMPARE(messageTexts(), prompt);
        }
        // The chosen plan's picture was read once; the stored plan's anew only where nothing
        // replaced it.
        QCOMPARE(held.started().count(chosen), 1);
        QCOMPARE(held.started().count(stored), then == QLatin1String("apply while read") ? 1 : 2);
        QCOMPARE(view.m_twr_para.base_para.map.path, then.startsWith(QLatin1String("apply")) ? chosen : stored);
        closeMessages();
    }

    static void choiceAfterStoredPlanRead_data() {
        QTest::addColumn<bool>("picture"); // the chosen file holds a picture
        QTest::newRow("a picture chosen") << true;
        QTest::newRow("no picture chosen") << false;
    }
    // The stored plan is on the map, its reading over, when the user chooses a plan and does not
    // apply it: the choice is read and said, and the map keeps the plan as it was read. It was
    // read again after the choice, taking the reader's turn and showing whatever the file held
    // by then.
    static void choiceAfterStoredPlanRead(bool picture) {
        const QString stored =
            writePicture(QDir::current().absoluteFilePath(QStringLiteral("stored.png")), 120, 80);
        const QString chosen = writeChosenFile(picture);
        QVERIFY(!chosen.isEmpty());
        writeStoredPlan(stored);
        testsupport::HeldPictures held; // holds nothing: notes the readings
        View view;
        view.showView();
        waitForPlans();
        GraphicsView* map = view.ui->graphicsView;
        QCOMPARE(map->m_floorplan_pixmap.size(), QSize(120, 80));
        QVERIFY(!writePicture(stored, 30, 20).isEmpty());
        answerFileDialog(chosen, [&] { view.ui->toolButton_map->click(); });
        waitForPlans();
        QCOMPARE(view.ui->label_map->text(),
                 picture ? QStringLiteral("chosen.png") : QStringLiteral("stored.png"));
        QCOMPARE(messageTexts().size(), picture ? 0 : 1);
        QCOMPARE(held.started().count(stored), 1);
        QCOMPARE(map->m_floorplan_pixmap.size(), QSize(120, 80));
        closeMessages();
    }

    static void planShownAsRead_data() {
        QTest::addColumn<QString>("how");  // "stored": read as the view opens; "chosen": chosen, then applied
        QTest::addColumn<bool>("palette"); // read as a palette picture, else as RGB32
        QTest::newRow("stored, a palette picture") << "stored" << true;
        QTest::newRow("stored, an RGB32 picture") << "stored" << false;
        QTest::newRow("chosen and applied, a palette picture") << "chosen" << true;
        QTest::newRow("chosen and applied, an RGB32 picture") << "chosen" << false;
    }
    // A plan reaches the map with no conversion on the GUI thread: a picture read as a palette one
    // has its pixels freed on the reading's thread, before it is handed back; one read as RGB32 is
    // on the map with the very pixels the reading made. A chosen plan is read once: its apply
    // shows what the choice's reading made. When no plan is applied, the one shown gives way and
    // its pixels are freed off the GUI thread.
    static void planShownAsRead(const QString& how, bool palette) {
        const QString plan =
            writePicture(QDir::current().absoluteFilePath(QStringLiteral("plan.png")), 60, 40);
        QImage like(60, 40, palette ? QImage::Format_Indexed8 : QImage::Format_RGB32);
        if (palette) {
            like.setColorTable({qRgb(0, 128, 128), qRgb(250, 240, 10)});
            like.fill(0);
            like.setPixel(59, 39, 1);
        } else {
            like.fill(QColor(0, 128, 128));
            like.setPixel(59, 39, qRgb(250, 240, 10));
        }
        testsupport::TracedPixels pixels(like);
        testsupport::HeldPictures held;
        held.handBack(plan, pixels.take());
        if (how == QLatin1String("stored"))
            writeStoredPlan(plan);
        View view;
        view.showView();
        if (how == QLatin1String("chosen")) {
            answerFileDialog(plan, [&] { view.ui->toolButton_map->click(); });
            UWB_TRY_COMPARE(view.ui->label_map->text(), QStringLiteral("plan.png"));
            closeMessages();
            view.ui->pushButton_map->click();
        }
        GraphicsView* map = view.ui->graphicsView;
        UWB_TRY_VERIFY(!map->m_floorplan_pixmap.isNull());
        waitForPlans();
        QCOMPARE(held.started().count(plan), 1);
        {
            const QImage shown = map->m_floorplan_pixmap.toImage();
            QCOMPARE(shown.size(), QSize(60, 40));
            QCOMPARE(shown.pixel(0, 0), qRgb(0, 128, 128));
            QCOMPARE(shown.pixel(59, 39), qRgb(250, 240, 10));
            if (palette)
                QVERIFY(pixels.freedOffGuiThread());
            else
                QCOMPARE(static_cast<const void*>(shown.constBits()),
                         static_cast<const void*>(pixels.bits()));
        }
        answerFileDialog(QString(), [&] { view.ui->toolButton_map->click(); });
        view.ui->pushButton_map->click();
        QVERIFY(map->m_floorplan_pixmap.isNull());
        UWB_TRY_VERIFY(pixels.isFreed());
        QVERIFY(pixels.freedOffGuiThread());
        closeMessages();
    }

    // --- The engine port: 1 to 65535 or the stored one stays ----------------------------------

    static void enginePort_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a port") << "9000" << 9000 << true;
        QTest::newRow("largest port") << "65535" << 65535 << true;
        QTest::newRow("zero") << "0" << 8888 << false;
        QTest::newRow("past 16 bits") << "70000" << 8888 << false;
        QTest::newRow("letters") << "engine" << 8888 << false;
        QTest::newRow("empty") << "" << 8888 << false;
        QTest::newRow("negative") << "-1" << 8888 << false;
    }

    // A refused port refuses the whole group: the stored address and switch stay, and the link
    // is not asked for anything.
    static void enginePort(const QString& typed, int port, bool taken) {
        View view;
        view.m_twr_para.base_para.third_connect = {QStringLiteral("127.0.0.1"), 8888, false, false};
        view.showView();
        QSignalSpy connectSet(&view, &View::ready_to_TcpClient_Connect_Set);
        view.ui->lineEdit_thirdIP->setText(QStringLiteral("127.0.0.9"));
        view.ui->lineEdit_thirdPort->setText(typed);
        view.ui->checkBox_9->setChecked(true);
        closeMessages();
        view.ui->pushButton_thirdTcp->click();
        const third_connect_t& link = view.m_twr_para.base_para.third_connect;
        QCOMPARE(link.port, port);
        QCOMPARE(link.IP, taken ? QStringLiteral("127.0.0.9") : QStringLiteral("127.0.0.1"));
        QCOMPARE(link.is_auto_connect, taken);
        QCOMPARE(view.ui->lineEdit_thirdPort->text(), taken ? typed : QStringLiteral("8888"));
        const QStringList shown = messageTexts();
        QCOMPARE(shown.size(), 1);
        if (taken)
            QCOMPARE(shown.first(), QStringLiteral("第三方参数导入成功!!!!"));
        else
            QVERIFY2(shown.first().contains(QStringLiteral("65535")), qPrintable(shown.first()));
        QCOMPARE(connectSet.count(), taken ? 1 : 0);
        if (taken)
            QCOMPARE(connectSet.first(), (QList<QVariant>{QStringLiteral("127.0.0.9"), port, true}));
        closeMessages();
    }

    // --- The engine link end to end ---------------------------------------------------------------

    // With auto-connect stored, the link comes up as the view opens; every report arrives as one
    // exact document, in order; the engine goes away, reports meanwhile are dropped, and the
    // link comes back by itself once the engine listens again; with auto-connect switched off
    // the apply closes the link and nothing asks for it again.
    static void engineLink() {
        Engine engine;
        QVERIFY(engine.listen());
        const quint16 port = engine.port();
        View view;
        third_connect_t& link = view.m_twr_para.base_para.third_connect;
        link = {QStringLiteral("127.0.0.1"), port, true, false};
        // The start request at set-up is another signal: the timer's ask is not needed.
        QSignalSpy timerAsked(&view, &View::ready_to_TcpClient_Connect_Set);
        view.showView();
        QVERIFY(waitFor([&] { return link.state; }));
        QVERIFY2(timerAsked.isEmpty(), "the link waited for the reconnect timer");
        QCOMPARE(engine.connections(), 1);
        QCOMPARE(view.ui->label_32->styleSheet(), QStringLiteral("border-image: url(:/pic/connect2.png)"));

        const QList<hd_twrpara_t> first{positionRecord(7, 1, 1.5, 2.25, 0), positionRecord(7, 2, 1.75, 2.5, 0.5),
                                        positionRecord(300, 9, -4, 10.125, 1)};
        for (const hd_twrpara_t& r : first)
            view.twr_fillJsonData(r, QStringLiteral("rpt"), QStringLiteral("update"));
        QVERIFY(waitFor([&] { return engine.documents().size() == 3; }));
        QList<QByteArray> docs = engine.documents();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(docs[i], expectedReport(first[i], docs[i]));
        QCOMPARE(engine.received(), docs[0] + docs[1] + docs[2]); // nothing between them

        engine.goAway();
        QVERIFY(waitFor([&] { return !link.state; }));
        QCOMPARE(view.ui->label_32->styleSheet(), QStringLiteral("border-image: url(:/pic/disconnect.png)"));
        view.twr_fillJsonData(positionRecord(7, 3, 0, 0, 0), QStringLiteral("rpt"), QStringLiteral("update"));

        QVERIFY(engine.listen(port));
        QVERIFY(waitFor([&] { return link.state; }, TWR_RECONNECT_WAIT));
        QCOMPARE(engine.connections(), 2);
        const hd_twrpara_t after = positionRecord(8, 4, 3, 2, 1);
        view.twr_fillJsonData(after, QStringLiteral("rpt"), QStringLiteral("update"));
        QVERIFY(waitFor([&] { return engine.documents().size() == 4; }));
        docs = engine.documents();
        QCOMPARE(docs[3], expectedReport(after, docs[3])); // the report made while down never came

        view.ui->checkBox_9->setChecked(false);
        closeMessages();
        view.ui->pushButton_thirdTcp->click();
        QVERIFY(waitFor([&] { return !link.state; }));
        QVERIFY(waitFor([&] { return !engine.connected(); }));
        // The reconnect timer's next tick asks for nothing.
        QTimer* reconnect = nullptr;
        for (QTimer* t : view.template findChildren<QTimer*>())
            if (t->interval() == TWR_ENGINE_RECONNECT_MS && t->isActive())
                reconnect = t;
        QVERIFY(reconnect);
        QSignalSpy asked(&view, &View::ready_to_TcpClient_Connect_Set);
        QSignalSpy ticked(reconnect, &QTimer::timeout);
        QVERIFY(ticked.wait(TWR_RECONNECT_WAIT));
        QCOMPARE(asked.count(), 0);
        QCOMPARE(engine.connections(), 2);
        QVERIFY(!link.state);
        closeMessages();
    }

    // An engine apply refused for its port leaves the real link as it was, whatever else the
    // group's fields were changed to: an open link stays open and carries the next report on the
    // same connection; a closed one is not opened, neither at once nor by the reconnect timer.
    static void refusedApplyKeepsLink_data() {
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("typed");
        QTest::newRow("open link, switch off, port past 16 bits") << true << "70000";
        QTest::newRow("closed link, switch on, port of letters") << false << "engine";
    }

    static void refusedApplyKeepsLink(bool up, const QString& typed) {
        Engine engine;
        QVERIFY(engine.listen());
        const quint16 port = engine.port();
        View view;
        third_connect_t& link = view.m_twr_para.base_para.third_connect;
        link = {QStringLiteral("127.0.0.1"), port, up, false};
        view.showView();
        if (up)
            QVERIFY(waitFor([&] { return link.state; }));
        closeMessages();
        QSignalSpy asked(&view, &View::ready_to_TcpClient_Connect_Set);
        // The address stays the engine's, so a request that slipped through would reach it (that
        // a refused address is not stored is the console test's).
        view.ui->lineEdit_thirdPort->setText(typed);
        view.ui->checkBox_9->setChecked(!up);
        view.ui->pushButton_thirdTcp->click();
        QCOMPARE(messageTexts().size(), 1);
        QCOMPARE(link.IP, QStringLiteral("127.0.0.1"));
        QCOMPARE(int(link.port), int(port));
        QCOMPARE(link.is_auto_connect, up);
        QCOMPARE(asked.count(), 0);
        if (up) {
            // Queued behind anything the apply asked of the worker: arrives only on a link
            // still open.
            const hd_twrpara_t record = positionRecord(5, 1, 1, 2, 0);
            view.twr_fillJsonData(record, QStringLiteral("rpt"), QStringLiteral("update"));
            QVERIFY(waitFor([&] { return engine.documents().size() == 1; }));
            QCOMPARE(engine.documents().first(), expectedReport(record, engine.documents().first()));
            QVERIFY(link.state);
        } else {
            QTimer* reconnect = nullptr;
            for (QTimer* t : view.template findChildren<QTimer*>())
                if (t->interval() == TWR_ENGINE_RECONNECT_MS && t->isActive())
                    reconnect = t;
            QVERIFY(reconnect);
            QSignalSpy ticked(reconnect, &QTimer::timeout);
            QVERIFY(ticked.wait(TWR_RECONNECT_WAIT));
            QCOMPARE(asked.count(), 0);
            QVERIFY(!link.state);
        }
        QCOMPARE(engine.connections(), up ? 1 : 0);
        closeMessages();
    }

    // Opens the view with forwarding on toward `host`, whose full backlog keeps the attempt made
    // at the opening waiting: the attempt is under way as this returns.
    static void openAttempting(View& view, const devsim::BusyEngineHost& host) {
        QVERIFY(host.isValid());
        view.m_twr_para.base_para.third_connect = {QStringLiteral("127.0.0.1"), host.port(), true, false};
        view.showView();
        engineHandled(view);
        QCOMPARE(host.attempts().size(), 1);
    }

    // The user applies the engine group with another port, or with forwarding unticked.
    static void applyEngineChange(View& view, bool otherPort, quint16 port) {
        closeMessages();
        if (otherPort)
            view.ui->lineEdit_thirdPort->setText(QString::number(port));
        else
            view.ui->checkBox_9->setChecked(false);
        view.ui->pushButton_thirdTcp->click();
    }

    // The engine's host lets connections wait (a full backlog): the attempt made as the view opens
    // is under way when the user applies the engine group. Unticked, the attempt ends at once and
    // nothing connects when the host accepts later; another port is tried at once and the link
    // comes up there. The page's icon says what is true all along.
    static void engineApplyDuringAttempt_data() {
        QTest::addColumn<bool>("otherPort");
        QTest::newRow("forwarding unticked") << false;
        QTest::newRow("another port") << true;
    }

    static void engineApplyDuringAttempt(bool otherPort) {
        devsim::BusyEngineHost host;
        Engine other;
        QVERIFY(other.listen());
        View view;
        openAttempting(view, host);
        if (QTest::currentTestFailed())
            return;
        const third_connect_t& link = view.m_twr_para.base_para.third_connect;
        QCOMPARE(shownLinkState(view.ui->label_32), QStringLiteral("disconnected"));

        applyEngineChange(view, otherPort, other.port());
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("第三方参数导入成功!!!!")});
        engineHandled(view);
        QCOMPARE(host.attempts(), QList<quint16>()); // nothing of the attempt is left to connect
        if (otherPort) {
            QVERIFY(waitFor([&] { return link.state && other.connections() == 1; }));
            QCOMPARE(shownLinkState(view.ui->label_32), QStringLiteral("connected"));
        }

        // The host accepts from now on: a connection of the test's own gets in, the view's none.
        host.startAccepting();
        QTcpSocket probe;
        probe.connectToHost(QHostAddress(QHostAddress::LocalHost), host.port());
        QVERIFY(waitFor([&] { return host.connections().size() == 1; }));
        QCOMPARE(host.connections().first()->peerPort(), probe.localPort());
        QCOMPARE(link.state, otherPort);
        QCOMPARE(shownLinkState(view.ui->label_32), otherPort ? QStringLiteral("connected") : QStringLiteral("disconnected"));
        closeMessages();
    }

    // The engine accepts and then falls behind, reading nothing or slowly (an overloaded engine),
    // with the view's reports piled up for it. The user unticks forwarding, or applies another
    // port: the link is let go at once, whatever the engine does. The page shows it down, and up
    // again on the other port, which gets the connection at once. The old engine sees the end at
    // its own pace, or, reading nothing, as soon as it reads what it holds; what waited for it is
    // dropped, and no report made after the apply reaches it.
    static void engineLetGoWhenStalled_data() {
        QTest::addColumn<int>("readsPerSecond");
        QTest::addColumn<bool>("otherPort");
        QTest::newRow("engine reads nothing, forwarding unticked") << 0 << false;
        QTest::newRow("engine reads nothing, another port") << 0 << true;
        QTest::newRow("engine reads 40 KB/s, forwarding unticked") << 40 * 1024 << false;
        QTest::newRow("engine reads 40 KB/s, another port") << 40 * 1024 << true;
    }

    static void engineLetGoWhenStalled(int readsPerSecond, bool otherPort) {
        devsim::SlowEngine engine(readsPerSecond);
        QVERIFY(engine.isValid());
        Engine other;
        QVERIFY(other.listen());
        View view;
        third_connect_t& link = view.m_twr_para.base_para.third_connect;
        link = {QStringLiteral("127.0.0.1"), engine.port(), true, false};
        view.showView();
        QVERIFY(waitFor([&] { return link.state && engine.connections() == 1; }));
        Pthread_TcpClient* worker = EngineWorker<View>::of(view);
        // Queued behind the view's own handler of the worker's state: what the page shows then.
        QObject watcher;
        QStringList shown;
        QObject::connect(
            worker, &Pthread_TcpClient::ready_to_ui_TcpClientConnectState_update, &watcher,
            [&] { shown << shownLinkState(view.ui->label_32); }, Qt::QueuedConnection);

        // Reports until the engine holds up the writes, then as many as the worker keeps: more
        // than the system and the worker hold. The worker's line for each of them stays out of
        // the test's output.
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        const qint64 reportSize = twrJsonReport(positionRecord(7, 0, 1.5, 2.25, 0), QStringLiteral("rpt"),
                                                QStringLiteral("update"), QDateTime::currentDateTime())
                                      .size();
        int seq = 0;
        const auto reports = [&](qint64 bytes) {
            for (qint64 made = 0; made < bytes; made += reportSize, ++seq)
                view.twr_fillJsonData(positionRecord(7, seq % 60000, 1.5, 2.25, 0), QStringLiteral("rpt"),
                                      QStringLiteral("update"));
        };
        QVERIFY(devsim::SlowEngine::fillUntilHeldUp(
            worker->m_tcp_client, [&] { reports(Pthread_TcpClient::SocketWindow - reportSize); },
            testsupport::kEventWaitMs));
        reports(Pthread_TcpClient::MaxPendingBytes);

        // The engine pauses while the apply is handled: what reached its side by then, once the
        // system moves nothing more, is all it may ever get.
        engine.pause();
        QVERIFY(waitFor([&] { return engine.settled(0, worker->m_tcp_client); }));
        QVERIFY(devsim::SlowEngine::writesWaiting(worker->m_tcp_client));
        const qint64 reached = engine.reached(0);
        applyEngineChange(view, otherPort, other.port());
        // Made after the apply, while the page may still show the link up.
        const int afterTag = 4321;
        for (int i = 0; i < 20; ++i)
            view.twr_fillJsonData(positionRecord(afterTag, i, 0, 0, 0), QStringLiteral("rpt"), QStringLiteral("update"));
        engineHandled(view);
        engine.resume();
        if (otherPort) {
            QVERIFY(waitFor([&] { return shown.size() == 2; }));
            QCOMPARE(shown, (QStringList{"disconnected", "connected"}));
            QCOMPARE(other.connections(), 1);
            QVERIFY(link.state);
        } else {
            QVERIFY(waitFor([&] { return shown.size() == 1; }));
            QCOMPARE(shown, QStringList{"disconnected"});
            QVERIFY(!link.state);
        }

        // The old engine sees the end: reading at its pace, or once it reads what it holds. What
        // waited for it was dropped, and nothing made after the apply came.
        if (readsPerSecond == 0)
            engine.readEverything();
        QVERIFY(waitFor([&] { return engine.ended(0); }));
        QVERIFY(!engine.received(0).contains(QByteArray("\"tagID\": ") + QByteArray::number(afterTag)));
        QVERIFY(engine.received(0).size() <= reached);
        QCOMPARE(engine.connections(), 1);
        closeMessages();
    }

    // An attempt that never completes is given up, so the reconnect timer's next ticks try again,
    // each with a new attempt; once the host accepts, a tick brings the link up.
    static void engineAttemptRetriedByTheTimer() {
        devsim::BusyEngineHost host;
        View view;
        openAttempting(view, host);
        if (QTest::currentTestFailed())
            return;
        const third_connect_t& link = view.m_twr_para.base_para.third_connect;
        QTimer* reconnect = reconnectTimer(view);
        QVERIFY(reconnect);

        // Two ticks later (an attempt lives less than a tick's period) the attempt under way is a
        // new one.
        QSet<quint16> seen;
        int ticks = 0;
        QObject::connect(reconnect, &QTimer::timeout, [&] { ++ticks; });
        QVERIFY(waitFor(
            [&] {
                for (quint16 port : host.attempts())
                    seen.insert(port);
                return ticks >= 2;
            },
            2 * TWR_RECONNECT_WAIT));
        engineHandled(view);
        for (quint16 port : host.attempts())
            seen.insert(port);
        QVERIFY2(seen.size() >= 2, qPrintable(QStringLiteral("%1 attempt(s) in two ticks").arg(seen.size())));
        QVERIFY(!link.state);
        QCOMPARE(shownLinkState(view.ui->label_32), QStringLiteral("disconnected"));

        host.startAccepting();
        QVERIFY(waitFor([&] { return link.state; }, TWR_RECONNECT_WAIT));
        QVERIFY(!host.connections().isEmpty());
        QCOMPARE(shownLinkState(view.ui->label_32), QStringLiteral("connected"));
    }

    // No engine yet: the view asks for it every 5 s while auto-connect is on, saying so.
    static void reconnectAsksEveryFiveSeconds() {
        // A port held, not listening, for the whole check: nobody else can listen there, and
        // every attempt is refused.
        QTcpSocket held;
        QVERIFY(held.bind(QHostAddress(QHostAddress::LocalHost), 0, QAbstractSocket::DontShareAddress));
        const quint16 port = held.localPort();
        View view;
        view.m_twr_para.base_para.third_connect = {QStringLiteral("127.0.0.1"), port, true, false};
        QSignalSpy asked(&view, &View::ready_to_TcpClient_Connect_Set);
        // The start request at set-up is another signal; the first one counted is the timer's.
        QElapsedTimer sinceShown;
        sinceShown.start();
        view.showView();
        QTest::ignoreMessage(QtDebugMsg, "重新连接定位引擎服务器");
        QVERIFY(waitFor([&] { return asked.count() == 1; }, TWR_RECONNECT_WAIT));
        QVERIFY2(sinceShown.elapsed() >= TWR_ENGINE_RECONNECT_MS - 500,
                 qPrintable(QStringLiteral("asked again after %1 ms").arg(sinceShown.elapsed())));
        QCOMPARE(asked.first(), (QList<QVariant>{QStringLiteral("127.0.0.1"), int(port), true}));
    }

    // --- The 3D page through the view ---------------------------------------------------------------

    // Brings the 3D page of an opened view to the front; its graph is made once the page shows.
    static void show3DPage(View& view) {
        QTabWidget* tabs = view.ui->tabWidget;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(view.ui->stackedWidget_2))
                tabs->setCurrentIndex(i);
        QTRY_VERIFY_WITH_TIMEOUT(!view.m_graph3D.isNull(), testsupport::kEventWaitMs);
    }

    static void page3DOpensWithStoredLook() {
        View view;
        // Nothing of the graph is made before the view opens, whatever the form's fields do.
        view.language_change(QStringLiteral(UWB_QM_DIR "/en.qm"));
        view.ui->ComboBox_3Dtheme->setCurrentIndex(0);
        view.ui->SpinBox_3DhorAngle->setValue(40);
        view.ui->checkBox_3Dshadow->click();
        QVERIFY(view.m_graph3D.isNull());
        twr_Anch_t* a = view.m_twr_para.anch_para.value(1);
        a->is_Show = true;
        a->x = 1;
        a->y = 2;
        a->z = 3;
        view.showView();
        // Nor when it opens on another page: the graph waits until its page is shown.
        QVERIFY(!view.ui->tabWidget->currentWidget()->isAncestorOf(view.ui->stackedWidget_2));
        QCoreApplication::processEvents();
        QVERIFY(view.m_graph3D.isNull());
        show3DPage(view);
        const TwrScatter3DWidgets w = twrScatter3DWidgets(view.ui);
        QCOMPARE(w.stack->currentWidget()->metaObject()->className(), "QWindowContainer");
        QVERIFY(!w.enable->isChecked());
        QCOMPARE(w.trackNum->value(), 100);
        QCOMPARE(w.theme->currentIndex(), 1);
        QCOMPARE(w.dotsize->value(), 0.1);
        QVERIFY(w.axisName->isChecked());
        QVERIFY(w.axisAnc->isChecked());
        Q3DScatter& g = *view.m_graph3D;
        QCOMPARE(g.activeTheme()->type(), Q3DTheme::ThemeStoneMoss);
        QVERIFY(!g.activeTheme()->isBackgroundEnabled());
        QCOMPARE(g.scene()->activeCamera()->xRotation(), 5.0f);
        QCOMPARE(g.scene()->activeCamera()->yRotation(), 0.0f);
        QCOMPARE(g.scene()->activeCamera()->zoomLevel(), 120.0f);
        QCOMPARE(g.axisY()->title(), QStringLiteral("Z Axis"));
        QCOMPARE(g.axisX()->max(), 5.0f);
        QCOMPARE(view.m_seriesAnc.baseColor(), QColor(Qt::red));
        QCOMPARE(view.m_seriesAnc.itemSize(), 0.1f);
        const QScatterDataArray* anchors = view.m_seriesAnc.dataProxy()->array();
        QCOMPARE(anchors->size(), 1);
        QCOMPARE(anchors->first().position(), QVector3D(1, 3, 2));
        // The anchor table's edits redraw the anchor points through the view.
        a->is_Show = false;
        view.tabBar3DAncUpdate(true);
        QCOMPARE(view.m_seriesAnc.dataProxy()->itemCount(), 0);
        // The theme entries read English here; the light one still gives the light theme.
        QVERIFY(!w.theme->itemText(0).contains(QStringLiteral("白色")));
        w.theme->setCurrentIndex(0);
        QCOMPARE(g.activeTheme()->type(), Q3DTheme::ThemeArmyBlue);
        w.theme->setCurrentIndex(1);
        QCOMPARE(g.activeTheme()->type(), Q3DTheme::ThemeStoneMoss);
    }

    // The function button stores its fields and redraws axes and anchors; the look's fields act at
    // once without storing until the look button.
    static void page3DApply() {
        View view;
        view.m_twr_para.anch_para.value(0)->is_Show = true;
        view.showView();
        show3DPage(view);
        const TwrScatter3DWidgets w = twrScatter3DWidgets(view.ui);
        Q3DScatter& g = *view.m_graph3D;
        scatter3D_t expected = view.m_twr_para.base_para.scatter3D;

        w.enable->setChecked(true);
        w.trackNum->setValue(10);
        w.xMin->setValue(-2);
        w.xMax->setValue(8);
        w.yMin->setValue(1);
        w.yMax->setValue(6);
        w.zMin->setValue(0);
        w.zMax->setValue(3);
        w.axisName->setChecked(false);
        w.axisAnc->setChecked(false);
        QCOMPARE(view.m_twr_para.base_para.scatter3D.enable, false);
        closeMessages();
        view.ui->pushButton_3D->click();
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("3D功能参数导入成功!!!!")});
        expected.enable = true;
        expected.track_num = 10;
        expected.x_min = -2;
        expected.x_max = 8;
        expected.y_min = 1;
        expected.y_max = 6;
        expected.z_min = 0;
        expected.z_max = 3;
        expected.show_axisName = false;
        expected.show_axisAnc = false;
        s_twr_para_t b;
        b.scatter3D = expected;
        s_twr_para_t stored;
        stored.scatter3D = view.m_twr_para.base_para.scatter3D;
        QCOMPARE(snapshot(stored), snapshot(b));
        QCOMPARE(g.axes().size(), 3);
        QCOMPARE(g.axisX()->min(), -2.0f);
        QCOMPARE(g.axisY()->max(), 3.0f);
        QCOMPARE(g.axisZ()->max(), 6.0f);
        QVERIFY(!g.axisX()->isTitleVisible());
        QCOMPARE(view.m_seriesAnc.dataProxy()->itemCount(), 0);
        closeMessages();

        // Tag points as the data path adds them: at most 11 with 10 stored.
        for (int i = 0; i < 15; ++i)
            view.tabBar3DTagUpdate(5, point(i * 0.1, 2, 0.5));
        QCOMPARE(view.m_serialTagList.value(5)->dataProxy()->itemCount(), 11);

        // The look acts at once ...
        w.theme->setCurrentIndex(0);
        QCOMPARE(g.activeTheme()->type(), Q3DTheme::ThemeArmyBlue);
        QCOMPARE(view.m_seriesAnc.baseColor(), QColor(Qt::red));
        w.horAngle->setValue(30);
        QCOMPARE(g.scene()->activeCamera()->xRotation(), 30.0f);
        w.verAngle->setValue(-45);
        QCOMPARE(g.scene()->activeCamera()->yRotation(), -45.0f);
        w.scale->setValue(200);
        QCOMPARE(g.scene()->activeCamera()->zoomLevel(), 200.0f);
        w.dotsize->setValue(0.3);
        QCOMPARE(view.m_seriesAnc.itemSize(), 0.3f);
        QCOMPARE(view.m_serialTagList.value(5)->itemSize(), 0.3f);
        w.shadow->click();
        QVERIFY(g.activeTheme()->isBackgroundEnabled());
        // ... and is stored by its button only.
        QCOMPARE(view.m_twr_para.base_para.scatter3D.theme, 1);
        QCOMPARE(view.m_twr_para.base_para.scatter3D.horAngle, 5);
        view.ui->pushButton_3D_2->click();
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("3D视觉参数导入成功!!!!")});
        const scatter3D_t& s = view.m_twr_para.base_para.scatter3D;
        QCOMPARE(s.theme, 0);
        QCOMPARE(s.horAngle, 30);
        QCOMPARE(s.verAngle, -45);
        QCOMPARE(s.scale, 200);
        QCOMPARE(s.dotsize, 0.3);
        QVERIFY(s.show_shadow);
        QCOMPARE(g.activeTheme()->type(), Q3DTheme::ThemeArmyBlue);
        QVERIFY(g.activeTheme()->isBackgroundEnabled());
        closeMessages();

        // Clearing empties the tracks, keeps the series.
        view.ui->pushButton_3DclearTrack->click();
        QCOMPARE(view.m_serialTagList.size(), 1);
        QCOMPARE(view.m_serialTagList.value(5)->dataProxy()->itemCount(), 0);
    }

    // --- What the groups store reaches the settings file and the next run -----------------------

    static void appliedSettingsPersist() {
        QStringList stored;
        {
            View view;
            view.showView();
            const TwrConsoleWidgets w = twrConsoleWidgets(view.ui);
            w.coordW->setValue(33);
            w.gridShow->setChecked(false);
            w.showTagName->setChecked(false);
            w.method->setCurrentIndex(3);
            w.engineIP->setText(QStringLiteral("192.168.7.7"));
            w.enginePort->setText(QStringLiteral("7070"));
            const TwrScatter3DWidgets w3 = twrScatter3DWidgets(view.ui);
            w3.trackNum->setValue(42);
            w3.horAngle->setValue(-90);
            for (QPushButton* b : {view.ui->pushButton_coord, view.ui->pushButton_grid, view.ui->pushButton_show,
                                   view.ui->pushButton_arithmetic, view.ui->pushButton_thirdTcp,
                                   view.ui->pushButton_3D, view.ui->pushButton_3D_2})
                b->click();
            closeMessages();
            stored = snapshot(view.m_twr_para.base_para);
        }
        View next;
        QCOMPARE(snapshot(next.m_twr_para.base_para), stored);
        next.showView();
        show3DPage(next);
        QCOMPARE(next.ui->doubleSpinBox_8->value(), 33.0);
        QCOMPARE(next.ui->comboBox->currentIndex(), 3);
        QCOMPARE(next.ui->lineEdit_thirdPort->text(), QStringLiteral("7070"));
        QCOMPARE(next.ui->spinBox_3DtrackNum->value(), 42);
        QCOMPARE(next.m_graph3D->scene()->activeCamera()->xRotation(), -90.0f);
    }

    // With UWB_SHOT_DIR set: the console and 3D pages of an opened view with anchors and tag
    // points, in both languages, to look at.
    static void renderPages(const QString& name) {
        const QString dir = qEnvironmentVariable("UWB_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set UWB_SHOT_DIR to render the pages");
        QDir().mkpath(dir);
        for (const char* lang : {"ch", "en"}) {
            View view;
            for (int id = 0; id < 4; ++id) {
                twr_Anch_t* a = view.m_twr_para.anch_para.value(id);
                a->is_Show = true;
                a->x = (id % 2) * 5.0;
                a->y = (id / 2) * 5.0;
                a->z = 2.0;
            }
            view.m_twr_para.base_para.scatter3D.enable = true;
            view.m_twr_para.base_para.scatter3D.dotsize = 0.2;
            view.language_change(QStringLiteral(UWB_QM_DIR "/") + QLatin1String(lang) + QStringLiteral(".qm"));
            view.showView();
            view.resize(1426, 873);
            QVERIFY(testsupport::waitExposed(&view));
            for (int i = 0; i < 20; ++i)
                view.tabBar3DTagUpdate(1, point(1 + 0.15 * i, 1 + 0.1 * i, 0.5));
            for (const char* page : {"tab_2", "tab"}) {
                QTabWidget* tabs = view.ui->tabWidget;
                tabs->setCurrentWidget(tabs->template findChild<QWidget*>(QLatin1String(page)));
                QTest::qWait(300);
                // From the screen: the graph is an OpenGL window that a widget grab leaves out.
                view.windowHandle()->screen()->grabWindow(view.winId()).save(
                    QStringLiteral("%1/%2_%3_%4.png").arg(dir, name, QLatin1String(lang), QLatin1String(page)));
            }
            view.m_graph3D->renderToImage(0, QSize(800, 600))
                .save(QStringLiteral("%1/%2_%3_graph.png").arg(dir, name, QLatin1String(lang)));
        }
    }

    static constexpr int TWR_RECONNECT_WAIT = TWR_ENGINE_RECONNECT_MS + testsupport::kEventWaitMs;
};

} // namespace twrchecks
