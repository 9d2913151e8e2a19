// The TWR module view's console settings page and its link to the positioning engine.
#include "m_twrView.h"

#include <QRectF>

#include "GraphicsView.h"
#include "TwrEngineLink.h"
#include "TwrJsonReport.h"
#include "ui_m_twrView.h"

namespace {

// The page bound to the form's fields; the form's own signals may reach it before the view opens.
TwrConsolePage& page(TwrConsolePage& p, Ui::m_twrView* ui) {
    // A page with no method widget has never been bound, so whichever handler runs first binds it
    // to the form's widgets; later calls reuse that binding.
    if (!p.widgets().method)
        p.bind(twrConsoleWidgets(ui));
    return p;
}

} // namespace

void m_twrView::tabBarConsoleSettings() {
    page(m_consolePage, ui).fill(m_twr_para.base_para);
    // The engine link is started only once; later visits to the settings page keep the existing
    // client.
    if (!t_TcpClient)
        t_TcpClient = startTwrEngineLink(this);
}

void m_twrView::on_pushButton_coord_clicked() {
    // The success prompt is shown before the fields are read, whatever they hold.
    twrPrompt(QT_TRANSLATE_NOOP("Prompts", "坐标系参数导入成功!!!!"));
    page(m_consolePage, ui).readCoord(m_twr_para.base_para);
    // Order matters: the form's coordinate fields go into base_para first, then the map is rebuilt
    // from them, and only then is the view centred on the coordinate rectangle.
    twrApplyCoord(*this, m_twr_para.base_para, ui->graphicsView, m_twr_para.coord_para);
    ui->graphicsView->centerRect(QRectF(m_coord_x, m_coord_y, m_coord_width, m_coord_height));
}

void m_twrView::on_toolButton_map_clicked() {
    page(m_consolePage, ui).chooseFloorPlan(this, *this);
}

void m_twrView::on_pushButton_map_clicked() {
    page(m_consolePage, ui).applyFloorPlan(m_twr_para.base_para, *this, ui->graphicsView);
}

void m_twrView::on_pushButton_show_clicked() {
    twrPrompt(QT_TRANSLATE_NOOP("Prompts", "图标参数导入成功!!!!"));
    page(m_consolePage, ui).readShow(m_twr_para.base_para);
    twrApplyShow(*this, m_twr_para.base_para, m_twr_para.anch_para, m_twr_para.tag_para);
}

void m_twrView::on_pushButton_grid_clicked() {
    twrPrompt(QT_TRANSLATE_NOOP("Prompts", "地图参数导入成功!!!!"));
    page(m_consolePage, ui).readGrid(m_twr_para.base_para);
    takeGrid(m_twr_para.base_para, ui->graphicsView);
}

void m_twrView::on_pushButton_track_clicked() {
    twrPrompt(QT_TRANSLATE_NOOP("Prompts", "轨迹参数导入成功!!!!"));
    page(m_consolePage, ui).readTrack(m_twr_para.base_para);
    takeTrack(m_twr_para.base_para);
    // After the track settings change, the track switch is applied again, so tags already on the
    // map follow the new setting.
    tabBar2DTracktagHistoryShow();
}

void m_twrView::on_pushButton_arithmetic_clicked() {
    twrPrompt(QT_TRANSLATE_NOOP("Prompts", "定位算法导入成功!!!!"));
    page(m_consolePage, ui).readArithmetic(m_twr_para.base_para);
}

void m_twrView::on_pushButton_thirdTcp_clicked() {
    third_connect_t& link = m_twr_para.base_para.third_connect;
    if (!page(m_consolePage, ui).readEngine(link))
        return; // refused: the link is not asked to change either
    twrPrompt(QT_TRANSLATE_NOOP("Prompts", "第三方参数导入成功!!!!"));
    // The new address, port and auto-connect flag reach the TCP client only after readEngine has
    // accepted the form's values.
    emit ready_to_TcpClient_Connect_Set(link.IP, link.port, link.is_auto_connect);
}

void m_twrView::on_comboBox_currentIndexChanged(int index) {
    page(m_consolePage, ui).methodChanged(index);
}

void m_twrView::tarBarConsole_Update_TcpClientConnectState(bool state) {
    twrShowEngineState(ui->label_32, state);
    // The connection state is kept in the settings as well as shown on the label.
    m_twr_para.base_para.third_connect.state = state;
}

void m_twrView::twr_fillJsonData(hd_twrpara_t hd_twrpara, QString cmd_type, QString cmd) {
    // The record becomes a JSON report with the given type and command, wrapped for the TCP server
    // to send to its client.
    emit ready_to_tcpSever_send_data2TcpClinet(twrReportCarrier(twrJsonReport(hd_twrpara, cmd_type, cmd)));
}

void m_twrView::tabBarBaseUWBSettings() {}
