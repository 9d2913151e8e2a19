// What the device pages of both TWR views do alike: taking a device's text reply out of its
// frame or line, settling its queued command, building command arguments from the page's
// fields, sending a command at once, and printing a tag's custom data.
#pragma once

#include <QByteArray>
#include <QVector>

#include <cstddef>

#include "CmdQueue.h"
#include "struct_def.h"

class QDoubleSpinBox;
class QLineEdit;
class QWidget;
class RawValueKeeper;

// The text of a new-protocol reply frame (types 2 and 3): the payload, as long as the frame's
// length field says and the frame really holds, without its line end. Empty when the frame
// carries no payload.
QByteArray twrFrameReply(const CommunicationData_t& data);
// The text of one old-protocol line: its bytes without the line end.
QByteArray twrLineReply(const CommunicationData_t& data);

// Recognises a reply by the view's keyword table: copies it into `command` (a zeroed buffer of
// COMMUNICATION_DATA_SIZE bytes, left zero-terminated; a longer reply is cut), and when the
// upper-cased reply begins with a keyword (the first in table order) removes that keyword's
// entry from the queue. Returns the keyword's index, or -1 when the reply is none of the
// view's replies. `settled` tells whether an entry was removed.
int twrSettleReply(const QByteArray& reply, char* command, const char* const* keywords, int count, CmdQueue* queue,
                   bool* settled = nullptr);
template <std::size_t N>
int twrSettleReply(const QByteArray& reply, char* command, const char* const (&keywords)[N], CmdQueue* queue,
                   bool* settled = nullptr) {
    return twrSettleReply(reply, command, keywords, int(N), queue, settled);
}

// Takes a device reply (CmdQueue::takeReply): settles it and hands its text, as a zero-terminated
// copy of at most COMMUNICATION_DATA_SIZE - 1 bytes, to `parse`, which fills the pages and says
// how that went (a ReplyUse). Returns false when the reply is none of the view's replies.
template <std::size_t N, typename Parse>
bool twrTakeReply(const QByteArray& reply, const char* const (&keywords)[N], CmdQueue* queue, Parse parse) {
    char command[COMMUNICATION_DATA_SIZE] = {};
    twrSettleReply(reply, command, keywords, nullptr);
    const auto fill = [&] { return parse(command); };
    if (queue)
        return queue->takeReply(reply, keywords, fill);
    if (matchKeyword(reply, keywords) < 0)
        return false;
    fill();
    return true;
}

// A read command: its keyword followed by CR LF, filed under that keyword.
CmdQueue::Command twrReadCommand(const char* key);
// A command text filed under the keyword of the reply that settles it.
CmdQueue::Command twrCommand(const char* key, const QByteArray& text);

// A real field as the device commands carry it: the text the field shows read back as a
// number, in the shortest general format that gives that number again ("0.018", "1", "-12.5",
// "1234.567").
QByteArray twrRealArg(const QDoubleSpinBox* box);
// A switch as the device commands carry it: "1" when checked, else "0".
QByteArray twrBoolArg(bool checked);
// A text field as the device commands carry it: Latin-1, without control characters, so that
// no field (whatever a device put into it) can end the command line early and start another.
QByteArray twrTextArg(const QString& text);
// A whole number as the device commands carry it.
QByteArray twrNumArg(qint64 v);
// The argument a write sends for a field (RawValueKeeper::toDevice); the keeper holds texts and
// the commands are bytes, Latin-1 both ways so that no byte changes.
QByteArray twrKeptArg(const RawValueKeeper& values, const QWidget* field, const QByteArray& own);

// Sends a type-2 text command outside the queue (save and restore): at once, or after the write of
// the page whose tip line is `page` when one is under way (CmdQueue::sendAfterWrite).
void twrSendNow(CmdQueue* queue, const QByteArray& text, const QLineEdit* page);

// The debug lines of a transport frame that carries a tag's custom data (first payload byte
// 4): the data as upper-case hex and as printable text, never past the bytes received.
// Other transport frames print nothing. Returns whether the frame held custom data.
bool twrPrintCustomData(const CommunicationData_t& data);
