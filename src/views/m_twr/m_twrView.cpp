// Minimal version of the view; see the header.
#include "m_twrView.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "Menu.h"
#include "Pthread_ReplayLog.h"
#include "SerialTool.h"
#include "Title.h"
#include "Upgrade.h"
#include "AnchPos.h"

m_twrView::m_twrView(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral(" 串口调试助手"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_titleBar = new Title(this);
    m_titleBar->setObjectName(QStringLiteral("widget_title"));
    m_menuBar = new Menu(this);
    m_menuBar->setObjectName(QStringLiteral("widget_menu"));
    layout->addWidget(m_titleBar);
    layout->addWidget(m_menuBar, 0, Qt::AlignLeft);
    layout->addStretch(1);
    resize(1000, 700);

    loadBasePara(baseParaFile());

    LocClient* client = Loc_CoreLayor::locClient();
    const bool chinese = client && client->global_para.language == QLatin1String("Chinese");
    const QString qm = QCoreApplication::applicationDirPath() +
                       (chinese ? QStringLiteral("/../translator/ch.qm") : QStringLiteral("/../translator/en.qm"));
    if (m_tran.load(qm))
        QCoreApplication::installTranslator(&m_tran);

    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_QuitOnClose, true);
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        move(screen->geometry().center() - rect().center());
}

m_twrView::~m_twrView() { saveBasePara(baseParaFile()); }

QString m_twrView::baseParaFile() { return QStringLiteral("./config/mtwr/BasePara_Config.xml"); }

void m_twrView::showView() {
    QElapsedTimer elapsed;
    elapsed.start();
    LocClient* client = Loc_CoreLayor::locClient();
    titleBarSettings();
    menuBarSettings();
    if (!m_cmdTimer)
        m_cmdTimer = new QTimer(this);
    if (client && client->_serialtool && !m_opened)
        connect(client->_serialtool, &SerialTool::ready_to_readData, this, &m_twrView::serial_readData);
    m_opened = true;
    show();
    qDebug() << "m_twrView" << "界面初始化耗时" << elapsed.elapsed() << "ms";
}

void m_twrView::titleBarSettings() {
    m_titleBar->setTitleContent(windowTitle());
    m_titleBar->setButtonType(MIN_MAX_BUTTON);
    m_titleBar->setAttachedWindow(this);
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
    const bool newVersion = true;
    for (const char byte : data) {
        if (!ProcessTwr_readData(newVersion, uint8_t(byte), m_pendingBuf, &m_pendingLen, &m_rxFlag))
            continue;
        CommunicationData_t frame;
        setCommunicationData(&frame, m_pendingBuf, m_pendingLen & PENDING_LEN_MASK);
        twr_analysData(frame);
        m_pendingLen = 0;
        std::memset(m_pendingBuf, 0, sizeof m_pendingBuf);
    }
}

void m_twrView::twr_analysData(CommunicationData_t data) {
    LocClient* client = Loc_CoreLayor::locClient();
    if (m_create_Log && client) {
        // The frame log holds the whole frame, so a long frame replays whole.
        QByteArray hex;
        hex.reserve(data.len * 3);
        static const char digits[] = "0123456789abcdef";
        for (int i = 0; i < data.len; ++i) {
            const uint8_t b = uint8_t(data.buf[i]);
            hex.append(digits[b >> 4]).append(digits[b & 0x0f]).append(' ');
        }
        client->_dbg_printfQT("data:%s", hex.constData());
    }
    if (!m_newVersion)
        return;
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(data.buf);
    const uint8_t type = frame_type(frame, data.len);
    uint8_t* payload = reinterpret_cast<uint8_t*>(data.buf) + FRAME_PAYLOAD_OFFSET;
    if (type == Cmd_Type_uwb_Firmware_update) {
        if (Upgrade* upgrade = Loc_CoreLayor::upgrade())
            upgrade->processOTAData(payload, frame_payload_len(frame, data.len), int(type));
    }
    else if (type == Cmd_Type_twr_position_ancPos) {
        if (AnchPos* anchPos = Loc_CoreLayor::anchPos())
            anchPos->processAnchPosData(payload, frame_payload_len(frame, data.len));
    }
}

// The display groups of the base settings; the full file comes with the view's settings pages.
void m_twrView::loadBasePara(const QString& filename) {
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "【逻辑层】/读取配置文件/(基础)参数文件 错误" << filename;
        return;
    }
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    if (!doc.setContent(&file, false, &error, &line, &column)) {
        qDebug() << "文件(基础参数文件)错误 !!!" << error << line << column;
        return;
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("config"))
        return;
    auto flag = [](const QDomElement& e, const char* name) { return e.attribute(QLatin1String(name)).toInt() != 0; };
    auto real = [](const QDomElement& e, const char* name) { return e.attribute(QLatin1String(name)).toDouble(); };
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("grid")) {
            base_para.grid.grid_H = real(e, "Grid_H");
            base_para.grid.grid_W = real(e, "Grid_W");
            base_para.grid.gird_Show = flag(e, "Grid_Show");
        } else if (tag == QLatin1String("Coordinate")) {
            base_para.coord.coord_X = real(e, "Coord_X");
            base_para.coord.coord_Y = real(e, "Coord_Y");
            base_para.coord.coord_H = real(e, "Coord_H");
            base_para.coord.coord_W = real(e, "Coord_W");
            base_para.coord.coord_Show = flag(e, "Coord_Show");
        } else if (tag == QLatin1String("origin")) {
            base_para.origin.origin_Show = flag(e, "Origin_Show");
        } else if (tag == QLatin1String("track")) {
            const int num = e.attribute(QStringLiteral("TrackNum")).toInt();
            base_para.track.track_num = num == 0 ? 10 : num;
            base_para.track.track_Show = flag(e, "TrackShow");
        } else if (tag == QLatin1String("show")) {
            base_para.show.show_AncIco = flag(e, "Show_AncIcon");
            base_para.show.show_AncName = flag(e, "Show_AncName");
            base_para.show.show_TagName = flag(e, "Show_TagName");
            base_para.show.show_AncDist = flag(e, "Show_AncDist");
        }
    }
}

void m_twrView::saveBasePara(const QString& filename) {
    QDir().mkpath(QFileInfo(filename).path());
    QFile file(filename);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qDebug() << "【逻辑层】/写入配置文件/(基础)参数文件" << filename;
        return;
    }
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("config"));
    doc.appendChild(root);
    auto add = [&](const char* name) {
        QDomElement e = doc.createElement(QLatin1String(name));
        root.appendChild(e);
        return e;
    };
    auto f2 = [](double v) { return QString::number(v, 'f', 2); };
    auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    QDomElement grid = add("grid");
    grid.setAttribute(QStringLiteral("Grid_H"), f2(base_para.grid.grid_H));
    grid.setAttribute(QStringLiteral("Grid_W"), f2(base_para.grid.grid_W));
    grid.setAttribute(QStringLiteral("Grid_Show"), b(base_para.grid.gird_Show));
    QDomElement coord = add("Coordinate");
    coord.setAttribute(QStringLiteral("Coord_X"), f2(base_para.coord.coord_X));
    coord.setAttribute(QStringLiteral("Coord_Y"), f2(base_para.coord.coord_Y));
    coord.setAttribute(QStringLiteral("Coord_H"), f2(base_para.coord.coord_H));
    coord.setAttribute(QStringLiteral("Coord_W"), f2(base_para.coord.coord_W));
    coord.setAttribute(QStringLiteral("Coord_Show"), b(base_para.coord.coord_Show));
    add("origin").setAttribute(QStringLiteral("Origin_Show"), b(base_para.origin.origin_Show));
    QDomElement track = add("track");
    track.setAttribute(QStringLiteral("TrackNum"), base_para.track.track_num);
    track.setAttribute(QStringLiteral("TrackShow"), b(base_para.track.track_Show));
    QDomElement show = add("show");
    show.setAttribute(QStringLiteral("Show_AncIcon"), b(base_para.show.show_AncIco));
    show.setAttribute(QStringLiteral("Show_AncName"), b(base_para.show.show_AncName));
    show.setAttribute(QStringLiteral("Show_TagName"), b(base_para.show.show_TagName));
    show.setAttribute(QStringLiteral("Show_AncDist"), b(base_para.show.show_AncDist));
    QTextStream out(&file);
    out.setCodec("UTF-8");
    doc.save(out, 1);
    file.close();
}
