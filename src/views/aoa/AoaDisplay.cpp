// The AOA views' position display, map page and waveform page.
#include "AoaView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "AoaPosition.h"
#include "CMessageBox.h"
#include "GraphicsView.h"
#include "Loc_CoreLayor.h"
#include "MapGeometry.h"
#include "Loc_client.h"
#include "UiLanguage.h"
#include "ViewItems.h"
#include "widgetplot2d.h"

namespace {

QString fixed(double v, int decimals) {
    return QString::number(v, 'f', decimals);
}

// What a cell or field shows for a value its frame, cut short, did not bring: no measurement,
// as a row shows before its tag's first.
QString measured(double v, bool missing, int decimals = 2) {
    return missing ? QStringLiteral("-") : fixed(v, decimals);
}

// Applying a style sheet restyles the label and its window even when the sheet is the same:
// only a sheet that differs is applied.
void setSheet(QLabel* label, bool on, const char* onSheet, const char* offSheet) {
    if (!label)
        return;
    const QString sheet = QString::fromLatin1(on ? onSheet : offSheet);
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
}

bool isTicked(const QCheckBox* box) {
    return box && box->checkState() != Qt::Unchecked;
}

// A tag's label hangs to the right of its marker; a long one (the 360° units' values) beside a
// marker right of the map's middle would run off its right edge. The label of a marker on the
// shown part of the map stays there: moved to the left as far as needed, but never past the
// map's left edge, so that a label wider than the map shows its beginning. A few pixels of the
// map stay free beside it.
void keepLabelOnMap(QGraphicsSimpleTextItem* label, const QPointF& marker, const GraphicsView* map) {
    if (!label || !map)
        return;
    constexpr int margin = 3; // pixels
    const QRect inner = map->viewport()->rect().adjusted(margin, margin, -margin, -margin);
    if (inner.isEmpty())
        return;
    const QRectF shown = map->mapToScene(inner).boundingRect();
    if (!shown.contains(marker))
        return;
    const QRectF box = label->sceneBoundingRect();
    double dx = 0.0;
    if (box.right() > shown.right())
        dx = shown.right() - box.right();
    if (box.left() + dx < shown.left())
        dx = shown.left() - box.left();
    if (dx != 0.0)
        label->moveBy(dx, 0.0);
}

} // namespace

namespace {

constexpr int curveCount = 16;

} // namespace

QStringList AoaView::curveNames() {
    return {
        uiText("AoaView", "自身基站-距离"),    uiText("AoaView", "自身基站-角度"),
        uiText("AoaView", "软件滤波-角度1"),   uiText("AoaView", "软件滤波-角度2"),
        uiText("AoaView", "基站0-距离(滤波)"), uiText("AoaView", "基站1-距离(滤波)"),
        uiText("AoaView", "基站2-距离(滤波)"), uiText("AoaView", "基站3-距离(滤波)"),
        uiText("AoaView", "基站0-角度(滤波)"), uiText("AoaView", "基站1-角度(滤波)"),
        uiText("AoaView", "基站2-角度(滤波)"), uiText("AoaView", "基站3-角度(滤波)"),
        uiText("AoaView", "基站0-强度"),       uiText("AoaView", "基站1-强度"),
        uiText("AoaView", "基站2-强度"),       uiText("AoaView", "基站3-强度"),
    };
}

// ---------------------------------------------------------------------------
// Position display
// ---------------------------------------------------------------------------

void AoaView::aoa_processPositionData(hd_aoapara_t hd_aoapara, bool rssi_judge) {
    quint64 key = 0;
    aoa_Tag_t* tag = tagForShortAddress(hd_aoapara.hw.tagid, &key);
    if (!tag)
        return;
    if (m_waveform.start && m_waveform.tagid == key)
        addCurves(hd_aoapara);
    if (m_create_Log)
        logPosition(hd_aoapara, rssi_judge);
    tag->hd_aoapara = hd_aoapara;
    showTagRow(*tag);
    moveTagItems(*tag);
    positionShown(tag, key);
    showStatusPanel(tag->hd_aoapara);
}

void AoaView::addCurves(const hd_aoapara_t& hd) {
    WidgetPlot2D* chart = m_form.widget_CH1;
    if (!chart)
        return;
    // The names the chart was given when the curves started.
    const QStringList& names = m_waveform.curves;
    if (names.size() != curveCount)
        return;
    const hd_aoapara_t::hw_t& hw = hd.hw;
    if (aoa::maskBit(hw.mask, hw.ancid) && !hw.selfMissing) {
        chart->addData(names[0], double(hw.selfdata.range));
        if (!aoa::isRightAngle(hw.selfdata.angle))
            chart->addData(names[1], double(hw.selfdata.angle));
        chart->addData(names[2], double(hd.testMotion.selfdata.filter_angle1));
        chart->addData(names[3], double(hd.testMotion.selfdata.filter_angle2));
    }
    // An entry its frame did not bring whole has no values to plot.
    auto plotted = [&hw](int i) {
        return aoa::maskBit(hw.mask, uint32_t(i)) && !aoa::entryMissing(hw, uint32_t(i));
    };
    for (int i = 0; i < aoa::AnchorEntries; ++i)
        if (plotted(i))
            chart->addData(names[4 + i], double(hw.filterdata.anc[i].range));
    for (int i = 0; i < aoa::AnchorEntries; ++i)
        if (plotted(i) && !aoa::isRightAngle(hw.filterdata.anc[i].angle))
            chart->addData(names[8 + i], double(hw.filterdata.anc[i].angle));
    for (int i = 0; i < aoa::AnchorEntries; ++i)
        if (plotted(i))
            chart->addData(names[12 + i], double(hw.filterdata.anc[i].rssi));
}

void AoaView::logPosition(const hd_aoapara_t& hd, bool rssi_judge) {
    LocClient* client = Loc_CoreLayor::locClient();
    if (!client)
        return;
    const hd_aoapara_t::hw_t& hw = hd.hw;
    const auto& a = hw.filterdata.anc;
    const auto& s = hw.sensor;
    if (rssi_judge) {
        client->_dbg_printf(
            "hw:(timer:%d tagid:%04X ancid:%d seq:%d mask:%02X acc:%d %d %d %d %d %d self_range:%.2f "
            "self_anlge:%.1f) sw:(filterrange:%.2f %.2f %.2f %.2f filterangle: %.1f %.1f %.1f %.1f rssi:%.2f "
            "%.2f %.2f %.2f pos_loc:%lf %lf %lf) rssi:(%lf %lf)\r\n",
            int(hw.timer), unsigned(hw.tagid), int(hw.ancid), int(hw.seq), unsigned(hw.mask), int(s.a_x),
            int(s.a_y), int(s.a_z), int(s.g_x), int(s.g_y), int(s.g_z), double(hw.selfdata.range),
            double(hw.selfdata.angle), double(a[0].range), double(a[1].range), double(a[2].range),
            double(a[3].range), double(a[0].angle), double(a[1].angle), double(a[2].angle),
            double(a[3].angle), double(a[0].rssi), double(a[1].rssi), double(a[2].rssi), double(a[3].rssi),
            hw.pos_loc.x, hw.pos_loc.y, hw.pos_loc.z, double(hd.rssi.firstPath_Estimating),
            double(hd.rssi.receive_Estimating));
    } else {
        client->_dbg_printf(
            "hw:(timer:%d tagid:%04X ancid:%d seq:%d mask:%02X acc:%d %d %d %d %d %d self_range:%.2f "
            "self_anlge:%.1f) sw:(filterrange:%.2f %.2f %.2f %.2f filterangle: %.1f %.1f %.1f %.1f "
            "pos_loc:%lf "
            "%lf %lf) rssi:(%lf %lf)\r\n",
            int(hw.timer), unsigned(hw.tagid), int(hw.ancid), int(hw.seq), unsigned(hw.mask), int(s.a_x),
            int(s.a_y), int(s.a_z), int(s.g_x), int(s.g_y), int(s.g_z), double(hw.selfdata.range),
            double(hw.selfdata.angle), double(a[0].range), double(a[1].range), double(a[2].range),
            double(a[3].range), double(a[0].angle), double(a[1].angle), double(a[2].angle),
            double(a[3].angle), hw.pos_loc.x, hw.pos_loc.y, hw.pos_loc.z,
            double(hd.rssi.firstPath_Estimating), double(hd.rssi.receive_Estimating));
    }
}

void AoaView::showTagRow(const aoa_Tag_t& tag) {
    QTableWidget* table = m_form.tableWidget_tagTable;
    const int row = tag.eg_aoapara.ridx;
    const hd_aoapara_t::hw_t& hw = tag.hd_aoapara.hw;
    auto put = [table, row](int column, const QString& text) {
        viewitems::setCellText(table, row, column, text);
    };
    const QString none = QStringLiteral("-");
    // A frame without what its position comes from (cut off, or no entry for its anchor number)
    // has no position: the marker stays where it was.
    put(ColumnX, measured(hw.pos_loc.x, hw.positionMissing));
    put(ColumnY, measured(hw.pos_loc.y, hw.positionMissing));
    // The anchor's own columns: the unit the 360° choice took, else the reporting anchor's
    // entry, only for an anchor number that names one. What a frame cut short did not bring
    // shows as no measurement.
    auto own = [&](float angle, float range, bool missing) {
        put(ColumnselfAngle, measured(double(angle), missing));
        put(ColumnselfDist, measured(double(range), missing));
        put(ColumnMotorAngle, hw.cloudAngleMissing ? none : QString::number(hw.cloudAngle.angle_360));
        put(ColumnMotorDir, hw.cloudAngleMissing ? none : QString::number(hw.cloudAngle.angle_dir));
    };
    if (aoa::isUnitMeasurement(tag.hd_aoapara))
        own(hw.selfdata.angle, hw.selfdata.range, false);
    else if (const hd_aoapara_t::anc_t* self = aoa::anchorEntry(hw, hw.ancid))
        own(self->angle, self->range, aoa::entryMissing(hw, hw.ancid));
    // What the status word tells (the tag's kind, alarm, battery, charging): none of it when the
    // frame did not bring the word whole, whose zeros would read as a charged, quiet tag.
    auto status = [&hw, &none](const QString& text) { return hw.statusMissing ? none : text; };
    put(Column_TagLable, status(hw.dev_type == 0   ? uiText("DeviceCells", "学习板")
                                : hw.dev_type == 1 ? uiText("DeviceCells", "手环")
                                                   : uiText("DeviceCells", "遥控")));
    for (int i = 0; i < aoa::AnchorEntries; ++i) {
        const bool missing = aoa::entryMissing(hw, uint32_t(i));
        put(ColumnA0Angle + 2 * i, measured(double(hw.filterdata.anc[i].angle), missing));
        put(ColumnA0Dist + 2 * i, measured(double(hw.filterdata.anc[i].range), missing));
    }
    put(ColumnAlarm, status(hw.is_alarm ? uiText("DeviceCells", "报警") : uiText("DeviceCells", "未报警")));
    put(ColumnBattery, measured(double(hw.battery_val), hw.statusMissing, 3));
    put(ColumnCHRG, status(hw.charge_state == 0   ? uiText("DeviceCells", "未充电")
                           : hw.charge_state == 1 ? uiText("DeviceCells", "正在充电")
                                                  : uiText("DeviceCells", "充满电")));
    const uint16_t sensor[6] = {hw.sensor.a_x, hw.sensor.a_y, hw.sensor.a_z,
                                hw.sensor.g_x, hw.sensor.g_y, hw.sensor.g_z};
    for (int i = 0; i < 6; ++i)
        put(Column_Ax + i, QString::number(sensor[i]));
}

void AoaView::moveTagItems(aoa_Tag_t& tag) {
    const vec3d_t& p = tag.hd_aoapara.hw.pos_loc;
    // A position of exactly (0, 0) is no position: nothing on the map moves.
    if (p.x == 0.0 && p.y == 0.0)
        return;
    m_busy = true;
    vw_aoapara_t& vw = tag.vw_aoapara;
    viewitems::placeTag(vw.ellipse, vw.tagLabel, QPointF(p.x, p.y), m_show_tagName);
    const QString text = tagLabelText(tag);
    if (vw.tagLabel && !text.isEmpty())
        vw.tagLabel->setText(text);
    keepLabelOnMap(vw.tagLabel, QPointF(p.x, p.y), m_form.graphicsView);
    viewitems::advanceTrack(vw.histTrack, p.x, p.y, p.z, m_track_num, m_track_show);
    m_busy = false;
}

void AoaView::showStatusPanel(const hd_aoapara_t& hd) {
    const hd_aoapara_t::hw_t& hw = hd.hw;
    // The tag's angle and distance: the chosen unit's for the 360° units, else entry 0's.
    const bool units = aoa::isUnitMeasurement(hd);
    const bool missing = !units && aoa::entryMissing(hw, 0);
    if (m_form.lineEdit_19)
        m_form.lineEdit_19->setText(
            measured(double(units ? hw.selfdata.angle : hw.filterdata.anc[0].angle), missing));
    if (m_form.lineEdit_20)
        m_form.lineEdit_20->setText(
            measured(double(units ? hw.selfdata.range : hw.filterdata.anc[0].range), missing));
    if (m_form.lineEdit_22)
        m_form.lineEdit_22->setText(measured(double(hw.battery_val), hw.statusMissing));
    // The keys, modes and alarm come in the status word too: a frame that did not bring it whole
    // shows every icon off, as the panel does before the first record (the follow icon too,
    // which is otherwise the remote icon's opposite).
    const bool status = !hw.statusMissing;
    const remote_t r = status ? hw.remote : remote_t();
    setSheet(m_form.label_13, r.turn_up, "border-image: url(:/pic/remote_up_on.png);",
             "border-image: url(:/pic/remote_up_off.png);");
    setSheet(m_form.label_15, r.turn_down, "border-image: url(:/pic/remote_down_on.png);",
             "border-image: url(:/pic/remote_down_off.png);");
    setSheet(m_form.label_16, r.turn_left, "border-image: url(:/pic/remote_left_on.png);",
             "border-image: url(:/pic/remote_left_off.png);");
    setSheet(m_form.label_18, r.turn_right, "border-image: url(:/pic/remote_right_on.png);",
             "border-image: url(:/pic/remote_right_off.png);");
    setSheet(m_form.label_8, r.lock != 0, "border-image: url(:/pic/unlock.png);",
             "border-image: url(:/pic/unlock_off.png);");
    setSheet(m_form.label_7, r.mode != 0, "border-image: url(:/pic/remote_on.png);",
             "border-image: url(:/pic/remote_off.png);");
    setSheet(m_form.label_11, r.recal, "border-image: url(:/pic/recall_on.png);",
             "border-image: url(:/pic/recall_off.png);");
    setSheet(m_form.label_14, !status || r.mode != 0, "border-image: url(:/pic/remote_follow_off.png);",
             "border-image: url(:/pic/remote_follow_on.png);");
    setSheet(m_form.label_27, status && hw.is_alarm, "border-image: url(:/pic/remote_stop_on.png);",
             "border-image: url(:/pic/remote_stop_off.png);");
}

// ---------------------------------------------------------------------------
// Map page
// ---------------------------------------------------------------------------

QRectF AoaView::centreRect(double side, bool fullCircle) {
    return fullCircle ? QRectF(-side / 2, -side / 2, side, side) : QRectF(-side / 2, -0.5, side, side);
}

void AoaView::tabBar2DTrackSettings() {
    aoa_Coord_t& labels = m_aoa_para.coord_para;
    if (!labels.xLabel) {
        labels.xLabel = viewitems::makeLabel(m_Positon_scene, uiText("AoaView", "X正半轴"), m_coord_show);
        labels._xLabel = viewitems::makeLabel(m_Positon_scene, uiText("AoaView", "X负半轴"), m_coord_show);
    }
    placeAxisLabels();
    if (m_form.graphicsView) {
        connect(this, SIGNAL(centerTop(double)), m_form.graphicsView, SLOT(centerTop(double)),
                Qt::UniqueConnection);
        connect(this, SIGNAL(bottomTop(QRectF, double)), m_form.graphicsView, SLOT(bottomTop(QRectF, double)),
                Qt::UniqueConnection);
    }
    on_pushButton_showRect_clicked();
}

void AoaView::placeAxisLabels() {
    const double top = mapgeometry::radius(m_aoa_para.base_para.coord) + 1.0;
    aoa_Coord_t& labels = m_aoa_para.coord_para;
    if (labels.xLabel) {
        labels.xLabel->setPos(3.0, top);
        viewitems::setShown(labels.xLabel, m_coord_show);
    }
    if (labels._xLabel) {
        labels._xLabel->setPos(-3.0, top);
        viewitems::setShown(labels._xLabel, m_coord_show);
    }
}

void AoaView::on_pushButton_showRect_clicked() {
    const bool fullCircle = m_form.graphicsView && m_form.graphicsView->m_circle_show;
    const QRectF rect = centreRect(m_coord_height, fullCircle);
    // The map puts the rectangle's lowest edge at the given height. In front of the anchor that
    // is just behind it; the 360° view keeps its square where it is, so that the tags behind
    // the anchor stay on the map.
    emit bottomTop(rect, fullCircle ? rect.top() : -0.25);
}

void AoaView::on_comboBox_3_currentIndexChanged(int index) {
    if (m_form.graphicsView)
        m_form.graphicsView->m_circle_show = index == 1;
    on_pushButton_showRect_clicked();
    if (m_form.graphicsView)
        m_form.graphicsView->update();
}

void AoaView::on_pushButton_testTrack_clicked() {
    emit centerTop(-0.25);
}

void AoaView::on_pushButton_clearTrack_clicked() {
    m_busy = true;
    for (aoa_Tag_t* tag : qAsConst(m_aoa_para.tag_para))
        if (tag)
            viewitems::clearTag(tag->vw_aoapara.ellipse, tag->vw_aoapara.tagLabel, tag->vw_aoapara.histTrack,
                                m_track_num);
    m_busy = false;
}

void AoaView::tabBar2DTracktagHistoryShow() {
    if (m_track_show)
        return;
    m_busy = true;
    for (aoa_Tag_t* tag : qAsConst(m_aoa_para.tag_para))
        if (tag)
            viewitems::hideTrack(tag->vw_aoapara.histTrack, m_track_num);
    m_busy = false;
}

void AoaView::on_pushButton_coord_clicked() {
    new CMessageBox(uiText("Prompts", " 提示"), uiText("Prompts", "坐标系参数导入成功!!!!"), nullptr);
    s_twr_para_t& p = m_aoa_para.base_para;
    if (m_form.doubleSpinBox_7)
        p.coord.coord_H = m_form.doubleSpinBox_7->value();
    p.coord.coord_Show = isTicked(m_form.checkBox_8);
    p.origin.origin_Show = isTicked(m_form.checkBox_10);
    m_coord_height = 2 * mapgeometry::radius(p.coord);
    m_coord_show = p.coord.coord_Show;
    m_orgin_show = p.origin.origin_Show;
    on_pushButton_showRect_clicked();
    if (GraphicsView* map = m_form.graphicsView) {
        map->m_orgin_show = m_orgin_show;
        map->m_coord_show = m_coord_show;
        map->m_sector_show = m_coord_show;
    }
    placeAxisLabels();
}

void AoaView::on_pushButton_show_clicked() {
    new CMessageBox(uiText("Prompts", " 提示"), uiText("Prompts", "图标参数导入成功!!!!"), nullptr);
    s_twr_para_t& p = m_aoa_para.base_para;
    p.show.show_AncIco = isTicked(m_form.checkBox);
    p.show.show_TagName = isTicked(m_form.checkBox_3);
    m_show_anchIcon = p.show.show_AncIco;
    m_show_tagName = p.show.show_TagName;
    if (m_show_tagName)
        return;
    for (aoa_Tag_t* tag : qAsConst(m_aoa_para.tag_para))
        if (tag)
            viewitems::setShown(tag->vw_aoapara.tagLabel, false);
}

void AoaView::on_pushButton_track_clicked() {
    new CMessageBox(uiText("Prompts", " 提示"), uiText("Prompts", "轨迹参数导入成功!!!!"), nullptr);
    s_twr_para_t& p = m_aoa_para.base_para;
    if (m_form.spinBox_3)
        p.track.track_num = m_form.spinBox_3->value();
    p.track.track_Show = isTicked(m_form.checkBox_5);
    m_track_num = p.track.track_num;
    m_track_show = p.track.track_Show;
    tabBar2DTracktagHistoryShow();
}

void AoaView::on_pushButton_grid_clicked() {
    new CMessageBox(uiText("Prompts", " 提示"), uiText("Prompts", "地图参数导入成功!!!!"), nullptr);
    s_twr_para_t& p = m_aoa_para.base_para;
    if (m_form.doubleSpinBox_9)
        p.grid.grid_W = m_form.doubleSpinBox_9->value();
    if (m_form.doubleSpinBox_10)
        p.grid.grid_H = m_form.doubleSpinBox_10->value();
    p.grid.gird_Show = isTicked(m_form.checkBox_12);
    m_grid_width = p.grid.grid_W;
    m_grid_height = p.grid.grid_H;
    m_grid_show = p.grid.gird_Show;
    if (GraphicsView* map = m_form.graphicsView) {
        map->m_grid_width = mapgeometry::gridStep(m_grid_width);
        map->m_grid_height = mapgeometry::gridStep(m_grid_height);
        map->m_grid_show = m_grid_show;
    }
}

// ---------------------------------------------------------------------------
// Waveform page
// ---------------------------------------------------------------------------

void AoaView::tabBarWaveSettings() {}

void AoaView::on_pushButton_lookwave_clicked() {
    if (!m_form.comboBox || m_form.comboBox->currentText().isEmpty())
        return;
    if (m_form.widget_CH1)
        m_form.widget_CH1->initGraphName(m_waveform.curves = curveNames());
    if (m_form.pushButton_lookwave)
        m_form.pushButton_lookwave->setEnabled(false);
    m_waveform.start = true;
    m_waveform.tagid = m_form.comboBox->currentText().toULongLong(nullptr, 16);
}
