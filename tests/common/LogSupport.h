// For tests of the debug logs: a settings and log client on a fixed clock, installed behind the
// accessor in a fresh working directory, and the ways to read what it wrote.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QScopedPointer>
#include <QStringList>
#include <QtGlobal>

#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "testsupport.h"

namespace testsupport {

// The time every log line and log name carries in these tests.
inline QDateTime logClock() { return QDateTime(QDate(2024, 5, 1), QTime(14, 3, 7, 125)); }

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// The frame log's form of bytes: two lower-case hex digits and a blank each.
inline QByteArray hexLine(const QByteArray& bytes) {
    QByteArray out;
    for (const char c : bytes)
        out += QByteArray(1, c).toHex() + ' ';
    return out;
}

class LoggingClient {
public:
    LoggingClient() {
        LocClient::setClock([] { return logClock(); });
        client.reset(new LocClient);
        Loc_CoreLayor::registry() = Loc_CoreLayor::Registry();
        Loc_CoreLayor::registry().locClient = client.data();
    }
    ~LoggingClient() {
        Loc_CoreLayor::registry() = Loc_CoreLayor::Registry();
        client.reset();
        LocClient::setClock({});
    }
    TempWorkDir dir; // first made, last gone
    QScopedPointer<LocClient> client;
};

// Collects the debug lines (qDebug and the like) written while it lives; other messages go on
// to the handler that was there before.
class DebugCapture {
public:
    DebugCapture() {
        lines().clear();
        previous() = qInstallMessageHandler(&DebugCapture::handler);
    }
    ~DebugCapture() { qInstallMessageHandler(previous()); }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    bool contains(const QString& part) const {
        for (const QString& l : lines())
            if (l.contains(part))
                return true;
        return false;
    }
    void clear() { lines().clear(); }

private:
    static QtMessageHandler& previous() {
        static QtMessageHandler p = nullptr;
        return p;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtDebugMsg) {
            // Also from other threads (a picture read on a thread of its own).
            static QMutex mutex;
            QMutexLocker lock(&mutex);
            lines() << text;
        }
        else if (previous())
            previous()(type, context, text);
    }
};

} // namespace testsupport
