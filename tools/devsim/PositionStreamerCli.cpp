/*
 * Runs the position streamer as a command-line mode. It checks the arguments one by one and turns
 * them into StreamOptions, anchors and tags. It then opens a pseudo-terminal or binds one UDP
 * sender per anchor, lets the devices answer settings commands, and sends rounds from a timer
 * until the round count, the timeout or a stop ends the event loop. Tags go on circles around the
 * middle of the anchors' bounding box. While no program reads the pseudo-terminal, the lost rounds
 * and frames are counted and reported every kLostRoundsSaid rounds.
 */
#include "PositionStreamerCli.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <memory>

#include "PositionStreamer.h"
#include "SimProgram.h"

namespace devsim {

namespace {

// Rounds between the lines that say the frames go nowhere (10 s at the default rate).
constexpr int kLostRoundsSaid = 100;

// Each item between semicolons must be exactly three numbers, or the whole list fails; empty
// items, as from a trailing ';', are skipped.
bool parseAnchors(const QString& text, QVector<StreamAnchor>* out) {
    for (const QString& item : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList xyz = item.split(QLatin1Char(','));
        if (xyz.size() != 3)
            return false;
        StreamAnchor a;
        bool okX = false, okY = false, okZ = false;
        a.at = Point3{xyz[0].toDouble(&okX), xyz[1].toDouble(&okY), xyz[2].toDouble(&okZ)};
        if (!okX || !okY || !okZ)
            return false;
        out->append(a);
    }
    // An empty list also fails, so the caller can read anchors[0] without a check.
    return !out->isEmpty();
}

} // namespace

// Looks at raw argv before any parser exists, so the caller can choose this mode; both
// "--positions kind" and "--positions=kind" match, 12 being the length of "--positions=".
bool positionStreamerRequested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--positions") == 0 || std::strncmp(argv[i], "--positions=", 12) == 0)
            return true;
    return false;
}

QList<QCommandLineOption> positionStreamerOptions() {
    return {
        {QStringLiteral("positions"), QStringLiteral("The frames: product, module or old."), QStringLiteral("kind")},
        ptyOption(),
        {QStringLiteral("udp"), QStringLiteral("The program's UDP port on 127.0.0.1; the anchors send from 127.0.0.2 on."),
         QStringLiteral("port")},
        devicePortOption(QStringLiteral("The UDP port every anchor sends from and listens on, on its own address")),
        {QStringLiteral("anchors"), QStringLiteral("Anchor places, \"x,y,z;x,y,z;...\"."), QStringLiteral("list"),
         QStringLiteral("0,0,2.5;10,0,2.5;10,8,2.5;0,8,2.5")},
        {QStringLiteral("tags"), QStringLiteral("Number of tags."), QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("rate"), QStringLiteral("Frames a second per tag."), QStringLiteral("hz"), QStringLiteral("10")},
        {QStringLiteral("noise"), QStringLiteral("Range noise, metres."), QStringLiteral("m"), QStringLiteral("0.02")},
        {QStringLiteral("dropout"), QStringLiteral("Chance of a missing range."), QStringLiteral("p"), QStringLiteral("0")},
        {QStringLiteral("dropout-keeps-bit"), QStringLiteral("A missing range keeps its mask bit with a range of 0.")},
        {QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("wrong-check"),
         QStringLiteral("Every frame goes out with a wrong check byte, which the program drops (product and module "
                        "frames).")},
        {QStringLiteral("rounds"), QStringLiteral("Stop after this many rounds (0: never)."), QStringLiteral("n"),
         QStringLiteral("0")},
        deviceOption(QStringLiteral("Which product device answers the settings pages: anchor, or tag (for "
                                    "the tag page).")),
        timeoutOption(),
    };
}

int runPositionStreamer(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("uwb-devsim"));

    QCommandLineParser parser;
    // parseRoleArguments has already printed its reason, so only the status is returned here.
    if (!parseRoleArguments(parser, app.arguments(), positionStreamerOptions(), QStringLiteral("--positions")))
        return 2;
    const auto value = [&parser](const char* name) { return parser.value(QString::fromLatin1(name)); };

    // Every argument error prints one line and gives status 2, so each check is a single return.
    const auto fail = [](const char* why) {
        std::fprintf(stderr, "uwb-devsim: %s\n", why);
        return 2;
    };
    StreamOptions options;
    const QString kind = value("positions");
    if (kind == QLatin1String("product"))
        options.kind = PositionFrameKind::Product;
    else if (kind == QLatin1String("module"))
        options.kind = PositionFrameKind::Module;
    else if (kind == QLatin1String("old"))
        options.kind = PositionFrameKind::Old;
    else
        return fail("--positions must be product, module or old");
    const bool pty = parser.isSet(QStringLiteral("pty"));
    // Exactly one link must be chosen: setting both fails, and so does setting neither.
    if (pty == parser.isSet(QStringLiteral("udp")))
        return fail("choose one of --pty and --udp");
    if (pty && parser.isSet(QStringLiteral("device-port")))
        return fail("--device-port goes with --udp");
    bool asTag = false;
    if (!readDevice(parser, &asTag))
        return fail("--device must be anchor or tag");
    // Only the product device plays a tag, so other frame kinds refuse it.
    if (asTag && options.kind != PositionFrameKind::Product)
        return fail("--device tag is for --positions product");

    QVector<StreamAnchor> anchors;
    if (!parseAnchors(value("anchors"), &anchors))
        return fail("bad --anchors");
    bool ok = false;
    const int tagCount = value("tags").toInt(&ok);
    // Tag addresses are the uint16_t values i + 1, so at most 65535 tags keeps every address from
    // wrapping to 0.
    if (!ok || tagCount < 1 || tagCount > 65535)
        return fail("bad --tags");
    const double rate = value("rate").toDouble(&ok);
    if (!ok || rate <= 0 || rate > 1000)
        return fail("bad --rate");
    // Stream time advances by 1/rate a round while the timer period is int(1000/rate) ms; at
    // --rate 3 that is 0.333... s against 333 ms, so stream time runs slightly ahead of wall time.
    options.interval = 1.0 / rate;
    options.noise = value("noise").toDouble(&ok);
    if (!ok || options.noise < 0)
        return fail("bad --noise");
    options.dropout = value("dropout").toDouble(&ok);
    if (!ok || options.dropout < 0 || options.dropout > 1)
        return fail("bad --dropout");
    options.dropoutKeepsBit = parser.isSet(QStringLiteral("dropout-keeps-bit"));
    options.wrongCheck = parser.isSet(QStringLiteral("wrong-check"));
    // Old frames carry no check byte to spoil.
    if (options.wrongCheck && options.kind == PositionFrameKind::Old)
        return fail("--wrong-check is for --positions product or module: old frames carry no check");
    options.seed = value("seed").toUInt(&ok);
    if (!ok)
        return fail("bad --seed");
    const int rounds = value("rounds").toInt(&ok);
    if (!ok || rounds < 0)
        return fail("bad --rounds");
    int timeout = 0;
    if (!readTimeout(parser, &timeout))
        return fail("--timeout must be a positive number of seconds");

    // Tags circle the middle of the anchors' floor, each on its own radius and pace.
    Point3 centre;
    // anchors[0] exists because parseAnchors refused an empty list.
    double minX = anchors[0].at.x, maxX = minX, minY = anchors[0].at.y, maxY = minY;
    for (const StreamAnchor& a : anchors) {
        minX = std::min(minX, a.at.x);
        maxX = std::max(maxX, a.at.x);
        minY = std::min(minY, a.at.y);
        maxY = std::max(maxY, a.at.y);
    }
    centre = Point3{(minX + maxX) / 2, (minY + maxY) / 2, 1.0};
    // Half the shorter side of the box, at least 0.5 m. With the default anchors, min(10, 8)/2 =
    // 4, so tag 0 circles at 4 × 0.3 = 1.2 m, tag 1 at 1.6 m and tag 4 at 2.8 m. Periods run 20,
    // 23, ... 38 s; radii repeat every 5 tags and periods every 7.
    const double room = std::max(0.5, std::min(maxX - minX, maxY - minY) / 2);
    QVector<StreamTag> tags;
    for (int i = 0; i < tagCount; ++i) {
        StreamTag tag;
        tag.address = uint16_t(i + 1);
        const double radius = room * (0.3 + 0.5 * double(i % 5) / 5.0);
        tag.path = TagPath::circle(centre, radius, 20.0 + 3.0 * (i % 7));
        tags.append(tag);
    }

    // The link first, so that the devices on it go before it.
    std::unique_ptr<PtyLink> ptyLink;
    if (pty) {
        ptyLink = PtyLink::openAnnouncedPair();
        if (!ptyLink)
            return 2;
    }
    PositionStreamer streamer(anchors, tags, options);
    if (pty) {
        streamer.setLink(ptyLink.get());
    } else {
        // The UDP port is read only here, because the pty branch excludes --udp.
        const int port = value("udp").toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            return fail("bad --udp port");
        quint16 devicePort = 0;
        // With no --device-port, the anchors use the program's port + 1.
        if (!readDevicePort(parser, quint16(port), &devicePort))
            return fail("--device-port takes a port number (1 to 65535)");
        int unbound = 0;
        // On a bind failure, unbound names the anchor whose address goes into the message.
        if (!streamer.useUdpAnchors(quint16(port), QHostAddress::LocalHost, devicePort, &unbound))
            return devicePortTaken(streamer.anchorSenderAddress(unbound).toString(), devicePort);
    }
    // answerSettings needs the link or the UDP senders to exist already, so it comes after both
    // branches. Each settings device prints through onCommand, and each frame device prints
    // through its lineReceived signal.
    streamer.answerSettings(asTag);
    for (TextCommandRole* settings : streamer.settingsDevices())
        settings->onCommand = printCommand;
    for (DeviceSim* device : streamer.frameDevices())
        QObject::connect(device, &DeviceSim::lineReceived, &printCommand);

    // The program solves positions only for anchors it knows: the places to enter in its anchor
    // table (Console page), in the order of the anchor numbers.
    QStringList places;
    // Anchor numbers are the indexes in the --anchors list.
    for (int i = 0; i < anchors.size(); ++i)
        places << QStringLiteral("%1: %2, %3, %4").arg(i).arg(anchors[i].at.x).arg(anchors[i].at.y).arg(anchors[i].at.z);
    std::printf("Anchors (x, y, z in m): %s\n", places.join(QStringLiteral("; ")).toLocal8Bit().constData());
    std::fflush(stdout);
    // What goes nowhere while no program has the port open is said now and then, so that the user
    // sees the device play and nobody listen.
    int lostRounds = 0;
    int lostFrames = 0;
    if (ptyLink) {
        // The counts are cleared as soon as the port is open, so a report covers only an unbroken
        // stretch without a reader. At 10 Hz with 2 tags, a report comes every 10 s and says 200
        // frames, then 400, and so on.
        QObject::connect(&streamer, &PositionStreamer::roundSent, &app, [&](const QVector<StreamFrame>& frames) {
            if (ptyLink->portOpen()) {
                lostRounds = lostFrames = 0;
                return;
            }
            lostFrames += frames.size();
            if (++lostRounds % kLostRoundsSaid == 0) {
                std::printf("No program has the port open: the last %d frames went nowhere.\n", lostFrames);
                std::fflush(stdout);
            }
        });
    }
    // When the rounds run out, leaveLink lets a program on the pty read what is left before
    // quitting; with UDP the link is null and the loop quits at once.
    QObject::connect(&streamer, &PositionStreamer::finished, &app, [&ptyLink] { leaveLink(ptyLink.get()); });
    scheduleStop(timeout, ptyLink.get());
    // The timer period is rounded down to whole milliseconds; the rate check above keeps it at
    // least 1 ms.
    streamer.start(int(1000.0 / rate), rounds);
    app.exec();
    // Reached once the event loop has quit, by rounds, timeout or leaveLink.
    std::printf("frames sent: %d\n", streamer.framesSent());
    return 0;
}

} // namespace devsim
