/*
 * Holds the steps every product view shares. buildFrame makes a frameless, centred window with
 * title and menu bars, and setupTitle then fills the title bar and attaches it to that window.
 * feedBytes runs bytes through a family decoder whose state persists in RxState, giving each whole
 * frame to a callback. Logging and firmware forwarding reach their targets through the registry.
 */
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

#include "BaseParaFile.h"
#include "HexText.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "Menu.h"
#include "Title.h"
#include "Upgrade.h"

namespace viewsupport {

void buildFrame(QWidget* view, Title** title, Menu** menu) {
    auto* layout = new QVBoxLayout(view);
    // Zero margins and spacing keep the bars flush with the window edge and with each other.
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

    view->setWindowFlags(Qt::FramelessWindowHint);
    view->setAttribute(Qt::WA_QuitOnClose, true);
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        view->move(screen->geometry().center() - view->rect().center());
}

void setupTitle(Title* title, QWidget* view) {
    title->setTitleContent(view->windowTitle());
    title->setButtonType(MIN_MAX_BUTTON);
    title->setAttachedWindow(view);
}

void feedBytes(RxState& rx, const QByteArray& data, bool newVersion, FrameDecoder decoder,
               const std::function<void(const CommunicationData_t&)>& onFrame) {
    for (const char byte : data) {
        // Only a completed frame returns true; other bytes stay pending in rx.
        if (!decoder(newVersion, uint8_t(byte), rx.buf, &rx.len, &rx.flag))
            continue;
        CommunicationData_t frame;
        // Only the bits under PENDING_LEN_MASK count as the length.
        setCommunicationData(&frame, rx.buf, rx.len & PENDING_LEN_MASK);
        onFrame(frame);
        // Clearing after the callback is safe because onFrame received a copy; the next frame then
        // starts from an empty buffer.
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
    // With no update window registered, the frame is dropped.
    if (Upgrade* upgrade = Loc_CoreLayor::upgrade())
        upgrade->processOTAData(frame + FRAME_PAYLOAD_OFFSET, frame_payload_len(frame, data.len), int(type));
}

void loadBaseDisplayPara(s_twr_para_t& para, const QString& filename) { loadBasePara(para, filename); }

void saveBaseDisplayPara(const s_twr_para_t& para, const QString& filename) { saveBasePara(para, filename); }

} // namespace viewsupport
