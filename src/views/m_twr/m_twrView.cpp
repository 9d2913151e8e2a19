// Minimal version of the view; see the header.
#include "m_twrView.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>

#include "AnchPos.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "Menu.h"
#include "Pthread_ReplayLog.h"
#include "SerialTool.h"
#include "Title.h"

m_twrView::m_twrView(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral(" Brenlow[TWRv3.6.3]"));
    viewsupport::buildFrame(this, &m_titleBar, &m_menuBar);
    viewsupport::loadBaseDisplayPara(base_para, baseParaFile());

    LocClient* client = Loc_CoreLayor::locClient();
    const bool chinese = client && client->global_para.language == QLatin1String("Chinese");
    const QString qm = QCoreApplication::applicationDirPath() +
                       (chinese ? QStringLiteral("/../translator/ch.qm") : QStringLiteral("/../translator/en.qm"));
    if (m_tran.load(qm))
        QCoreApplication::installTranslator(&m_tran);
}

m_twrView::~m_twrView() { viewsupport::saveBaseDisplayPara(base_para, baseParaFile()); }

QString m_twrView::baseParaFile() { return QStringLiteral("./config/mtwr/BasePara_Config.xml"); }

void m_twrView::showView() {
    QElapsedTimer elapsed;
    elapsed.start();
    LocClient* client = Loc_CoreLayor::locClient();
    viewsupport::setupTitle(m_titleBar, this);
    menuBarSettings();
    if (!m_cmdTimer)
        m_cmdTimer = new QTimer(this);
    if (client && client->_serialtool && !m_opened)
        connect(client->_serialtool, &SerialTool::ready_to_readData, this, &m_twrView::serial_readData);
    m_opened = true;
    show();
    qDebug() << "m_twrView" << "界面初始化耗时" << elapsed.elapsed() << "ms";
}

void m_twrView::menuBarSettings() {
    m_menuBar->pass_parameter();
    connect(m_menuBar, &Menu::ready_to_createLog, this, &m_twrView::log_create, Qt::UniqueConnection);
    connect(m_menuBar, &Menu::ready_to_changeLanguage, this, &m_twrView::language_change, Qt::UniqueConnection);
    LocClient* client = Loc_CoreLayor::locClient();
    if (client && client->t_ReplayLog)
        connect(client->t_ReplayLog, &Pthread_ReplayLog::Signal_add_log_msg, this, &m_twrView::serial_readData,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void m_twrView::log_create() {
    m_create_Log = true;
    if (LocClient* client = Loc_CoreLayor::locClient())
        client->_dbg_generateLogs("twr");
}

void m_twrView::language_change(QString strFile) {
    if (!m_tran.load(strFile))
        return;
    QCoreApplication::installTranslator(&m_tran);
}

void m_twrView::serial_readData(QByteArray data) {
    viewsupport::feedBytes(m_rx, data, true, ProcessTwr_readData,
                           [this](const CommunicationData_t& frame) { twr_analysData(frame); });
}

void m_twrView::twr_analysData(CommunicationData_t data) {
    if (m_create_Log)
        viewsupport::logFrame(data);
    if (!m_newVersion)
        return;
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(data.buf);
    const uint8_t type = frame_type(frame, data.len);
    if (type == Cmd_Type_uwb_Firmware_update) {
        viewsupport::forwardFirmwareFrame(data);
    } else if (type == Cmd_Type_twr_position_ancPos) {
        if (AnchPos* anchPos = Loc_CoreLayor::anchPos())
            anchPos->processAnchPosData(reinterpret_cast<uint8_t*>(data.buf) + FRAME_PAYLOAD_OFFSET,
                                       frame_payload_len(frame, data.len));
    }
}
