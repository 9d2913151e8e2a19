// The TWR module view's 2D map page, its anchor and tag tables, its waveform page and the
// display step of every solved position record, on what both TWR views share (TwrDisplay).
#include "m_twrView.h"

#include <QGraphicsScene>

#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "ui_m_twrView.h"
#include "widgetplot2d.h"

// Each call builds a fresh TwrDisplay that points at this view's parameters, scene, flags and
// tables, so whatever it changes lands in the view's own members.
TwrDisplay m_twrView::twrDisplay() {
    TwrDisplay::Parts parts;
    parts.layout = TwrLayout::Module;
    parts.para = &m_twr_para;
    parts.fields = this;
    parts.scene = &m_Positon_scene;
    parts.busy = &m_busy;
    parts.smoothAxisChange = &m_smoothAxis_change;
    parts.hue = &m_tagHue;
    parts.tagRefusals = &m_tagRefusals;
    parts.anchTable = ui->tableWidget_anchTable;
    parts.tagTable = ui->tableWidget_tagTable;
    return TwrDisplay(parts);
}

// --- 2D map page ---

void m_twrView::tabBar2DTrackSettings() {
    TwrDisplay display = twrDisplay();
    display.makeScene(ui->graphicsView, this);
    // UniqueConnection keeps repeated visits to this page from connecting the same signal twice,
    // which would otherwise centre the view once per connection on every emit.
    connect(this, SIGNAL(centerAt(double, double)), ui->graphicsView, SLOT(centerAt(double, double)),
            Qt::UniqueConnection);
    connect(this, SIGNAL(centerRect(QRectF)), ui->graphicsView, SLOT(centerRect(QRectF)), Qt::UniqueConnection);
    // The signals must already be connected here, or this first centring would reach no slot.
    emit centerRect(display.coordRect());
}

void m_twrView::tabBar2DTracktagHistoryShow() { twrDisplay().hideTracks(); }

void m_twrView::on_pushButton_showRect_clicked() { emit centerRect(twrDisplay().coordRect()); }

void m_twrView::on_pushButton_clearTrack_clicked() { twrDisplay().clearTracks(); }

void m_twrView::on_pushButton_ancAutoPos_clicked() { m_anchorShare.openDialog(); }

// --- Tables ---

void m_twrView::tabBarConsoleTableSettings() {
    TwrDisplay display = twrDisplay();
    display.setUpTableHeaders();
    // Each anchor goes in with its map key as the row.
    for (auto it = m_twr_para.anch_para.cbegin(); it != m_twr_para.anch_para.cend(); ++it)
        tarBarConsole_InsertAnchTable(it.key(), it.value());
    // Connected after the rows are in, so filling them runs no handler.
    connect(ui->tableWidget_anchTable, SIGNAL(cellChanged(int, int)), this,
            SLOT(on_tarBarConsole_anchTable_Changed(int, int)), Qt::UniqueConnection);
    connect(ui->tableWidget_tagTable, SIGNAL(cellChanged(int, int)), this,
            SLOT(on_tarBarConsole_tagTable_Changed(int, int)), Qt::UniqueConnection);
}

void m_twrView::tarBarConsole_InsertAnchTable(int row, twr_Anch_t* anch) { twrDisplay().insertAnchorRow(row, anch); }

int m_twrView::tarBarConsole_InsertTagTable(twr_Tag_t* tag) { return twrDisplay().insertTagRow(tag); }

void m_twrView::on_tarBarConsole_anchTable_Changed(int row, int column) {
    // After an anchor cell edit is applied, the 3D anchors are redrawn with the current axis
    // setting.
    twrDisplay().anchorCellChanged(row, column,
                                   [this] { tabBar3DAncUpdate(m_twr_para.base_para.scatter3D.show_axisAnc); });
}

void m_twrView::on_tarBarConsole_tagTable_Changed(int row, int column) { twrDisplay().tagCellChanged(row, column); }

void m_twrView::twr_processAncPosData(uint16_t anch_Addr16, float x, float y) {
    twrDisplay().setAnchorRowXY(anch_Addr16, x, y);
}

// --- Waveform page ---

void m_twrView::on_pushButton_lookwave_clicked() {
    // The curve names are set and given to the chart before start is raised, so a record arriving
    // after start already finds them in place.
    m_waveform.curves = twrWaveformCurveNames();
    ui->widget_CH1->initGraphName(m_waveform.curves);
    ui->pushButton_lookwave->setEnabled(false);
    m_waveform.start = true;
    // Only records whose tag id equals this value feed the chart.
    m_waveform.tagid = uint16_t(ui->spinBox_4->value());
}

// --- The display step ---

void m_twrView::twr_processPositionData(hd_twrpara_t hd_twrpara) {
    TwrDisplay::Hooks hooks;
    // The chart hook is set only while the waveform is running and the record comes from the
    // chosen tag; otherwise curvePoint stays empty.
    if (m_waveform.start && m_waveform.tagid == hd_twrpara.hw.tagid) {
        WidgetPlot2D* chart = ui->widget_CH1;
        const QStringList curves = m_waveform.curves;
        // curves.value(curve) yields an empty name for an index past the list instead of failing.
        hooks.curvePoint = [chart, curves](int curve, double metres) { chart->addData(curves.value(curve), metres); };
    }
    if (m_create_Log) {
        // Logging needs both the log switch and a client; if locClient() returns null the hook
        // stays unset.
        if (LocClient* log = Loc_CoreLayor::locClient())
            hooks.log = [log](const QByteArray& message) { log->_dbg_printf("%s", message.constData()); };
    }
    hooks.report = [this](const hd_twrpara_t& hd) {
        twr_fillJsonData(hd, QStringLiteral("rpt"), QStringLiteral("update"));
    };
    hooks.point3D = [this](uint16_t tagid, const vec3d_t& pos) { tabBar3DTagUpdate(tagid, pos); };
    // The view's own tag-row insert is handed to showPosition as a callback, returning what
    // tarBarConsole_InsertTagTable returns.
    twrDisplay().showPosition(hd_twrpara, hooks, [this](twr_Tag_t* tag) { return tarBarConsole_InsertTagTable(tag); });
}
