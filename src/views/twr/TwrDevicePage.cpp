/*
 * Helpers the TWR device pages share: they cut a reply's text out of its frame or line, match it
 * against the view's keyword table, settle the queued command, and turn field values into command
 * arguments. A queue is optional throughout; without one, matching falls back to matchKeyword()
 * and sending does nothing.
 */
#include "TwrDevicePage.h"

#include <QDebug>
#include <QDoubleSpinBox>

#include <cstring>

#include "HexText.h"
#include "LineLimiter.h"
#include "TwrPositionDecode.h"
#include "RawValueKeeper.h"
#include "ReplyMatcher.h"
#include "ViewSupport.h"

QByteArray twrFrameReply(const CommunicationData_t& data) { return viewsupport::frameReplyText(data); }

QByteArray twrLineReply(const CommunicationData_t& data) {
    // The length is clamped to the buffer, so a negative len yields an empty reply and an
    // oversized one stops at the buffer's end.
    return trimReplyEnd(QByteArray(data.buf, qBound(0, int(data.len), int(sizeof data.buf))));
}

int twrSettleReply(const QByteArray& reply, char* command, const char* const* keywords, int count, CmdQueue* queue,
                   bool* settled) {
    if (settled)
        *settled = false;
    if (command) {
        // One byte stays for the terminating zero.
        const int n = qMin(int(reply.size()), COMMUNICATION_DATA_SIZE - 1);
        std::memcpy(command, reply.constData(), size_t(n));
        command[n] = '\0';
    }
    // Without a queue only the keyword index is found, and *settled stays false.
    return queue ? queue->acknowledge(reply, keywords, count, settled) : matchKeyword(reply, keywords, count);
}

// For example, a key "K" gives the text "K\r\n", filed under "K".
CmdQueue::Command twrReadCommand(const char* key) { return twrCommand(key, QByteArray(key) + "\r\n"); }

CmdQueue::Command twrCommand(const char* key, const QByteArray& text) {
    return CmdQueue::Command{QByteArray(key), text, Cmd_Type_uwb_anccfg, CmdQueue::kTries};
}

QByteArray twrRealArg(const QDoubleSpinBox* box) {
    // The value as shown, whatever the locale writes for a decimal point; all its digits, also
    // past the sixth (a calibration coefficient of 1234.567).
    const double shown = QString::number(box->value(), 'f', box->decimals()).toDouble();
    return RawValueKeeper::exactText(shown).toLatin1();
}

QByteArray twrBoolArg(bool checked) { return checked ? QByteArrayLiteral("1") : QByteArrayLiteral("0"); }

QByteArray twrTextArg(const QString& text) {
    // Characters outside Latin-1 become '?' in toLatin1(); the bytes DEL and 0x00 to 0x1F are then
    // removed.
    QByteArray out = text.toLatin1();
    out.replace('\x7f', QByteArray());
    for (char c = 0; c < 0x20; ++c)
        out.replace(c, QByteArray());
    return out;
}

QByteArray twrNumArg(qint64 v) { return QByteArray::number(v); }

QByteArray twrKeptArg(const RawValueKeeper& values, const QWidget* field, const QByteArray& own) {
    return values.toDevice(field, QString::fromLatin1(own)).toLatin1();
}

void twrSendNow(CmdQueue* queue, const QByteArray& text, const QLineEdit* page) {
    if (queue)
        queue->sendAfterWrite(Cmd_Type_uwb_anccfg, text, page);
}

bool twrPrintCustomData(const CommunicationData_t& data) {
    const auto* frame = reinterpret_cast<const uint8_t*>(data.buf);
    const int len = qBound(0, int(data.len), int(sizeof data.buf));
    const int payloadLen = frame_payload_len(frame, len);
    // A frame whose payload is empty or whose first byte is not Transport_T2A_Data is left to the
    // caller.
    if (payloadLen < 1 || frame_payload(frame)[0] != Transport_T2A_Data)
        return false;
    static LineLimiter printed("接收到标签自定义数据");
    // When the limiter refuses, the frame still counts as custom data, but nothing is printed.
    if (!printed.admit())
        return true;
    // The decoder bounds the user bytes by the record's 128 and by what the frame carried.
    const ts_T2A_custom_t rec = ts_T2A_custom_decode(frame_payload(frame), payloadLen);
    const char* bytes = reinterpret_cast<const char*>(rec.tsBuf);
    QByteArray ascii;
    for (int i = 0; i < rec.tsAvail; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Non-printable bytes show as '.', so the bytes 0x41 0x00 print as "A.".
        ascii.append(b >= 0x20 && b <= 0x7E ? char(b) : '.');
    }
    qDebug() << "接收到标签自定义数据";
    qDebug() << "timer:" << rec.timer;
    qDebug() << "tsLen:" << unsigned(rec.tsLen);
    qDebug() << "Hex:" << QString::fromLatin1(hexWithBlanks(bytes, rec.tsAvail, true));
    qDebug() << "ASCII:" << QString::fromLatin1(ascii);
    return true;
}
