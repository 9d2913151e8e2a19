// Minimal version of the view; see the header.
#include "t_deoView.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>

#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "Menu.h"
#include "Pthread_ReplayLog.h"
#include "SerialTool.h"
#include "Title.h"

t_deoView::t_deoView(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral(" Brenlow[DEOv3.6.3]"));
    viewsupport::buildFrame(this, &m_titleBar, &m_menuBar);
    viewsupport::loadBaseDisplayPara(base_para, baseParaFile());
}

t_deoView::~t_deoView() { viewsupport::saveBaseDisplayPara(base_para, baseParaFile()); }

QString t_deoView::baseParaFile() { return QStringLiteral("./config/deo/BasePara_Config.xml"); }

void t_deoView::showView() {
    QElapsedTimer elapsed;
    elapsed.start();
    LocClient* client = Loc_CoreLayor::locClient();
    if (client)
        m_newVersion = client->global_para.adp_newVersion;
    viewsupport::setupTitle(m_titleBar, this);
    menuBarSettings();
    if (!m_cmdTimer)
        m_cmdTimer = new QTimer(this);
    if (client && client->_serialtool && !m_opened)
        connect(client->_serialtool, &SerialTool::ready_to_readData, this, &t_deoView::serial_readData);
    m_opened = true;
    show();
    qDebug() << "t_deoView" << "界面初始化耗时" << elapsed.elapsed() << "ms";
}

void t_deoView::menuBarSettings() {
    m_menuBar->pass_parameter();
    connect(m_menuBar, &Menu::ready_to_createLog, this, &t_deoView::log_create, Qt::UniqueConnection);
    LocClient* client = Loc_CoreLayor::locClient();
    if (client && client->t_ReplayLog)
        connect(client->t_ReplayLog, &Pthread_ReplayLog::Signal_add_log_msg, this, &t_deoView::serial_readData,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void t_deoView::log_create() {
    m_create_Log = true;
    if (LocClient* client = Loc_CoreLayor::locClient())
        client->_dbg_generateLogs("deo");
}

void t_deoView::serial_readData(QByteArray data) {
    viewsupport::feedBytes(m_rx, data, m_newVersion, ProcessDEO_readData,
                           [this](const CommunicationData_t& frame) { deo_analysData(frame); });
}

void t_deoView::deo_analysData(CommunicationData_t data) {
    if (m_create_Log)
        viewsupport::logFrame(data);
    if (!m_newVersion)
        return;
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(data.buf);
    const uint8_t type = frame_type(frame, data.len);
    if (type == Cmd_Type_uwb_Firmware_update) {
        viewsupport::forwardFirmwareFrame(data);
    } else if (type == Cmd_Type_deo_position_high) {
        deo_analysHighPositionData(data);
    }
}

void t_deoView::deo_analysHighPositionData(CommunicationData_t data) {
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(data.buf);
    const int payloadLen = frame_payload_len(frame, data.len);
    const deo_hposition_t pos = deo_hposition_decode(frame_payload(frame), payloadLen);
    QString line = QStringLiteral("Online Cnt:%1, timer:%2, sn:%3, addr:,%4 ")
                       .arg(pos.onlineCnt)
                       .arg(pos.timer)
                       .arg(pos.sn)
                       .arg(pos.addr16);
    for (const deo_htof_t& tof : pos.tof_Ax)
        line += QStringLiteral("id:%1,%2 ").arg(deo_dev2_para_decode(tof.dev_para).dev_id).arg(tof.distance);
    // The line is data, never a format.
    if (LocClient* client = Loc_CoreLayor::locClient())
        client->_dbg_log2logPrintf("%s", line.toUtf8().constData());
}
