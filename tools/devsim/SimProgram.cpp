#include "SimProgram.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "DeviceSim.h"

namespace devsim {

QCommandLineOption ptyOption(const QString& description) {
    return QCommandLineOption(QStringLiteral("pty"), description);
}

QCommandLineOption ptyOnlyOption() {
    return ptyOption(QStringLiteral("Open a pseudo-terminal (the only link, so it may be left out)."));
}

QCommandLineOption addressOption() {
    return QCommandLineOption(QStringLiteral("address"), QStringLiteral("Device address in hex."), QStringLiteral("hex"),
                              QStringLiteral("0102030405060708"));
}

QCommandLineOption timeoutOption(const QString& description) {
    return QCommandLineOption(QStringLiteral("timeout"), description, QStringLiteral("s"));
}

QCommandLineOption deviceOption(const QString& description) {
    return QCommandLineOption(QStringLiteral("device"), description, QStringLiteral("kind"),
                              QStringLiteral("anchor"));
}

bool readDevice(const QCommandLineParser& parser, bool* tag) {
    const QString device = parser.value(QStringLiteral("device"));
    *tag = device == QLatin1String("tag");
    return *tag || device == QLatin1String("anchor");
}

bool readTimeout(const QCommandLineParser& parser, int* seconds) {
    *seconds = 0;
    if (!parser.isSet(QStringLiteral("timeout")))
        return true;
    bool ok = false;
    const int value = parser.value(QStringLiteral("timeout")).toInt(&ok);
    if (!ok || value < 1)
        return false;
    *seconds = value;
    return true;
}

void scheduleStop(int seconds, DeviceLink* link, const std::function<void()>& onTimeout) {
    if (seconds <= 0) {
        std::printf("Runs until stopped (Ctrl+C).\n");
    } else {
        std::printf("Stops after %d s.\n", seconds);
        QPointer<DeviceLink> guarded(link);
        QTimer::singleShot(qint64(seconds) * 1000, QCoreApplication::instance(), [onTimeout, guarded] {
            if (onTimeout)
                onTimeout();
            leaveLink(guarded.data());
        });
    }
    std::fflush(stdout);
}

void leaveLink(DeviceLink* link) {
    std::fflush(stdout);
    if (!link) {
        QCoreApplication::quit();
        return;
    }
    if (link->sendingStopped())
        return; // leaving already
    link->stopSending();
    struct Leaving {
        QElapsedTimer quiet; // since a byte was last read
        qint64 unread = -1;
    };
    auto leaving = std::make_shared<Leaving>();
    leaving->quiet.start();
    // Looked at on a short beat: the program's reads give no sign on this side of the link.
    auto* beat = new QTimer(link);
    QObject::connect(beat, &QTimer::timeout, link, [link, leaving] {
        const qint64 unread = link->unreadBytes();
        if (leaving->unread >= 0 && unread < leaving->unread)
            leaving->quiet.restart();
        leaving->unread = unread;
        if (unread == 0 || leaving->quiet.elapsed() >= kLeaveGraceMs)
            QCoreApplication::quit();
    });
    beat->start(5);
}

bool parseRoleArguments(QCommandLineParser& parser, const QStringList& arguments,
                        const QList<QCommandLineOption>& options, const QString& role) {
    parser.addOptions(options);
    const auto refuse = [](const QString& why) {
        std::fprintf(stderr, "uwb-devsim: %s (uwb-devsim --help lists what each role takes)\n",
                     why.toLocal8Bit().constData());
        return false;
    };
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty())
            return refuse(parser.errorText());
        const QString name = unknown.first();
        return refuse(QStringLiteral("%1 takes no %2%3")
                          .arg(role, name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
    }
    const QStringList stray = parser.positionalArguments();
    if (!stray.isEmpty())
        return refuse(QStringLiteral("%1 takes no argument \"%2\"").arg(role, stray.first()));
    return true;
}

void printCommand(const QByteArray& text) {
    std::printf("command: %s\n", text.trimmed().constData());
    std::fflush(stdout);
}

QString describeOptions(const QList<QCommandLineOption>& options) {
    QStringList heads;
    int width = 0;
    for (const QCommandLineOption& o : options) {
        QStringList names;
        for (const QString& n : o.names())
            names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        QString head = names.join(QStringLiteral(", "));
        if (!o.valueName().isEmpty())
            head += QStringLiteral(" <%1>").arg(o.valueName());
        heads << head;
        width = qMax(width, int(head.size()));
    }
    QString out;
    for (int i = 0; i < options.size(); ++i) {
        QString line = QStringLiteral("    ") + heads[i].leftJustified(width + 2) + options[i].description();
        const QStringList defaults = options[i].defaultValues();
        if (!defaults.isEmpty())
            line += QStringLiteral(" Default: %1.").arg(defaults.join(QLatin1Char(',')));
        out += line + QLatin1Char('\n');
    }
    return out;
}

} // namespace devsim
