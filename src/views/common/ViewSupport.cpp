#include "ViewSupport.h"

#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGridLayout>
#include <QLayout>
#include <QScrollArea>
#include <QTabWidget>
#include <QScreen>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

#include "HexText.h"
#include "LineLimiter.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "Menu.h"
#include "ReplyMatcher.h"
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
    const QRect area = screen->availableGeometry();
    QSize minimum = view->minimumSizeHint().expandedTo(view->minimumSize());
    if (view->layout() && (minimum.width() > area.width() || minimum.height() > area.height())) {
        // A screen smaller than the form's least size: the pages get cramped rather than the
        // title bar, with its buttons at the right end, leaving the screen.
        view->layout()->setSizeConstraint(QLayout::SetNoConstraint);
        view->setMinimumSize(0, 0);
        minimum = QSize(0, 0);
    }
    const QRect place = placeInArea(area, view->size(), minimum);
    view->resize(place.size());
    view->move(place.topLeft());
}

namespace {

// A layout item taken from one layout and added to another: a nested layout follows it as a child
// of the new layout (its widgets move when the new layout is set on a widget).
void adopt(QLayoutItem* item, QLayout* to) {
    if (QLayout* nested = item->layout())
        nested->setParent(to);
}

// A new layout of the same kind as `from`, holding all of its items in the same places with the
// same spacing, stretch and margins; `from` is left empty. None for another kind of layout.
QLayout* moveItems(QLayout* from) {
    QLayout* to = nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(from)) {
        auto* g = new QGridLayout;
        g->setHorizontalSpacing(grid->horizontalSpacing());
        g->setVerticalSpacing(grid->verticalSpacing());
        g->setOriginCorner(grid->originCorner());
        for (int r = 0; r < grid->rowCount(); ++r) {
            g->setRowStretch(r, grid->rowStretch(r));
            g->setRowMinimumHeight(r, grid->rowMinimumHeight(r));
        }
        for (int c = 0; c < grid->columnCount(); ++c) {
            g->setColumnStretch(c, grid->columnStretch(c));
            g->setColumnMinimumWidth(c, grid->columnMinimumWidth(c));
        }
        while (grid->count() > 0) {
            int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
            grid->getItemPosition(0, &row, &column, &rowSpan, &columnSpan);
            QLayoutItem* item = grid->takeAt(0);
            g->addItem(item, row, column, rowSpan, columnSpan, item->alignment());
            adopt(item, g);
        }
        to = g;
    } else if (auto* box = qobject_cast<QBoxLayout*>(from)) {
        auto* b = new QBoxLayout(box->direction());
        b->setSpacing(box->spacing());
        for (int i = 0; box->count() > 0; ++i) {
            const int stretch = box->stretch(0);
            QLayoutItem* item = box->takeAt(0);
            b->addItem(item);
            b->setStretch(i, stretch);
            adopt(item, b);
        }
        to = b;
    } else {
        return nullptr;
    }
    to->setContentsMargins(from->contentsMargins());
    to->setSizeConstraint(from->sizeConstraint());
    to->setObjectName(from->objectName());
    return to;
}

} // namespace

void scrollPages(QTabWidget* tabs) {
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget* page = tabs->widget(i);
        QLayout* old = page->layout();
        QLayout* moved = old ? moveItems(old) : nullptr;
        if (!moved)
            continue;
        delete old;
        auto* content = new QWidget;
        content->setObjectName(page->objectName() + QStringLiteral("_content"));
        content->setLayout(moved); // takes the page's widgets along
        auto* area = new QScrollArea;
        area->setObjectName(page->objectName() + QStringLiteral("_scroll"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setWidget(content);
        auto* holder = new QVBoxLayout(page);
        holder->setContentsMargins(0, 0, 0, 0);
        holder->addWidget(area);
    }
}

void reportInvalidFrame(const CommunicationData_t& data, bool newVersion, int frameType) {
    static LineLimiter newProtocol("新协议/无效命令");
    static LineLimiter oldProtocol("旧协议/无效命令");
    if (!(newVersion ? newProtocol : oldProtocol).admit())
        return;
    // The device's bytes as text up to their first zero, never past the frame's own length.
    const int len = qBound(0, int(data.len), int(sizeof data.buf));
    const int text = int(qstrnlen(data.buf, uint(len)));
    const char* const word = newVersion ? "新协议/无效命令" : "旧协议/无效命令";
    if (frameType >= 0)
        qDebug() << word << QString::fromUtf8(data.buf, text) << data.len << frameType;
    else
        qDebug() << word << QString::fromUtf8(data.buf, text) << data.len;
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

QByteArray frameReplyText(const CommunicationData_t& data) {
    const auto* frame = reinterpret_cast<const uint8_t*>(data.buf);
    const int len = qBound(0, int(data.len), int(sizeof data.buf));
    const int n = qBound(0, frame_payload_len(frame, len), COMMUNICATION_DATA_SIZE - 1);
    return trimReplyEnd(QByteArray(reinterpret_cast<const char*>(frame_payload(frame)), n));
}

void logFrame(const CommunicationData_t& data) {
    LocClient* client = Loc_CoreLayor::locClient();
    if (!client)
        return;
    client->_dbg_printfQT("data:%s", hexWithBlanks(data.buf, data.len).constData());
}

void forwardFirmwareFrame(const CommunicationData_t& data, const QString& client) {
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(data.buf);
    const uint8_t type = frame_type(frame, data.len);
    Upgrade* upgrade = Loc_CoreLayor::upgrade();
    if (!upgrade)
        return;
    const int len = frame_payload_len(frame, data.len);
    // A frame from a UDP sender is answered to that sender, addressed to the device it came from.
    if (!client.isEmpty())
        upgrade->processOTAData(frame_source_addr(frame, data.len), client, frame_payload(frame), len, int(type));
    else
        upgrade->processOTAData(frame_payload(frame), len, int(type));
}

} // namespace viewsupport
