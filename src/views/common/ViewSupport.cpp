#include "ViewSupport.h"

#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

#include "HexText.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "Menu.h"
#include "Title.h"
#include "Upgrade.h"

namespace viewsupport {

void buildFrame(QWidget* view, Title** title, Menu** menu) {
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    *title = new Title(view);
    (*title)->setObjectName(QStringLiteral("widget_title"));
    *menu = new Menu(view);
    (*menu)->setObjectName(QStringLiteral("widget_menu"));
    layout->addWidget(*title);
    layout->addWidget(*menu, 0, Qt::AlignLeft);
    layout->addStretch(1);
    view->resize(1000, 700);
}

QRect placeInArea(const QRect& area, const QSize& size, const QSize& minimum) {
    // A window larger than the area shrinks to it as far as its layout allows.
    const QSize fitted = size.boundedTo(area.size()).expandedTo(minimum);
    int x = area.x() + (area.width() - fitted.width()) / 2;
    int y = area.y() + (area.height() - fitted.height()) / 2;
    // The title bar runs along the top edge with its buttons at the right end: keep the top
    // edge inside the area and, where the window is wider than the area, its left part.
    y = qMax(y, area.y());
    x = qMax(x, area.x());
    return QRect(QPoint(x, y), fitted);
}

void placeOnScreen(QWidget* view) {
    // The first screen whose full geometry holds the pointer, else the primary one.
    QScreen* screen = nullptr;
    const QPoint pointer = QCursor::pos();
    for (QScreen* s : QGuiApplication::screens()) {
        if (s->geometry().contains(pointer)) {
            screen = s;
            break;
        }
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect place = placeInArea(screen->availableGeometry(), view->size(),
                                    view->minimumSizeHint().expandedTo(view->minimumSize()));
    view->resize(place.size());
    view->move(place.topLeft());
}

void reportInvalidFrame(const CommunicationData_t& data, bool newVersion) {
    // The device's bytes as text up to their first zero, never past the frame's own length.
    const int len = qBound(0, int(data.len), int(sizeof data.buf));
    const int text = int(qstrnlen(data.buf, uint(len)));
    qDebug() << (newVersion ? "新协议/无效命令" : "旧协议/无效命令") << QString::fromUtf8(data.buf, text)
             << data.len;
}

void setupTitle(Title* title, QWidget* view, const QString& text) {
    title->setTitleContent(text);
    title->setButtonType(MIN_MAX_BUTTON);
    title->setAttachedWindow(view);
}

void feedBytes(RxState& rx, const QByteArray& data, bool newVersion, FrameDecoder decoder,
               const std::function<void(const CommunicationData_t&)>& onFrame) {
    for (const char byte : data) {
        if (!decoder(newVersion, uint8_t(byte), rx.buf, &rx.len, &rx.flag))
            continue;
        CommunicationData_t frame;
        setCommunicationData(&frame, rx.buf, rx.len & PENDING_LEN_MASK);
        onFrame(frame);
        rx.len = 0;
        std::memset(rx.buf, 0, sizeof rx.buf);
    }
}

void logFrame(const CommunicationData_t& data) {
    LocClient* client = Loc_CoreLayor::locClient();
    if (!client)
        return;
    client->_dbg_printfQT("data:%s", hexWithBlanks(data.buf, data.len).constData());
}

void forwardFirmwareFrame(const CommunicationData_t& data) {
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(data.buf);
    const uint8_t type = frame_type(frame, data.len);
    if (Upgrade* upgrade = Loc_CoreLayor::upgrade())
        upgrade->processOTAData(frame + FRAME_PAYLOAD_OFFSET, frame_payload_len(frame, data.len), int(type));
}

void loadBaseDisplayPara(s_twr_para_t& para, const QString& filename) {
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
    auto flag = [](const QDomElement& e, const char* name) {
        return e.attribute(QLatin1String(name)).toInt() != 0;
    };
    auto real = [](const QDomElement& e, const char* name) {
        return e.attribute(QLatin1String(name)).toDouble();
    };
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("grid")) {
            para.grid.grid_H = real(e, "Grid_H");
            para.grid.grid_W = real(e, "Grid_W");
            para.grid.gird_Show = flag(e, "Grid_Show");
        } else if (tag == QLatin1String("Coordinate")) {
            para.coord.coord_X = real(e, "Coord_X");
            para.coord.coord_Y = real(e, "Coord_Y");
            para.coord.coord_H = real(e, "Coord_H");
            para.coord.coord_W = real(e, "Coord_W");
            para.coord.coord_Show = flag(e, "Coord_Show");
        } else if (tag == QLatin1String("origin")) {
            para.origin.origin_Show = flag(e, "Origin_Show");
        } else if (tag == QLatin1String("track")) {
            const int num = e.attribute(QStringLiteral("TrackNum")).toInt();
            para.track.track_num = num == 0 ? 10 : num;
            para.track.track_Show = flag(e, "TrackShow");
        } else if (tag == QLatin1String("show")) {
            para.show.show_AncIco = flag(e, "Show_AncIcon");
            para.show.show_AncName = flag(e, "Show_AncName");
            para.show.show_TagName = flag(e, "Show_TagName");
            para.show.show_AncDist = flag(e, "Show_AncDist");
        }
    }
}

void saveBaseDisplayPara(const s_twr_para_t& para, const QString& filename) {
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
    grid.setAttribute(QStringLiteral("Grid_H"), f2(para.grid.grid_H));
    grid.setAttribute(QStringLiteral("Grid_W"), f2(para.grid.grid_W));
    grid.setAttribute(QStringLiteral("Grid_Show"), b(para.grid.gird_Show));
    QDomElement coord = add("Coordinate");
    coord.setAttribute(QStringLiteral("Coord_X"), f2(para.coord.coord_X));
    coord.setAttribute(QStringLiteral("Coord_Y"), f2(para.coord.coord_Y));
    coord.setAttribute(QStringLiteral("Coord_H"), f2(para.coord.coord_H));
    coord.setAttribute(QStringLiteral("Coord_W"), f2(para.coord.coord_W));
    coord.setAttribute(QStringLiteral("Coord_Show"), b(para.coord.coord_Show));
    add("origin").setAttribute(QStringLiteral("Origin_Show"), b(para.origin.origin_Show));
    QDomElement track = add("track");
    track.setAttribute(QStringLiteral("TrackNum"), para.track.track_num);
    track.setAttribute(QStringLiteral("TrackShow"), b(para.track.track_Show));
    QDomElement show = add("show");
    show.setAttribute(QStringLiteral("Show_AncIcon"), b(para.show.show_AncIco));
    show.setAttribute(QStringLiteral("Show_AncName"), b(para.show.show_AncName));
    show.setAttribute(QStringLiteral("Show_TagName"), b(para.show.show_TagName));
    show.setAttribute(QStringLiteral("Show_AncDist"), b(para.show.show_AncDist));
    QTextStream out(&file);
    out.setCodec("UTF-8");
    doc.save(out, 1);
}

} // namespace viewsupport
