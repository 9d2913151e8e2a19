// Minimal version of the view; see the header.
#include "s_aoaView.h"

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

s_aoaView::s_aoaView(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral(" Brenlow [AOAv3.6.3]"));
    viewsupport::buildFrame(this, &m_titleBar, &m_menuBar);
    viewsupport::loadBaseDisplayPara(base_para, baseParaFile());
}

s_aoaView::~s_aoaView() { viewsupport::saveBaseDisplayPara(base_para, baseParaFile()); }

QString s_aoaView::baseParaFile() { return QStringLiteral("./config/maoa/BasePara_Config.xml"); }

void s_aoaView::showView() {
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
        connect(client->_serialtool, &SerialTool::ready_to_readData, this, &s_aoaView::serial_readData);
    m_opened = true;
    show();
    qDebug() << "s_aoaView" << "界面初始化耗时" << elapsed.elapsed() << "ms";
}

void s_aoaView::menuBarSettings() {
    m_menuBar->pass_parameter();
    connect(m_menuBar, &Menu::ready_to_createLog, this, &s_aoaView::log_create, Qt::UniqueConnection);
    LocClient* client = Loc_CoreLayor::locClient();
    if (client && client->t_ReplayLog)
        connect(client->t_ReplayLog, &Pthread_ReplayLog::Signal_add_log_msg, this, &s_aoaView::serial_readData,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void s_aoaView::log_create() {
    m_create_Log = true;
    if (LocClient* client = Loc_CoreLayor::locClient())
        client->_dbg_generateLogs("aoa");
}

void s_aoaView::serial_readData(QByteArray data) {
    viewsupport::feedBytes(m_rx, data, m_newVersion, ProcessAOA_readData,
                           [this](const CommunicationData_t& frame) { aoa_analysData(frame); });
}

void s_aoaView::aoa_analysData(CommunicationData_t data) {
    if (m_create_Log)
        viewsupport::logFrame(data);
    if (!m_newVersion)
        return;
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(data.buf);
    const uint8_t type = frame_type(frame, data.len);
    if (type == Cmd_Type_uwb_Firmware_update) {
        viewsupport::forwardFirmwareFrame(data);
    }
}
