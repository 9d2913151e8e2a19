// What every product view does alike: its frameless, centred window with the title bar and
// menu bar on top, the byte-wise receive path into its family's decoder, the frame log,
// handing firmware frames to the update window, and the display groups of its base settings.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

#include "Command.h"
#include "struct_def.h"

class Menu;
class QTabWidget;
class QWidget;
class Title;

namespace viewsupport {

// Puts a title bar and a menu bar on top of a window that has no form of its own.
void buildFrame(QWidget* view, Title** title, Menu** menu);

// Where a window of the given size goes in a screen's available area: centred, shrunk to the
// area where it is larger (never below its minimum size), and moved so that its top edge, which
// holds the title bar, and its left edge lie inside the area.
QRect placeInArea(const QRect& area, const QSize& size, const QSize& minimum);
// Places the window so on the screen under the mouse pointer (else the primary screen).
void placeOnScreen(QWidget* view);
// Puts the contents of every page of the tab widget into a scroll area on that page: a screen
// too small for a page's least size then scrolls the page instead of squeezing its controls
// below their size. The pages stay the tab widget's pages; their widgets keep their places.
void scrollPages(QTabWidget* tabs);

// The debug line for a frame or line that no handler took; a frame type (0 to 255) given in
// `frameType` closes the line.
void reportInvalidFrame(const CommunicationData_t& data, bool newVersion, int frameType = -1);

// Title bar text, button set and the window it moves.
void setupTitle(Title* title, QWidget* view, const QString& text);

// Decoder state of one input (the serial link, the replay, one UDP sender): inputs whose bytes
// interleave never share one.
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

// The text reply a new-protocol frame carries: its payload, as long as the frame's length field
// says and the frame really holds, and never longer than a reply buffer takes with its closing
// zero (COMMUNICATION_DATA_SIZE - 1); the line end and blanks at its end dropped.
QByteArray frameReplyText(const CommunicationData_t& data);

// Writes the whole frame to the frame log as "data:" and hex bytes, so a long frame replays whole.
void logFrame(const CommunicationData_t& data);

// Hands a firmware-update frame's payload, with its length, to the update window; a frame from a
// UDP sender (client not empty) to its network responder.
void forwardFirmwareFrame(const CommunicationData_t& data, const QString& client = QString());

} // namespace viewsupport
