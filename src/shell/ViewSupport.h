// What every product view does alike: its frameless, centred window with the title bar and
// menu bar on top, the byte-wise receive path into its family's decoder, the frame log,
// handing firmware frames to the update window, and the display groups of its base settings.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include "Command.h"
#include "struct_def.h"

class Menu;
class QWidget;
class Title;

namespace viewsupport {

// Makes the window frameless, lets it count for quitting, puts the title bar and the menu bar
// on top of it and centres it on the screen that holds the mouse pointer (else the primary one).
void buildFrame(QWidget* view, Title** title, Menu** menu);

// Title bar text, button set and the window it moves.
void setupTitle(Title* title, QWidget* view);

// Decoder state of one receive slot; live and replayed bytes share it.
struct RxState {
    Rx_Uart_Flag_t flag;
    char buf[COMMUNICATION_DATA_SIZE] = {};
    uint16_t len = 0;
};

using FrameDecoder = bool (*)(bool newVersion, uint8_t ch, char* pending_buf, uint16_t* pending_len,
                              Rx_Uart_Flag_t* flag);

// Feeds the bytes one by one to the decoder; each complete frame or line goes to onFrame as a
// copy, then the pending buffer is cleared.
void feedBytes(RxState& rx, const QByteArray& data, bool newVersion, FrameDecoder decoder,
               const std::function<void(const CommunicationData_t&)>& onFrame);

// Writes the whole frame to the frame log as "data:" and hex bytes, so a long frame replays whole.
void logFrame(const CommunicationData_t& data);

// Hands a firmware-update frame's payload, with its length, to the update window.
void forwardFirmwareFrame(const CommunicationData_t& data);

// A view's base settings file, with every group the TWR views keep (see BaseParaFile.h).
// A missing or malformed file leaves the record as it was; the save is atomic.
void loadBaseDisplayPara(s_twr_para_t& para, const QString& filename);
void saveBaseDisplayPara(const s_twr_para_t& para, const QString& filename);

} // namespace viewsupport
