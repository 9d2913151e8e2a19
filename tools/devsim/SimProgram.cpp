/*
 * Helpers shared by the simulator's modes. They build the common command-line options and read
 * their values with range checks. They parse arguments strictly, refusing a value-taking option
 * whose value is missing or is another option. They also print received commands, lay out option
 * help and end a run. scheduleStop and leaveLink end a run by stopping the link's sending, then
 * quitting once the program has read every byte or nothing has been read for kLeaveGraceMs.
 */
#include "SimProgram.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <algorithm>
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

QCommandLineOption devicePortOption(const QString& whose) {
    return QCommandLineOption(
        QStringLiteral("device-port"),
        whose + QStringLiteral(", the same at every start (with --udp). Default: the program's port + 1 (65534 "
                               "for 65535)."),
        QStringLiteral("port"));
}

// With no --device-port, the port is the program's port + 1, e.g. 5000 gives 5001. 65535 maps to
// 65534, because 65535 + 1 would wrap quint16 to 0.
bool readDevicePort(const QCommandLineParser& parser, quint16 programPort, quint16* port) {
    const QString name = QStringLiteral("device-port");
    if (!parser.isSet(name)) {
        *port = programPort == 65535 ? 65534 : quint16(programPort + 1);
        return true;
    }
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    // A value outside 1 to 65535 leaves *port untouched and returns false.
    if (!ok || value < 1 || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

int devicePortTaken(const QString& address, quint16 port) {
    std::fprintf(stderr,
                 "uwb-devsim: cannot bind UDP port %d on %s: another device (another simulator) may hold it; "
                 "--device-port chooses another\n",
                 int(port), address.toLocal8Bit().constData());
    // Returns the exit status so a caller can return this call directly.
    return 2;
}

QCommandLineOption timeoutOption(const QString& description) {
    return QCommandLineOption(QStringLiteral("timeout"), description, QStringLiteral("s"));
}

QCommandLineOption deviceOption(const QString& description) {
    return QCommandLineOption(QStringLiteral("device"), description, QStringLiteral("kind"),
                              QStringLiteral("anchor"));
}

// *tag is true only for "tag". Any value other than "anchor" or "tag" returns false with *tag
// false; the default comes from deviceOption.
bool readDevice(const QCommandLineParser& parser, bool* tag) {
    const QString device = parser.value(QStringLiteral("device"));
    *tag = device == QLatin1String("tag");
    return *tag || device == QLatin1String("anchor");
}

// Zero means no timeout. A set value must be a whole number of at least 1.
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
        // The link may be destroyed before the timer fires. The QPointer then gives null, and
        // leaveLink just quits.
        QPointer<DeviceLink> guarded(link);
        QTimer::singleShot(qint64(seconds) * 1000, QCoreApplication::instance(), [seconds, onTimeout, guarded] {
            // onTimeout runs before the link is left, so it can still act while the link is
            // sending.
            if (onTimeout)
                onTimeout();
            std::printf("Stopped after %d s.\n", seconds);
            leaveLink(guarded.data());
        });
    }
    std::fflush(stdout);
}

void leaveLink(DeviceLink* link) {
    std::fflush(stdout);
    // Without a link nothing waits to be read, so the loop quits at once.
    if (!link) {
        QCoreApplication::quit();
        return;
    }
    // Guards against a second call, such as finished and the timeout both arriving, which would
    // otherwise start a second beat.
    if (link->sendingStopped())
        return; // leaving already
    link->stopSending();
    struct Leaving {
        QElapsedTimer quiet; // since a byte was last read
        qint64 unread = -1;
    };
    // Shared so the state lasts across the calls of the beat's lambda.
    auto leaving = std::make_shared<Leaving>();
    leaving->quiet.start();
    // Looked at on a short beat: the program's reads give no sign on this side of the link.
    auto* beat = new QTimer(link);
    QObject::connect(beat, &QTimer::timeout, link, [link, leaving] {
        // The first look has unread at -1 and restarts nothing. Each drop in unread bytes restarts
        // the quiet time. For example, 300 then 200 bytes restarts it, while 200 then 200 lets it
        // run on toward kLeaveGraceMs.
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
    // The parser would take the next word as the value whatever it is, another option too; a
    // negative number is a value.
    static const QRegularExpression anOption(QStringLiteral("^(--|-[A-Za-z?])"));
    // Only "--name" words without '=' are checked; short options and inline values pass straight
    // to the parser.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        if (!word.startsWith(QLatin1String("--")) || word.contains(QLatin1Char('=')))
            continue;
        const auto named = std::find_if(options.cbegin(), options.cend(), [&word](const QCommandLineOption& o) {
            return o.names().contains(word.mid(2));
        });
        // Unknown options and flags are left for the parser to judge.
        if (named == options.cend() || named->valueName().isEmpty())
            continue;
        // "-5" does not match, because a digit follows the dash, so negative numbers count as
        // values.
        if (i + 1 == arguments.size() || anOption.match(arguments[i + 1]).hasMatch())
            return refuse(QStringLiteral("%1 needs a value").arg(word));
        // Skips the value so it is not itself checked as an option.
        ++i;
    }
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty())
            return refuse(parser.errorText());
        // One-letter names are shown with one dash, others with two.
        const QString name = unknown.first();
        return refuse(QStringLiteral("%1 takes no %2%3")
                          .arg(role, name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
    }
    // No role takes positional arguments, so any positional argument fails.
    const QStringList stray = parser.positionalArguments();
    if (!stray.isEmpty())
        return refuse(QStringLiteral("%1 takes no argument \"%2\"").arg(role, stray.first()));
    return true;
}

void printCommand(const QByteArray& text) {
    // trimmed() drops the line ending the command came with.
    std::printf("command: %s\n", text.trimmed().constData());
    std::fflush(stdout);
}

// Works in two passes: first every head ("--name, -n <value>") and the widest one, then each head
// is padded to that width plus 2 so the descriptions line up, with any defaults appended.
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
