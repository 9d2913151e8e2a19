#include "ProductView.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTabWidget>

#include "AnchPos.h"
#include "AtomicSave.h"
#include "CMessageBox.h"
#include "CmdQueue.h"
#include "Console.h"
#include "FrameSource.h"
#include "LineLimiter.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "Menu.h"
#include "NetworkTool.h"
#include "Pthread_ReplayLog.h"
#include "RawValueKeeper.h"
#include "SerialTool.h"
#include "Title.h"
#include "UiLanguage.h"
#include "Upgrade.h"

ProductView::ProductView(Family family, QWidget* parent) : QWidget(parent), m_family(std::move(family)) {
    if (!m_family.baseParaFile.isEmpty())
        m_settingsFiles << m_family.baseParaFile;
    // Made with the view, so that a reply arriving before the view opens (a replay, a test)
    // finds the queue. Commands go out framed for the protocol generation the view runs, to the
    // device their batch is for.
    m_cmdQueue = new CmdQueue(
        [this](Cmd_Type_e type, const QByteArray& bytes, const LinkDevice& to) {
            if (Console* console = Loc_CoreLayor::console())
                console->Console_sendAtData(type, bytes, m_newVersion, to);
        },
        this);
    setAttribute(Qt::WA_QuitOnClose, true);
    // Before the view has any child: new window flags make Qt resolve the style of every widget
    // under the window again.
    setWindowFlags(Qt::FramelessWindowHint);
    // Installed before the form exists, so the form takes its texts through it when it is made.
    if (m_family.has(OwnTranslator)) {
        LocClient* client = Loc_CoreLayor::locClient();
        const bool chinese = client && client->global_para.language == QLatin1String("Chinese");
        language_change(
            QCoreApplication::applicationDirPath() +
            (chinese ? QStringLiteral("/../translator/ch.qm") : QStringLiteral("/../translator/en.qm")));
    }
}

void ProductView::ensureForm() const {
    if (m_formState != FormState::NotMade)
        return;
    auto* self = const_cast<ProductView*>(this); // views are never made const
    self->m_formState = FormState::Making;
    self->buildForm();
    self->m_formState = FormState::Made;
}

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
    // Pages scroll on a screen too small for them, before the window is fitted to the screen.
    if (auto* tabs = findChild<QTabWidget*>(QStringLiteral("tabWidget")))
        viewsupport::scrollPages(tabs);
    viewsupport::placeOnScreen(this);
}

void ProductView::setUpLinkPanel(const LinkPanel::Widgets& widgets) {
    LinkPanel::Widgets w = widgets;
    w.clicksBoundByName = true;
    m_linkPanel = new LinkPanel(w, this);
}

// Also a view that was never shown writes its settings; no accessor is used here, the global
// settings object is gone by now.
ProductView::~ProductView() {
    if (!m_family.baseParaFile.isEmpty())
        saveBasePara(base_para, m_family.baseParaFile, m_family.baseParaLayout);
}

void ProductView::showView() {
    ensureForm();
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
    tabBarSettings();
    m_opened = true;
    show();
    tellUnwritableSettings();
    qDebug() << metaObject()->className() << "所有" << elapsed.elapsed();
}

namespace {

// The settings files already told of in this run, by their full path: each once, whichever
// view opens.
QSet<QString>& toldSettingsFiles() {
    static QSet<QString> told;
    return told;
}

QString unwritableReason(SaveAccess access, bool en) {
    switch (access) {
    case SaveAccess::ReadOnly:
        return en ? QStringLiteral("it is read-only") : QStringLiteral("文件为只读");
    case SaveAccess::OtherUsersFile:
        return en ? QStringLiteral("it belongs to another user") : QStringLiteral("文件属于其他用户");
    case SaveAccess::LinkOwnerMayNotWrite:
        return en ? QStringLiteral("another user's link leads it where that user may not write")
                  : QStringLiteral("其他用户的链接指向该用户无法写入的位置");
    case SaveAccess::FolderNotWritable:
    case SaveAccess::Allowed:
        break;
    }
    return en ? QStringLiteral("its folder cannot be written") : QStringLiteral("所在文件夹无法写入");
}

} // namespace

void ProductView::tellUnwritableSettings() const {
    QStringList files = m_settingsFiles;
    if (Loc_CoreLayor::locClient())
        files.prepend(LocClient::configFilePath());
    const bool en = interfaceIsEnglish();
    QStringList lines;
    for (const QString& file : files) {
        const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(file));
        if (toldSettingsFiles().contains(path))
            continue;
        const SaveAccess access = saveAccess(file);
        if (access == SaveAccess::Allowed)
            continue;
        toldSettingsFiles().insert(path);
        qDebug() << "settings file that a save will refuse:" << path << int(access);
        lines << (en ? QStringLiteral(
                           " The settings file \"%1\" cannot be written (%2): changes to it are not kept")
                     : QStringLiteral(" 设置文件\"%1\"无法写入(%2), 其中的更改不会保存"))
                     .arg(QDir::toNativeSeparators(path), unwritableReason(access, en));
    }
    if (!lines.isEmpty())
        new CMessageBox(en ? QStringLiteral(" Warning") : QStringLiteral(" 警告"),
                        lines.join(QLatin1Char('\n')), nullptr);
}

void ProductView::menuBarSettings() {
    ensureForm();
    LocClient* client = Loc_CoreLayor::locClient();
    const QString appName = client ? client->global_para.app_name : QString();
    m_menuBar->pass_parameter();
    connect(m_menuBar, &Menu::ready_to_createLog, this, &ProductView::log_create, Qt::UniqueConnection);
    if (m_family.has(OwnTranslator))
        connect(m_menuBar, &Menu::ready_to_changeLanguage, this, &ProductView::language_change, Qt::UniqueConnection);
    if (client && client->t_ReplayLog) {
        const auto queued = Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection);
        connect(client->t_ReplayLog, &Pthread_ReplayLog::Signal_add_log_msg, this, &ProductView::replay_readData,
                queued);
        // Queued like the lines: the lines of an earlier replay are decoded before it.
        connect(client->t_ReplayLog, &Pthread_ReplayLog::replayStarted, this, &ProductView::replay_started, queued);
    }
    linkSettings(appName);
}

void ProductView::linkSettings(const QString& appName) {
    LocClient* client = Loc_CoreLayor::locClient();
    if (!client || !client->_serialtool)
        return;
    if (m_linkPanel && !m_serialProducts.contains(appName))
        return;
    connect(client->_serialtool, &SerialTool::ready_to_readData, this, &ProductView::serial_readData,
            Qt::UniqueConnection);
    if (!m_linkPanel)
        return;
    connect(client->_serialtool, &SerialTool::ready_to_connectState, this, &ProductView::serial_connectState,
            Qt::UniqueConnection);
    connect(client->_serialtool, &SerialTool::ready_to_portFresh, this, &ProductView::serial_portFresh,
            Qt::UniqueConnection);
    if (Console* console = Loc_CoreLayor::console())
        console->m_baudRate = 115200;
    // Fills the port list through the connection just made.
    m_linkPanel->attachSerial();
}

void ProductView::serial_connectState(ConnectionState state) {
    if (m_linkPanel)
        m_linkPanel->serial_connectState(state);
}

void ProductView::serial_portFresh() {
    if (m_linkPanel)
        m_linkPanel->serial_portFresh();
}

void ProductView::on_pushButton_connect_clicked() {
    if (m_linkPanel)
        m_linkPanel->toggleSerial();
}

void ProductView::on_pushButton_serial_clicked() {
    if (m_linkPanel)
        m_linkPanel->openConsole(true);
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
    LocClient* client = Loc_CoreLayor::locClient();
    if (client)
        client->_dbg_generateLogs(m_family.logName.constData());
    // Logs that could not be made are not written to: the menu tells the user, and a later
    // press tries again.
    m_create_Log = !client || client->logsOpen();
}

void ProductView::language_change(QString file) {
    const bool loaded = m_tran.load(file);
    if (loaded) {
        QCoreApplication::installTranslator(&m_tran);
        // The form's texts and the fields' content put back are the program's own fill: what a
        // device reported and the user has not edited stays kept.
        const RawValueKeeper::Filling filling;
        retranslate();
        if (m_titleBar)
            m_titleBar->showTitleInWindow();
    }
    qDebug() << m_family.logName << loaded << file;
}

void ProductView::setContentFields(const QList<QWidget*>& fields) {
    m_contentFields.clear();
    m_formTexts.clear();
    for (QWidget* w : fields) {
        m_contentFields << w;
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            m_formTexts.insert(w, edit->text());
        else if (auto* label = qobject_cast<QLabel*>(w))
            m_formTexts.insert(w, label->text());
    }
}

namespace {

QString textOf(QWidget* w) {
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    return QString();
}

void setTextOf(QWidget* w, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
}

} // namespace

QHash<QWidget*, QString> ProductView::contentSnapshot() const {
    QHash<QWidget*, QString> texts;
    for (const QPointer<QWidget>& w : m_contentFields) {
        if (w)
            texts.insert(w.data(), textOf(w.data()));
    }
    return texts;
}

void ProductView::restoreContent(const QHash<QWidget*, QString>& before) {
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QWidget* w = it.key();
        const QString translatedForm = textOf(w);
        // A field still showing the old form text takes the new one; content stays.
        if (it.value() != m_formTexts.value(w))
            setTextOf(w, it.value());
        m_formTexts.insert(w, translatedForm);
    }
}

void ProductView::feedInput(viewsupport::RxState& rx, const QByteArray& data, const QString& client) {
    const bool newFrames = m_newVersion || m_family.has(NewProtocolDecoder);
    viewsupport::feedBytes(rx, data, newFrames, m_family.decoder,
                           [this, &client](const CommunicationData_t& frame) { routeFrame(frame, client); });
}

void ProductView::serial_readData(QByteArray data) {
    // Each opening of the port starts with a clean receiver: a frame or line that the device
    // before the close left unfinished (a close in the middle of a stream) would otherwise take
    // the first bytes of whatever device is on the port now as its rest, and swallow them.
    const quint64 opening = Console::sessionOf(false);
    if (opening != m_rxOpening) {
        m_rx = viewsupport::RxState();
        m_rxOpening = opening;
    }
    feedInput(m_rx, data, QString());
}

void ProductView::replay_readData(QByteArray data) {
    const Upgrade::ReplayedInput replayed;
    feedInput(m_replayRx, data, QString());
}

void ProductView::replay_started() {
    // A frame an earlier replay left unfinished (a log cut inside a line) does not swallow the
    // first frame of this one.
    m_replayRx = viewsupport::RxState();
}

void ProductView::feedDatagram(const QString& client, const QByteArray& data) {
    // Only senders the UDP link has taken in (its client table is bounded) get a decoder state.
    LocClient* locClient = Loc_CoreLayor::locClient();
    NetworkTool* tool = locClient ? locClient->_networktool : nullptr;
    if (!tool || !tool->m_udp_client.contains(client)) {
        static LineLimiter unknown("未知的UDP客户端, 数据丢弃");
        if (unknown.admit())
            qDebug() << "未知的UDP客户端, 数据丢弃" << client << data.size();
        return;
    }
    std::shared_ptr<viewsupport::RxState>& state = m_udpRx[client];
    if (!state) {
        state = std::make_shared<viewsupport::RxState>();
        connect(tool, &NetworkTool::clientDropped, this, &ProductView::forgetUdpSender, Qt::UniqueConnection);
    }
    const std::shared_ptr<viewsupport::RxState> held = state;
    feedInput(*held, data, client);
}

void ProductView::forgetUdpSender(const QString& client) { m_udpRx.remove(client); }

void ProductView::routeFrame(const CommunicationData_t& data, const QString& client) {
    ensureForm();
    // Everything the frame does below knows where it came from.
    const FrameSource source(Console::deviceOf(client), Upgrade::replayedInput());
    if (m_create_Log)
        viewsupport::logFrame(data);
    frameArrived(data, client);
    if (m_newVersion) {
        const uint8_t* frame = reinterpret_cast<const uint8_t*>(data.buf);
        const uint8_t type = frame_type(frame, data.len);
        if (type == Cmd_Type_uwb_Firmware_update ||
            (m_family.has(CloudFirmwareFrames) && type == Cmd_Type_cloud_Firmware_update)) {
            viewsupport::forwardFirmwareFrame(data, client);
            return;
        }
        if (m_family.has(AnchorDistanceFrames) && type == Cmd_Type_twr_position_ancPos) {
            // The anchors' own distances only: a replayed measurement counts in no run.
            AnchPos* anchPos = source.replayed ? nullptr : Loc_CoreLayor::anchPos();
            if (anchPos) {
                CommunicationData_t copy = data;
                anchPos->processAnchPosData(reinterpret_cast<uint8_t*>(copy.buf) + FRAME_PAYLOAD_OFFSET,
                                           frame_payload_len(frame, data.len));
            }
            return;
        }
    }
    analysFrame(data, client);
}

void ProductView::analysFrame(const CommunicationData_t& data, const QString&) {
    viewsupport::reportInvalidFrame(data, m_newVersion);
}
