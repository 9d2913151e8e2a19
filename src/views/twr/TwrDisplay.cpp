/*
 * Supplies what the TWR views show: table header texts and widths sized by the layout's anchor
 * count, tag cell texts, waveform curve names, and one position log line per record.
 * TwrAnchorShare lends the view's anchor map to the self-positioning dialog. TwrDisplay works only
 * through the pointers in its Parts: the map scene with its axis labels, the anchor and tag rows
 * with their map items, edits of table cells, and showPosition, which carries each record to
 * curves, log, report, table row, dot, track, range circles and 3D point. insertTagRow gives the
 * tag one circle in every anchor's list, and showPosition later reaches that circle through the
 * tag's row number.
 */
#include "TwrDisplay.h"

#include <QDebug>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QTableWidget>

#include <cmath>
#include <cstdio>

#include "AnchPos.h"
#include "BoundedIndex.h"
#include "GraphicsView.h"
#include "Loc_CoreLayor.h"
#include "UiLanguage.h"

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

TwrTagColumns twrTagColumns(TwrLayout layout) { return TwrTagColumns{twrLayoutInfo(layout).anchorCount}; }

// Four columns (id, X, Y, Z), one for each width in twrAnchorTableWidths.
QStringList twrAnchorTableHeaders() {
    return {uiText("TwrDisplay", "基站ID"), uiText("TwrDisplay", "X轴\n(m)"), uiText("TwrDisplay", "Y轴\n(m)"),
            uiText("TwrDisplay", "Z轴\n(m)")};
}

namespace {

// The English names are longer than the Chinese ones ("Anchor 10" against "基站10").
int nameColumnWidth() {
    return interfaceIsEnglish() ? 120 : 100;
}

} // namespace

// Parallel to twrAnchorTableHeaders: the language-dependent name width, then 60 for each
// coordinate column.
QVector<int> twrAnchorTableWidths() { return {nameColumnWidth(), 60, 60, 60}; }

QStringList twrTagTableHeaders(TwrLayout layout) {
    // The layout's anchor count sets the number of distance headers, so the list length equals
    // cols.count(). With 16 anchors that is 6 + 16 + 9 = 31 headers; with 10 it is 25.
    const TwrTagColumns cols = twrTagColumns(layout);
    QStringList headers{uiText("TwrDisplay", "标签ID"),   uiText("TwrDisplay", "X轴\n(米)"),
                        uiText("TwrDisplay", "Y轴\n(米)"), uiText("TwrDisplay", "Z轴\n(米)"),
                        uiText("TwrDisplay", "标签名称"), uiText("TwrDisplay", "R95 \n(米)")};
    for (int i = 0; i < cols.anchors; ++i)
        headers << uiText("TwrDisplay", "基站%1\n 距离(m)").arg(i);
    // These nine headers sit at alarm(), battery(), charge() and sensor0() to sensor0()+5, in that
    // order.
    headers << uiText("TwrDisplay", "设备\n SOS报警") << uiText("TwrDisplay", "设备\n 电量值(V)")
            << uiText("TwrDisplay", "设备\n 充电状态") << uiText("TwrDisplay", "六轴\n 加速度X")
            << uiText("TwrDisplay", "六轴\n 加速度Y") << uiText("TwrDisplay", "六轴\n 加速度Z")
            << uiText("TwrDisplay", "六轴\n 陀螺仪X") << uiText("TwrDisplay", "六轴\n 陀螺仪Y")
            << uiText("TwrDisplay", "六轴\n 陀螺仪Z");
    return headers;
}

QVector<int> twrTagTableWidths(TwrLayout layout) {
    const TwrTagColumns cols = twrTagColumns(layout);
    // Widths run in the same order as the headers: six fixed columns, then one 60 per distance
    // column, then nine 70s for alarm, battery, charge and the six sensor words.
    QVector<int> widths{nameColumnWidth(), 60, 60, 60, 170, 70};
    // Appends cols.anchors copies of 60 at the end.
    widths.insert(widths.size(), cols.anchors, 60);
    widths.insert(widths.size(), 9, 70);
    return widths;
}

QString twrAlarmText(bool alarm) { return alarm ? uiText("DeviceCells", "报警") : uiText("DeviceCells", "未报警"); }

// Only 0 and 1 have their own texts. Any other value, negative ones included, shows the third
// text.
QString twrChargeText(int chargeState) {
    switch (chargeState) {
    case 0:
        return uiText("DeviceCells", "未充电");
    case 1:
        return uiText("DeviceCells", "正在充电");
    default:
        return uiText("DeviceCells", "充满电");
    }
}

// The id is substituted into the translated pattern, so tag 5 reads "标签5" in the Chinese
// interface.
QString twrTagName(int tagid) { return uiText("TwrDisplay", "标签%1").arg(tagid); }

// ---------------------------------------------------------------------------
// Waveform and position log
// ---------------------------------------------------------------------------

QStringList twrWaveformCurveNames() {
    // Makes 2 × TWR_WAVE_ANCHORS = 16 names. Curve i is anchor i's raw range and curve 8 + i its
    // filtered one, which is the numbering showPosition uses for curvePoint.
    QStringList names;
    for (int i = 0; i < TWR_WAVE_ANCHORS; ++i)
        names << uiText("TwrDisplay", "基站%1").arg(i);
    for (int i = 0; i < TWR_WAVE_ANCHORS; ++i)
        names << uiText("TwrDisplay", "基站%1(滤波)").arg(i);
    return names;
}

QByteArray twrPositionLogMessage(const hd_twrpara_t& hd) {
    // Every conversion in this format must match, one for one and in order, the arguments passed
    // in print. The casts there promote each field to the int, unsigned or double that %d, %X and
    // %lf read.
    static const char format[] =
        "hw:(timer:%d tagid:%d ancid:%d seq:%d mask:%04X acc:%d %d %d %d %d %d pitch:%.2f roll:%.2f yaw:%.2f "
        "rawrange:%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d pos_loc:%d %lf %lf %lf) "
        "sw:(kalmanrange:%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d pos_loc:%d %lf %lf %lf) "
        "rssi:(%d %d %d %d %d %d %d %d %lf %lf)\r\n";
    const auto& hw = hd.hw;
    const auto& s = hw.sensor;
    // Entries 0 to 15 of the raw and Kalman range arrays are printed, 16 each.
    const int* r = hw.range;
    const int* k = hd.sw.kalmanrange;
    const auto& q = hd.rssi;
    auto print = [&](char* buf, size_t size) {
        return std::snprintf(
            buf, size, format, int32_t(hw.timer), int(hw.tagid), int(hw.ancid), int(hw.seq), unsigned(hw.mask),
            int(s.a_x), int(s.a_y), int(s.a_z), int(s.g_x), int(s.g_y), int(s.g_z), double(s.pitch), double(s.roll),
            double(s.yaw), r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13], r[14],
            r[15], int(hw.Coord_valid), hw.pos_loc.x, hw.pos_loc.y, hw.pos_loc.z, k[0], k[1], k[2], k[3], k[4], k[5],
            k[6], k[7], k[8], k[9], k[10], k[11], k[12], k[13], k[14], k[15], int(hd.sw.Coord_valid), hd.sw.pos_loc.x,
            hd.sw.pos_loc.y, hd.sw.pos_loc.z, q.maxNoise, q.firstPathAmp1, q.stdNoise, q.firstPathAmp2,
            q.firstPathAmp3, q.maxGrowthCIR, q.rxPreamCount, q.firstPath, double(q.firstPath_Estimating),
            double(q.receive_Estimating));
    };
    // One extra byte for snprintf's terminating NUL. snprintf returns the length the full line
    // would need, which can exceed what was kept.
    char buf[TWR_POSITION_LOG_MAX + 1];
    const int needed = print(buf, sizeof buf);
    // A negative return is an encoding failure, and the caller gets an empty message.
    if (needed <= 0)
        return QByteArray();
    // For example, with needed = 1100 the buffer holds the first 1023 characters. Of those, 1021
    // are kept and "\r\n" is appended, which gives exactly TWR_POSITION_LOG_MAX bytes.
    if (needed > TWR_POSITION_LOG_MAX) {
        // Far-off values (a diverged solution printed in full) make a long line: it keeps its
        // line end, so the next record is not glued to it.
        QByteArray message(buf, TWR_POSITION_LOG_MAX - 2);
        message.append("\r\n");
        return message;
    }
    // Here needed ≤ 1023, so the whole line is in buf, and the NUL is left out.
    return QByteArray(buf, needed);
}

// ---------------------------------------------------------------------------
// Anchors shared with the self-positioning dialog
// ---------------------------------------------------------------------------

TwrAnchorShare::~TwrAnchorShare() {
    // The dialog's list is cleared only when it still compares equal to this view's map, so
    // anchors handed to it later by another view are left alone.
    AnchPos* dialog = Loc_CoreLayor::anchPos();
    if (dialog && !m_anchors.isEmpty() && dialog->m_anchPos_para.anch_para == m_anchors)
        dialog->m_anchPos_para.anch_para.clear();
}

bool TwrAnchorShare::openDialog() const {
    AnchPos* dialog = Loc_CoreLayor::anchPos();
    if (!dialog)
        return false;
    // The same records: the view and the dialog see one set of anchors.
    dialog->m_anchPos_para.anch_para = m_anchors;
    dialog->AnchPos_openView();
    return true;
}

// ---------------------------------------------------------------------------
// 2D map page
// ---------------------------------------------------------------------------

QRectF TwrDisplay::coordRect() const {
    const TwrMapFields* f = m.fields;
    return QRectF(f->m_coord_x, f->m_coord_y, f->m_coord_width, f->m_coord_height);
}

void TwrDisplay::makeScene(GraphicsView* map, QObject* owner) {
    // The owner is the scene's QObject parent and deletes it.
    auto* s = new QGraphicsScene(owner);
    // Every report moves items and resizes the tag's circles: a spatial index would be rebuilt
    // all the time, and nothing on the map is looked up by place.
    s->setItemIndexMethod(QGraphicsScene::NoIndex);
    // An explicit scene rect stops QGraphicsScene from growing its rect to the items' bounds, so
    // panning stays within panBounds().
    s->setSceneRect(GraphicsView::panBounds());
    *m.scene = s;
    // A null map still gets a stored scene and its axis labels.
    if (map)
        map->setScene(s);
    const TwrMapFields* f = m.fields;
    twr_Coord_t& coord = m.para->coord_para;
    coord.xLabel = viewitems::makeLabel(s, uiText("TwrDisplay", "X轴"), f->m_coord_show);
    // The X label goes at the right end of the x axis, 0.5 below it, and the Y label at the top of
    // the y axis, 2 to its left. With x = 0, y = 0, width 20 and height 10, the labels land at
    // (20, −0.5) and (−2, 10).
    coord.xLabel->setPos(f->m_coord_x + f->m_coord_width, f->m_coord_y - 0.5);
    coord.yLabel = viewitems::makeLabel(s, uiText("TwrDisplay", "Y轴"), f->m_coord_show);
    coord.yLabel->setPos(f->m_coord_x - 2.0, f->m_coord_y + f->m_coord_height);
}

void TwrDisplay::hideTracks() {
    // With tracks switched on nothing is hidden.
    if (m.fields->m_track_show)
        return;
    // The busy flag is true for the loop and cleared when pass leaves scope.
    TwrBusyPass pass(*m.busy);
    // qAsConst keeps the range-for from detaching the implicitly shared QMap. Null entries are
    // skipped.
    for (twr_Tag_t* tag : qAsConst(m.para->tag_para)) {
        if (tag)
            viewitems::hideTrack(tag->vw_twrpara.histTrack, m.fields->m_track_num);
    }
}

void TwrDisplay::clearTracks() {
    TwrBusyPass pass(*m.busy);
    for (twr_Tag_t* tag : qAsConst(m.para->tag_para)) {
        if (tag)
            viewitems::clearTag(tag->vw_twrpara.ellipse, tag->vw_twrpara.tagLabel, tag->vw_twrpara.histTrack,
                                m.fields->m_track_num);
    }
}

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

int TwrDisplay::maxAnchorRow() const { return twrLayoutInfo(m.layout).anchorCount - 1; }

void TwrDisplay::setUpTableHeaders() {
    viewitems::setColumns(m.anchTable, twrAnchorTableHeaders(), twrAnchorTableWidths());
    viewitems::setColumns(m.tagTable, twrTagTableHeaders(m.layout), twrTagTableWidths(m.layout));
}

void TwrDisplay::insertAnchorRow(int ridx, twr_Anch_t* anch) {
    // A null anchor gets neither a row nor map items.
    if (!anch)
        return;
    using viewitems::Cell;
    // Coordinates become editable two-decimal text with no check box. The name cell is not
    // editable, and its check box mirrors is_Show.
    auto number = [](double v) { return Cell{QString::number(v, 'f', 2), true, Cell::NoCheck}; };
    viewitems::insertRow(m.anchTable, ridx,
                         {Cell{anch->anchName, false, anch->is_Show ? Cell::Checked : Cell::Unchecked}, number(anch->x),
                          number(anch->y), number(anch->z)});
    const TwrMapFields* f = m.fields;
    // Icon and name each need both the map switch and the anchor's own is_Show.
    viewitems::makeAnchorItems(scene(), anch, f->m_show_anchIcon && anch->is_Show, f->m_show_anchName && anch->is_Show);
}

int TwrDisplay::insertTagRow(twr_Tag_t* tag) {
    if (!tag)
        return -1;
    using viewitems::Cell;
    const TwrTagColumns cols = twrTagColumns(m.layout);
    // One cell for every column of the layout, written by index through the column constants.
    QVector<Cell> cells(cols.count());
    cells[cols.id] = Cell{tag->eg_twrpara.tagName, false, Cell::Checked};
    cells[cols.name] = Cell{uiText("TwrDisplay", "自定义标签名称"), true, Cell::NoCheck};
    // Distance cells read "-" until the tag's first report fills them.
    for (int i = 0; i < cols.anchors; ++i)
        cells[cols.dist0 + i].text = QStringLiteral("-");
    // Identity, position, name and R95 first, then status and sensors, the distances last.
    QVector<int> order;
    // With 16 anchors the order is 0–5, then 22–30 (alarm() = 22, count() = 31), then the
    // distances 6–21.
    for (int c = cols.id; c <= cols.r95; ++c)
        order << c;
    for (int c = cols.alarm(); c < cols.count(); ++c)
        order << c;
    for (int c = cols.dist0; c < cols.alarm(); ++c)
        order << c;
    // The returned row becomes the tag's ridx, which showPosition uses both for table cells and
    // for the tag's range circle in every anchor's list.
    const int row = viewitems::appendRow(m.tagTable, cells, order);

    QGraphicsScene* s = scene();
    // Without a hue, every new tag is blue.
    const QColor colour = m.hue ? m.hue->next() : QColor(Qt::blue);
    vw_twrpara_t& vw = tag->vw_twrpara;
    vw.tagLabel = viewitems::makeLabel(s, tag->eg_twrpara.tagName, false);
    vw.ellipse = viewitems::makeDot(s, colour, false);
    viewitems::makeTrackRing(s, vw.histTrack, twrTrackRingLength(m.fields->m_track_num), colour);
    // One circle per anchor at the tag's row; the display step places and sizes it.
    int k = 0;
    for (twr_Anch_t* anch : qAsConst(m.para->anch_para)) {
        // k is the anchor's position in the map's key order, not its key. Positions at or past
        // TWR_MAX_ANCHORS get radius 0, so kalmanrange is never read past that bound.
        const double r = bounded::inRange(k, TWR_MAX_ANCHORS) ? tag->hd_twrpara.sw.kalmanrange[k] / 1000.0 : 0.0;
        ++k;
        // A null anchor gets no circle but still advances k, so k stays at the anchor's position.
        if (anch)
            anch->tagDistList.append(viewitems::makeRangeCircle(s, r, QPointF(0, 0), m.fields->m_show_anchDist));
    }
    return row;
}

void TwrDisplay::anchorCellChanged(int row, int column, const std::function<void()>& anchorsChanged) {
    // Rows past the layout's anchor count are ignored.
    if (row < 0 || row > maxAnchorRow() || !m.anchTable)
        return;
    // QMap::value gives nullptr for a missing key, and that case is rejected below.
    twr_Anch_t* anch = m.para->anch_para.value(row);
    QTableWidgetItem* item = m.anchTable->item(row, column);
    if (!anch || !item)
        return;
    const TwrMapFields* f = m.fields;
    auto changed = [&] {
        // Any accepted change, whether a check box or a coordinate, sets the smooth-axis flag
        // before the caller's callback runs.
        if (m.smoothAxisChange)
            *m.smoothAxisChange = true;
        if (anchorsChanged)
            anchorsChanged();
    };
    // Column 0 holds the name and the show check box. Toggling the box raises a cell change here.
    if (column == 0) {
        anch->is_Show = item->checkState() == Qt::Checked;
        viewitems::showAnchorItems(anch, f->m_show_anchIcon && anch->is_Show, f->m_show_anchName && anch->is_Show);
        changed();
        return;
    }
    // Only columns 1 to 3 (x, y, z) are handled from here on.
    if (column < 1 || column > 3)
        return;
    double* coord = column == 1 ? &anch->x : column == 2 ? &anch->y : &anch->z;
    bool ok = false;
    const double v = item->text().toDouble(&ok);
    // Text such as "abc" fails to parse, and "inf" parses but is not finite. Both get the stored
    // value back as two-decimal text.
    if (!ok || !std::isfinite(v)) {
        // An anchor at "inf" or "nan" would break every solution and its map items.
        item->setText(QString::number(*coord, 'f', 2));
        return;
    }
    *coord = v;
    // Map items move to the new coordinate before the cell text is rewritten.
    viewitems::placeAnchorItems(anch);
    // The rewrite runs this handler again with the two-decimal text, which is what is kept.
    item->setText(QString::number(v, 'f', 2));
    changed();
}

void TwrDisplay::tagCellChanged(int row, int column) {
    // Edits in every column other than the custom name are ignored, and a name edit is only
    // written to the debug output.
    if (column != TwrTagColumns::name || !m.tagTable)
        return;
    const QTableWidgetItem* item = m.tagTable->item(row, column);
    qDebug() << "修改名称" << row << column << (item ? item->text() : QString());
}

void TwrDisplay::setAnchorRowXY(uint16_t row, float x, float y) {
    // The row is unsigned, so only rows past the table's end are skipped. The z column is not
    // touched.
    if (!m.anchTable || row >= m.anchTable->rowCount())
        return;
    viewitems::setCellText(m.anchTable, row, 1, QString::number(x, 'f', 2));
    viewitems::setCellText(m.anchTable, row, 2, QString::number(y, 'f', 2));
}

// ---------------------------------------------------------------------------
// The display step
// ---------------------------------------------------------------------------

void TwrDisplay::showPosition(const hd_twrpara_t& hd, const Hooks& hooks,
                              const std::function<int(twr_Tag_t*)>& insertRow) {
    const auto& hw = hd.hw;
    const auto& sw = hd.sw;
    const uint16_t t = hw.tagid;

    // Past the bound a new tag gets nothing: no row, no map items, no curve, log or report.
    if (!bounded::mayHold(m.para->tag_para, int(t), TWR_MAX_TAGS)) {
        // A debug line is written only when refuse() returns a positive count. Without a pacer,
        // every refused record logs with count 1.
        const qint64 dropped = m.tagRefusals ? m.tagRefusals->refuse() : 1;
        if (dropped > 0)
            qDebug().noquote() << QStringLiteral("标签数量已满(%1), 不再显示新标签 %2, 丢弃帧数:%3")
                                      .arg(TWR_MAX_TAGS)
                                      .arg(t)
                                      .arg(dropped);
        return;
    }

    // 1. Curves of the watched tag: raw ranges first, then the filtered ones, for the anchors
    // that reported a range.
    if (hooks.curvePoint) {
        // Raw curves first, then the filtered ones, as the chart was given them.
        for (int i = 0; i < TWR_WAVE_ANCHORS; ++i) {
            // An anchor is plotted only when its bit in mask is set and its raw range is non-zero.
            // Mask 0x0005 plots anchors 0 and 2, and a range of 2350 plots as 2.35.
            if ((hw.mask & (1u << i)) && hw.range[i] != 0)
                hooks.curvePoint(i, hw.range[i] / 1000.0);
        }
        for (int i = 0; i < TWR_WAVE_ANCHORS; ++i) {
            // Filtered points use the same raw-mask and raw-range test, on curve 8 + i.
            if ((hw.mask & (1u << i)) && hw.range[i] != 0)
                hooks.curvePoint(TWR_WAVE_ANCHORS + i, sw.kalmanrange[i] / 1000.0);
        }
    }
    // 2. Position log.
    if (hooks.log)
        hooks.log(twrPositionLogMessage(hd));
    // 3. Report to the positioning engine, while its link is up.
    if (m.para->base_para.third_connect.state && sw.Coord_valid && hooks.report)
        hooks.report(hd);
    // 4. A tag's first report makes its record, row and map items.
    twr_Tag_t* tag = m.para->tag_para.value(t);
    // Curves, log and report have already run for this record, so a new tag's first record is
    // logged and reported before its row exists.
    if (!tag) {
        tag = new twr_Tag_t;
        m.para->tag_para.insert(t, tag);
        tag->eg_twrpara.is_Show = true;
        tag->eg_twrpara.tagName = twrTagName(t);
        // A caller-supplied row function takes the place of insertTagRow.
        tag->eg_twrpara.ridx = insertRow ? insertRow(tag) : insertTagRow(tag);
        qDebug() << "当前行数" << tag->eg_twrpara.ridx;
    }
    // 5. The tag's latest record.
    tag->hd_twrpara = hd;
    const int row = tag->eg_twrpara.ridx;

    // 6. The tag's row.
    const TwrTagColumns cols = twrTagColumns(m.layout);
    QTableWidget* table = m.tagTable;
    // Without a valid solution the position cells keep their last values, while status, sensor and
    // distance cells are still updated.
    if (sw.Coord_valid) {
        viewitems::setCellText(table, row, cols.x, QString::number(sw.pos_loc.x, 'f', 2));
        viewitems::setCellText(table, row, cols.y, QString::number(sw.pos_loc.y, 'f', 2));
        viewitems::setCellText(table, row, cols.z, QString::number(sw.pos_loc.z, 'f', 2));
    }
    viewitems::setCellText(table, row, cols.alarm(), twrAlarmText(hw.is_alarm));
    // The battery voltage is shown with three decimals.
    viewitems::setCellText(table, row, cols.battery(), QString::number(double(hw.battery_val), 'f', 3));
    viewitems::setCellText(table, row, cols.charge(), twrChargeText(hw.charge_state));
    const uint16_t sensor[6] = {hw.sensor.a_x, hw.sensor.a_y, hw.sensor.a_z,
                                hw.sensor.g_x, hw.sensor.g_y, hw.sensor.g_z};
    for (int i = 0; i < 6; ++i)
        viewitems::setCellText(table, row, cols.sensor0() + i, QString::number(sensor[i]));
    // Bounded both by the layout's distance columns and by the range array's bound.
    for (int i = 0; i < cols.anchors && i < TWR_MAX_ANCHORS; ++i)
        viewitems::setCellText(table, row, cols.dist0 + i, QString::number(sw.kalmanrange[i] / 1000.0, 'f', 2));

    // 7. Dot, name and track of a solved position.
    const TwrMapFields* f = m.fields;
    if (sw.Coord_valid) {
        // The busy flag is set only while the tag's items move.
        TwrBusyPass pass(*m.busy);
        const vec3d_t& p = sw.pos_loc;
        viewitems::placeTag(tag->vw_twrpara.ellipse, tag->vw_twrpara.tagLabel, QPointF(p.x, p.y), f->m_show_tagName);
        viewitems::advanceTrack(tag->vw_twrpara.histTrack, p.x, p.y, p.z, f->m_track_num, f->m_track_show);
    }

    // 8. The tag's range circle around every anchor, for every report: the tag's circle in each
    // anchor's list takes the new radius and place (it is not remade, see updateRangeCircleAt).
    int k = 0;
    for (twr_Anch_t* anch : qAsConst(m.para->anch_para)) {
        // The same position-in-map indexing as insertTagRow, so each anchor's list is walked in
        // the order it was filled.
        const double r = bounded::inRange(k, TWR_MAX_ANCHORS) ? tag->hd_twrpara.sw.kalmanrange[k] / 1000.0 : 0.0;
        ++k;
        if (!anch)
            continue;
        // The circle is centred on the anchor's current x, y. It is visible only when the distance
        // switch and the anchor's is_Show are both on.
        viewitems::updateRangeCircleAt(scene(), anch->tagDistList, row, r, QPointF(anch->x, anch->y),
                                       f->m_show_anchDist && anch->is_Show);
    }

    // 9. The tag's 3D track gets solved positions only: an unsolved record carries no position.
    if (m.para->base_para.scatter3D.enable && sw.Coord_valid && hooks.point3D)
        hooks.point3D(t, sw.pos_loc);
}
