/*
 * Draws a distance view's map and device table and applies its three display buttons. Settings
 * flow from the base settings into the view's fields and on to the map widget, either at load or
 * per button, and each button first reads its widgets back into the base settings. setWidgets must
 * come before makeScene, or the scene never reaches the map widget. makeScene must come before
 * inserting peers, whose labels and circles go into its scene.
 */
#include "DistanceMap.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QTableWidget>

#include "CMessageBox.h"
#include "GraphicsView.h"
#include "MapGeometry.h"
#include "UiLanguage.h"
#include "ViewItems.h"

namespace distance {

namespace {

QString pick(const char* chinese, const char* english) {
    // The language is read at every call, so texts made before a language change stay in the old
    // language.
    return interfaceIsEnglish() ? QString::fromUtf8(english) : QString::fromUtf8(chinese);
}

} // namespace

QString typeText(int devType) {
    switch (devType) {
    case 0:
        return pick("学习板", "Learning Board");
    case 1:
        return pick("手环", "Wristband");
    default:
        return pick("遥控器", "Remote Control");
    }
}

QString modeText(int devMode) { return devMode == 1 ? pick("基站", "Anchor") : pick("标签", "Tag"); }

QString chargeText(int state) {
    switch (state) {
    case 0:
        return pick("未充电", "Not Charging");
    case 1:
        return pick("正在充电", "Charging");
    default:
        return pick("充满电", "Fully Charged");
    }
}

QStringList peerTableHeaders() {
    return {pick("设备ID", "Device ID"),         pick("设备距离(m)", "Distance (m)"),
            pick("设备类型", "Device Type"),     pick("设备模式", "Device Mode"),
            pick("设备\n 电量值(V)", "Device\nBattery (V)"), pick("设备\n 充电状态", "Device\nCharging Status")};
}

QString distanceText(double metres) { return QString::number(metres, 'f', 2); }

QString batteryText(double volts) { return QString::number(volts, 'f', 3); }

} // namespace distance

using namespace distance;

QRectF DistanceMapFields::mapSquare() const {
    const double h = m_coord_height;
    return QRectF(-h / 2, -h / 2, h, h);
}

DistanceMap::DistanceMap(DistanceMapFields& fields, s_twr_para_t& para) : m_f(fields), m_para(para) {}

void DistanceMap::takeLoadedSettings() {
    m_f.m_grid_width = m_para.grid.grid_W;
    m_f.m_grid_height = m_para.grid.grid_H;
    m_f.m_grid_show = m_para.grid.gird_Show;
    // The fields keep the raw grid values while the map widget gets them through gridStep, and the
    // square's side is twice what mapgeometry::radius gives.
    m_f.m_coord_height = 2 * mapgeometry::radius(m_para.coord);
    m_f.m_orgin_show = m_para.origin.origin_Show;
    m_f.m_show_anchIcon = m_para.show.show_AncIco;
    m_f.m_show_tagName = m_para.show.show_TagName;
    if (GraphicsView* map = m_w.map) {
        map->m_grid_show = m_f.m_grid_show;
        map->m_orgin_show = m_f.m_orgin_show;
        map->m_grid_width = mapgeometry::gridStep(m_f.m_grid_width);
        map->m_grid_height = mapgeometry::gridStep(m_f.m_grid_height);
    }
}

QGraphicsScene* DistanceMap::makeScene() {
    // A second call returns the first scene unchanged and does not give it to the map widget
    // again.
    if (m_f.m_Positon_scene)
        return m_f.m_Positon_scene;
    m_f.m_Positon_scene = new QGraphicsScene();
    // Every report moves the peers' names and resizes their circles: a spatial index would be
    // rebuilt all the time; the map's items are few enough to be found without one.
    m_f.m_Positon_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_f.m_Positon_scene->setSceneRect(GraphicsView::panBounds());
    if (m_w.map)
        m_w.map->setScene(m_f.m_Positon_scene);
    // The icon's opacity follows the setting only at this moment; showClicked leaves it alone
    // afterwards.
    viewitems::makeAnchorIcon(m_f.m_Positon_scene, QPointF(0, 0), m_f.m_show_anchIcon);
    return m_f.m_Positon_scene;
}

void DistanceMap::fitToSquare() {
    if (m_fit)
        m_fit(m_f.mapSquare());
}

void DistanceMap::showSettings() {
    // Missing widgets are skipped, so the others are still filled.
    auto tick = [](QCheckBox* box, bool on) {
        if (box)
            box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    if (m_w.radius)
        m_w.radius->setValue(m_para.coord.coord_H);
    tick(m_w.origin, m_para.origin.origin_Show);
    if (m_w.gridWidth)
        m_w.gridWidth->setValue(m_para.grid.grid_W);
    if (m_w.gridHeight)
        m_w.gridHeight->setValue(m_para.grid.grid_H);
    tick(m_w.gridShow, m_para.grid.gird_Show);
    tick(m_w.anchorIcon, m_para.show.show_AncIco);
    tick(m_w.tagName, m_para.show.show_TagName);
}

namespace {

// Room a text needs in a header or a cell: its widest line and the padding the table style adds.
int neededWidth(const QFontMetrics& metrics, const QStringList& texts, int padding) {
    int widest = 0;
    for (const QString& t : texts)
        widest = qMax(widest, metrics.size(0, t).width());
    return widest + padding;
}

} // namespace

void DistanceMap::setUpTable(const QStringList& headers, const QVector<int>& widths) {
    QTableWidget* table = m_w.table;
    if (!table)
        return;
    // A column is as wide as given, or wider where its header or one of its texts would not fit
    // (the English texts are longer than the Chinese ones the widths were made for).
    QVector<int> fitted = widths;
    const QFontMetrics headerMetrics(table->horizontalHeader()->font());
    const QFontMetrics cellMetrics(table->font());
    const QHash<int, QStringList> cellTexts = {
        {ColumnOtherType, {typeText(0), typeText(1), typeText(2)}},
        {ColumnOtherMode, {modeText(0), modeText(1)}},
        {ColumnOtherCHRG, {chargeText(0), chargeText(1), chargeText(2)}},
    };
    // Only columns that have a given width are fitted, and a column without listed texts measures
    // as the padding alone. For example, a 70-pixel charge column whose header line "Charging
    // Status" is 95 pixels wide becomes 101.
    for (int c = 0; c < fitted.size(); ++c) {
        fitted[c] = qMax(fitted[c], neededWidth(headerMetrics, {headers.value(c)}, 6));
        fitted[c] = qMax(fitted[c], neededWidth(cellMetrics, cellTexts.value(c), 18));
    }
    viewitems::setColumns(table, headers, fitted);
    table->setColumnHidden(ColumnIDr, true);
}

int DistanceMap::insertPeerRow(const QString& name, QGraphicsSimpleTextItem** label) {
    using viewitems::Cell;
    // Apart from the name and the "-" in the charge cell, every cell is a default Cell until the
    // first report fills it.
    const int row = viewitems::appendRow(m_w.table, {Cell{name, false, Cell::Checked}, Cell{}, Cell{}, Cell{},
                                                     Cell{}, Cell{QStringLiteral("-")}});
    // The label goes into m_Positon_scene, so makeScene must have run; the label starts hidden.
    QGraphicsSimpleTextItem* item = viewitems::makeLabel(m_f.m_Positon_scene, name, false);
    if (label)
        *label = item;
    return row;
}

void DistanceMap::showPeer(int row, QGraphicsSimpleTextItem* label, QGraphicsEllipseItem*& circle,
                           const PeerReport& report) {
    // A report of 2.5 m writes "2.50", places the label at labelPos(0, 2.5) and draws a circle of
    // radius 2.5 about the origin.
    const double d = report.distance;
    viewitems::setCellText(m_w.table, row, ColumnOtherDist, distanceText(d));
    viewitems::setCellText(m_w.table, row, ColumnOtherType, typeText(report.devType));
    viewitems::setCellText(m_w.table, row, ColumnOtherMode, modeText(report.devMode));
    viewitems::setCellText(m_w.table, row, ColumnOtherBattery, batteryText(report.battery));
    viewitems::setCellText(m_w.table, row, ColumnOtherCHRG, chargeText(report.chargeState));
    if (label) {
        // The name stands on the circle, above the origin.
        label->setPos(viewitems::labelPos(QPointF(0, d)));
        // Visibility follows the name setting at every report, which is how names return after the
        // switch is turned back on.
        viewitems::setShown(label, m_f.m_show_tagName);
    }
    // The circle is a reference into the peer's record, so the first report stores the circle made
    // here and later reports update it.
    viewitems::updateRangeCircle(m_f.m_Positon_scene, circle, d, QPointF(0, 0), true);
}

void DistanceMap::clearTrackClicked(const QVector<PeerItems>& peers) {
    for (const PeerItems& p : peers) {
        // A peer without a circle was never reported, so its label is still hidden from creation.
        if (!p.circle)
            continue;
        viewitems::setShown(p.circle, false);
        viewitems::setShown(p.label, false);
    }
}

void DistanceMap::confirm(const QString& text) {
    // Shown before the values are taken, and left to the user; it deletes itself when closed.
    new CMessageBox(uiText("Prompts", " 提示"), text, nullptr);
}

namespace {

// A missing box keeps the current setting, and a partly checked box counts as on.
bool isOn(const QCheckBox* box, bool otherwise) { return box ? box->checkState() != Qt::Unchecked : otherwise; }

} // namespace

void DistanceMap::coordClicked() {
    confirm(uiText("Prompts", "坐标系参数导入成功!!!!"));
    if (m_w.radius)
        m_para.coord.coord_H = m_w.radius->value();
    m_para.origin.origin_Show = isOn(m_w.origin, m_para.origin.origin_Show);
    m_f.m_coord_height = 2 * mapgeometry::radius(m_para.coord);
    m_f.m_orgin_show = m_para.origin.origin_Show;
    // The fit follows the m_coord_height update, so the map fits the new square rather than the
    // old one.
    fitToSquare();
    if (m_w.map)
        m_w.map->m_orgin_show = m_f.m_orgin_show;
}

void DistanceMap::showClicked(const QVector<PeerItems>& peers) {
    confirm(uiText("Prompts", "图标参数导入成功!!!!"));
    m_para.show.show_AncIco = isOn(m_w.anchorIcon, m_para.show.show_AncIco);
    m_para.show.show_TagName = isOn(m_w.tagName, m_para.show.show_TagName);
    m_f.m_show_anchIcon = m_para.show.show_AncIco;
    m_f.m_show_tagName = m_para.show.show_TagName;
    // Names switched on need nothing here, because each label reappears at its peer's next
    // showPeer.
    if (m_f.m_show_tagName)
        return;
    for (const PeerItems& p : peers)
        viewitems::setShown(p.label, false);
}

void DistanceMap::gridClicked() {
    confirm(uiText("Prompts", "地图参数导入成功!!!!"));
    if (m_w.gridWidth)
        m_para.grid.grid_W = m_w.gridWidth->value();
    if (m_w.gridHeight)
        m_para.grid.grid_H = m_w.gridHeight->value();
    m_para.grid.gird_Show = isOn(m_w.gridShow, m_para.grid.gird_Show);
    m_f.m_grid_width = m_para.grid.grid_W;
    m_f.m_grid_height = m_para.grid.grid_H;
    m_f.m_grid_show = m_para.grid.gird_Show;
    // No repaint is requested, so the new grid shows only at the map's next repaint.
    if (GraphicsView* map = m_w.map) {
        map->m_grid_width = mapgeometry::gridStep(m_f.m_grid_width);
        map->m_grid_height = mapgeometry::gridStep(m_f.m_grid_height);
        map->m_grid_show = m_f.m_grid_show;
    }
}
