#include "ProductView.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

#include "AnchPos.h"
#include "CmdQueue.h"
#include "Console.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "Menu.h"
#include "Pthread_ReplayLog.h"
#include "SerialTool.h"
#include "Title.h"
#include "Upgrade.h"

ProductView::ProductView(Family family, QWidget* parent) : QWidget(parent), m_family(std::move(family)) {}

void ProductView::setUpThinWindow() {
    Title* title = nullptr;
    Menu* menu = nullptr;
    viewsupport::buildFrame(this, &title, &menu);
    loadBasePara(base_para, m_family.baseParaFile, m_family.baseParaLayout);
    setUpWindow(title, menu);
}

void ProductView::setUpWindow(Title* title, Menu* menu) {
    m_titleBar = title;
    m_menuBar = menu;
    setAttribute(Qt::WA_QuitOnClose, true);
    setWindowFlags(Qt::FramelessWindowHint);
    viewsupport::placeOnScreen(this);
    if (m_family.has(OwnTranslator)) {
        LocClient* client = Loc_CoreLayor::locClient();
        const bool chinese = client && client->global_para.language == QLatin1String("Chinese");
        language_change(
            QCoreApplication::applicationDirPath() +
            (chinese ? QStringLiteral("/../translator/ch.qm") : QStringLiteral("/../translator/en.qm")));
    }
}

// Also a view that was never shown writes its settings; no accessor is used here, the global
// settings object is gone by now.
ProductView::~ProductView() {
    if (!m_family.baseParaFile.isEmpty())
        saveBasePara(base_para, m_family.baseParaFile, m_family.baseParaLayout);
}

void ProductView::showView() {
    if (m_opened) {
        show();
        return;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    LocClient* client = Loc_CoreLayor::locClient();
    if (client && m_family.has(ProtocolFromSettings))
        m_newVersion = client->global_para.adp_newVersion;
    viewsupport::setupTitle(m_titleBar, this, m_family.title);
    menuBarSettings();
    // Commands go out framed for the protocol generation the view runs, on whichever link the
    // Console sends through.
    m_cmdQueue = new CmdQueue(
        [this](Cmd_Type_e type, const QByteArray& bytes) {
            if (Console* console = Loc_CoreLayor::console())
                console->Console_sendAtData(type, bytes, m_newVersion);
        },
        this);
    if (client && client->_serialtool)
        connect(client->_serialtool, &SerialTool::ready_to_readData, this, &ProductView::serial_readData);
    m_opened = true;
    show();
    qDebug() << metaObject()->className() << "界面初始化耗时" << elapsed.elapsed() << "ms";
}

void ProductView::menuBarSettings() {
    m_menuBar->pass_parameter();
    connect(m_menuBar, &Menu::ready_to_createLog, this, &ProductView::log_create, Qt::UniqueConnection);
    if (m_family.has(OwnTranslator))
        connect(m_menuBar, &Menu::ready_to_changeLanguage, this, &ProductView::language_change,
                Qt::UniqueConnection);
    LocClient* client = Loc_CoreLayor::locClient();
    if (client && client->t_ReplayLog)
        connect(client->t_ReplayLog, &Pthread_ReplayLog::Signal_add_log_msg, this,
                &ProductView::replay_readData,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void ProductView::cmd_insert(QByteArray commond, QByteArray detail_cmd, Cmd_Type_e cmd_type, int times) {
    if (m_cmdQueue)
        m_cmdQueue->cmd_insert(commond, detail_cmd, cmd_type, times);
}

void ProductView::cmd_remove(QByteArray commond) {
    if (m_cmdQueue)
        m_cmdQueue->cmd_remove(commond);
}

void ProductView::log_create() {
    m_create_Log = true;
    if (LocClient* client = Loc_CoreLayor::locClient())
        client->_dbg_generateLogs(m_family.logName.constData());
}

void ProductView::language_change(QString file) {
    const bool loaded = m_tran.load(file);
    if (loaded) {
        QCoreApplication::installTranslator(&m_tran);
        retranslate();
    }
    qDebug() << m_family.logName << loaded << file;
}

void ProductView::serial_readData(QByteArray data) {
    const bool newFrames = m_newVersion || m_family.has(NewProtocolDecoder);
    viewsupport::feedBytes(m_rx, data, newFrames, m_family.decoder,
                           [this](const CommunicationData_t& frame) { routeFrame(frame); });
}

void ProductView::replay_readData(QByteArray data) {
    const Upgrade::ReplayedInput replayed;
    serial_readData(data);
}

void ProductView::routeFrame(const CommunicationData_t& data) {
    if (m_create_Log)
        viewsupport::logFrame(data);
    if (m_newVersion) {
        const uint8_t* frame = reinterpret_cast<const uint8_t*>(data.buf);
        const uint8_t type = frame_type(frame, data.len);
        if (type == Cmd_Type_uwb_Firmware_update ||
            (m_family.has(CloudFirmwareFrames) && type == Cmd_Type_cloud_Firmware_update)) {
            viewsupport::forwardFirmwareFrame(data);
            return;
        }
        if (m_family.has(AnchorDistanceFrames) && type == Cmd_Type_twr_position_ancPos) {
            if (AnchPos* anchPos = Loc_CoreLayor::anchPos()) {
                CommunicationData_t copy = data;
                anchPos->processAnchPosData(reinterpret_cast<uint8_t*>(copy.buf) + FRAME_PAYLOAD_OFFSET,
                                            frame_payload_len(frame, data.len));
            }
            return;
        }
    }
    analysFrame(data);
}

void ProductView::analysFrame(const CommunicationData_t& data) {
    viewsupport::reportInvalidFrame(data, m_newVersion);
}
