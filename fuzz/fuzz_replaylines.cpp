// Any text as a line of a frame log: reading its bytes and time never fails badly, and a line
// written the way the frame log writes it replays exactly the bytes it was written from.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "HexText.h"
#include "Pthread_ReplayLog.h"

namespace {

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray raw(reinterpret_cast<const char*>(data), int(size));

    // Arbitrary text as a line.
    const QString line = QString::fromUtf8(raw);
    qint64 ms = 0;
    (void)Pthread_ReplayLog::lineTime(line, &ms);
    (void)Pthread_ReplayLog::lineBytes(line);

    // The same bytes as a logged frame: the line gives them back whole.
    const QByteArray logged = "打印时间:2024-05-01 14:03:07.125,data:" + hexWithBlanks(raw.constData(), raw.size());
    const QString loggedLine = QString::fromUtf8(logged);
    check(Pthread_ReplayLog::lineBytes(loggedLine) == raw);
    check(Pthread_ReplayLog::lineTime(loggedLine, &ms));
    return 0;
}
