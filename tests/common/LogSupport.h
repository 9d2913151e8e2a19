// For tests of the debug logs: a settings and log client on a fixed clock, installed behind the
// accessor in a fresh working directory, and the ways to read what it wrote.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QScopedPointer>
#include <QStringList>
#include <QtGlobal>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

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

// Where the logs go when the program runs in a user's folder, as root (sudo, to reach a serial
// port) or as that user: ./Logs is not there yet, or is a link to a folder beside it, "rootonly"
// (root's, 0700) or "mine" (the user's).
enum class LogsLink {
    None,
    Users,        // the user's own link
    Roots,        // root's own link
    AnotherUsers, // a link of another user's
};

} // namespace testsupport

// Declared before the first QFETCH of it below.
Q_DECLARE_METATYPE(testsupport::LogsLink)

namespace testsupport {

// The user whose folder it is: in a run as root a user such as the first one made on a
// system; acting as a user, the one OrdinaryUser acts as.
inline uid_t logsFolderUser(bool asUser) { return asUser ? 65534 : 1000; }

// The rows of where the logs go: who runs the program, what stands at ./Logs, and whether the
// logs are made; where they are, they are the owner's of the folder they are in, which is
// "owner" (the user, or root).
inline void addLogsFolderRows() {
    QTest::addColumn<bool>("asUser");
    QTest::addColumn<LogsLink>("link");
    QTest::addColumn<QString>("linkTo");
    QTest::addColumn<bool>("made");
    QTest::addColumn<bool>("usersOwn"); // the logs and their folder: the user's, else root's
    // Root's, and the user's next Data Export said the folder could not be written.
    QTest::newRow("as root, no Logs yet") << false << LogsLink::None << QString() << true << true;
    // Root made root's logs in the root-only folder.
    QTest::newRow("as root, Logs the user's link to a root-only folder")
        << false << LogsLink::Users << "rootonly" << false << false;
    QTest::newRow("as root, Logs the user's link to the user's folder")
        << false << LogsLink::Users << "mine" << true << true;
    QTest::newRow("as root, Logs root's own link to a root-only folder")
        << false << LogsLink::Roots << "rootonly" << true << false;
    QTest::newRow("as the user, no Logs yet") << true << LogsLink::None << QString() << true << true;
    QTest::newRow("as the user, Logs another user's link to the user's folder")
        << true << LogsLink::AnotherUsers << "mine" << true << true;
}

// The row of addLogsFolderRows() that runs.
struct LogsFolderRow {
    bool asUser;
    LogsLink link;
    QString linkTo;
    bool made;
    bool usersOwn;

    static LogsFolderRow fetched() {
        QFETCH(bool, asUser);
        QFETCH(LogsLink, link);
        QFETCH(QString, linkTo);
        QFETCH(bool, made);
        QFETCH(bool, usersOwn);
        return {asUser, link, linkTo, made, usersOwn};
    }
    // Where the logs go.
    QString folder() const { return link == LogsLink::None ? QStringLiteral("Logs") : linkTo; }
    // Whose the logs and their folder are.
    uid_t owner() const { return usersOwn ? logsFolderUser(asUser) : 0; }

    // Sets up the working folder (as root: false where it cannot be). It and "mine" are the
    // user's.
    bool setUp() const {
        const uid_t user = logsFolderUser(asUser);
        const uid_t linkOwner = link == LogsLink::Users   ? user
                                : link == LogsLink::Roots ? 0
                                                          : logsFolderUser(!asUser);
        return ::chown(".", user, user) == 0 && QDir().mkdir(QStringLiteral("rootonly")) &&
               ::chmod("rootonly", 0700) == 0 && QDir().mkdir(QStringLiteral("mine")) &&
               ::chown("mine", user, user) == 0 &&
               (link == LogsLink::None ||
                (QFile::link(QDir::current().absoluteFilePath(linkTo), QStringLiteral("Logs")) &&
                 ::lchown("Logs", linkOwner, linkOwner) == 0));
    }
};

// The entries of `folder` with their owners ("name uid"), and the folder's own as "/ uid".
inline QStringList ownedEntries(const QString& folder) {
    QStringList owned;
    const auto owner = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? QString::number(st.st_uid)
                                                                      : QStringLiteral("none");
    };
    owned << QStringLiteral("/ ") + owner(folder);
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    for (const QString& name : names)
        owned << name + QLatin1Char(' ') + owner(folder + QLatin1Char('/') + name);
    return owned;
}

// What ownedEntries() gives for a folder of `owner`'s holding the logs `names`, all its.
inline QStringList ownedBy(uid_t owner, QStringList names) {
    names.sort();
    QStringList owned{QStringLiteral("/ %1").arg(owner)};
    for (const QString& name : names)
        owned << QStringLiteral("%1 %2").arg(name).arg(owner);
    return owned;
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
