// uwb-devsim: plays a UWB device for the desktop program, over a pseudo-terminal or UDP.
// `uwb-devsim --help` lists every role and its options:
//
//   uwb-devsim --firmware image.bin (--pty | --udp 8080 [--device-port 8081]) [--packets ...] [--type 16]
//       the device side of a firmware update (DeviceSim.h): the device waits for the reset
//       request, asks for the image and finally compares what it received with the given .bin
//       file. Exit status: 0 the image arrived whole and equal, 1 the update failed, the image
//       differs or the time given ran out, 2 bad arguments or no link. Over UDP it sends from
//       its own port and announces itself once a second until the update starts; it asks for no
//       large packets there, which the program serves on its serial port only.
//   uwb-devsim --positions product|module|old ...
//       TWR anchors streaming tag positions and answering the settings pages (PositionStreamerCli.h).
//   uwb-devsim zara --pty ...
//       a ZARA device (ZaraSim.h).
//   uwb-devsim --deo anchor|tag|high ...
//       a DEO device (DeoSimProgram.h).
//   uwb-devsim --aoa-anchor [--device tag] | --aoa-360 | --aoa-old
//       an AOA anchor module, or an AOA tag (AoaAnchorSim.h), the 360° AOA product, which also
//       takes firmware on frame type 99 (Aoa360Sim.h), an old-protocol AOA anchor (AoaOldSim.h).
//
// Every role plays until it is stopped, unless --timeout gives it a time, and takes only its own
// options: any other ends it with exit status 2, as a missing value does; without arguments it
// lists the roles. The devices print every command they get, in a frame or not. A device that
// ends leaves its link once the program has read what it sent last.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

#include "DeoSimProgram.h"
#include "Aoa360Sim.h"
#include "AoaAnchorSim.h"
#include "AoaOldSim.h"
#include "DeviceSim.h"
#include "PositionStreamerCli.h"
#include "SimProgram.h"
#include "ZaraSim.h"

using namespace devsim;

namespace {

QCommandLineOption udpOption() {
    return {QStringLiteral("udp"), QStringLiteral("The program's UDP port on 127.0.0.1."), QStringLiteral("port")};
}

QList<QCommandLineOption> firmwareOptions() {
    return {
        {QStringLiteral("firmware"),
         QStringLiteral("The .bin image the program serves: at most 51,000 bytes with normal packets."),
         QStringLiteral("file")},
        ptyOption(),
        udpOption(),
        devicePortOption(QStringLiteral("The UDP port the device sends from and listens on, on 127.0.0.1")),
        {QStringLiteral("packets"),
         QStringLiteral("How the device asks: normal (255 pieces of 200 bytes at most: 51,000 bytes), "
                        "extended, large or mixed (65535 pieces, of 512 bytes for large; large ones over "
                        "--pty only)."),
         QStringLiteral("kind"), QStringLiteral("normal")},
        {QStringLiteral("type"), QStringLiteral("Firmware frame type: 16, 48 or 99."), QStringLiteral("type"),
         QStringLiteral("16")},
        addressOption(),
        timeoutOption(QStringLiteral("Give up after this many seconds.")),
    };
}

QCommandLineOption aoaOption(const char* name, const char* description) {
    return {QString::fromLatin1(name), QString::fromLatin1(description)};
}

QCommandLineOption aoaDeviceOption() {
    return deviceOption(QStringLiteral("Which device answers the settings pages: the anchor, or a tag (for "
                                       "the tag pages; it reports no tags)."));
}

QList<QCommandLineOption> aoaAnchorOptions() {
    return {aoaOption("aoa-anchor", "Play an AOA anchor module."), ptyOnlyOption(), aoaDeviceOption(),
            addressOption(), timeoutOption()};
}

QList<QCommandLineOption> aoa360Options() {
    return {aoaOption("aoa-360", "Play the 360-degree AOA product."), ptyOnlyOption(), addressOption(), timeoutOption()};
}

QList<QCommandLineOption> aoaOldOptions() {
    return {aoaOption("aoa-old", "Play an old-protocol AOA anchor."), ptyOnlyOption(), timeoutOption()};
}

struct RoleHelp {
    const char* usage;
    const char* summary;
    QList<QCommandLineOption> options;
    QString refused; // the options a user may look for in vain, and why; may be empty
};

QList<RoleHelp> roleHelps() {
    const QString ptyOnly = QStringLiteral("--udp (it plays on a pseudo-terminal only)");
    return {
        {"--firmware FILE (--pty | --udp PORT) [options]",
         "The device side of a firmware update: waits for the program to send the image and compares it with\n"
         "the file. Exit status 0 when they are equal, 1 when the update failed, the image differs or the\n"
         "time given ran out.",
         firmwareOptions(),
         QStringLiteral("--device (the device answers no settings pages), --packets large with --udp\n"
                        "(the program serves large packets on its serial port only), --device-port with --pty")},
        {"--positions product|module|old (--pty | --udp PORT) [options]",
         "TWR anchors reporting the positions of tags that walk circles among them, as the product line's\n"
         "new protocol, the module or the old protocol sends them. The device answers the settings pages of\n"
         "the TWR views (read, write, save, restore); over UDP every anchor answers on its own address.",
         positionStreamerOptions(),
         QStringLiteral("--device tag with module or old frames (a tag answers the product's tag\n"
                        "page only), --wrong-check with old frames (they carry no check), --address (every anchor\n"
                        "has its own), --device-port with --pty")},
        {"zara --pty [options]",
         "A ZARA device reporting its distances to its peers and answering the settings page.",
         zaraDeviceOptions(), ptyOnly},
        {"--deo anchor|tag|high [options]",
         "A DEO device reporting the devices around it and answering the settings pages.", deoDeviceOptions(),
         ptyOnly},
        {"--aoa-anchor [options]",
         "An AOA anchor module with three tags (two joined) moving in front of it; answers its settings\n"
         "pages. With --device tag an AOA tag instead, answering the tag pages.",
         aoaAnchorOptions(), ptyOnly},
        {"--aoa-360 [options]",
         "The 360-degree AOA product with tags circling it; answers its settings pages and takes a firmware\n"
         "update on frame type 99.",
         aoa360Options(),
         ptyOnly + QStringLiteral(",\n--device (it answers as the product; --aoa-anchor --device tag plays a tag)")},
        {"--aoa-old [options]", "An old-protocol AOA anchor: bare text lines and JSON lines.", aoaOldOptions(),
         ptyOnly + QStringLiteral(",\n--device (it answers as an anchor), --address (its lines carry none)")},
    };
}

void printHelp() {
    const QList<RoleHelp> roles = roleHelps();
    std::printf("uwb-devsim plays a UWB device for the desktop program, on a pseudo-terminal (the program\n"
                "opens the path it prints; what the device sends while no program has it open is lost) or on\n"
                "UDP on 127.0.0.1, from a port of the device's own. Choose one role. Every role plays until it is\n"
                "stopped (Ctrl+C) unless --timeout gives it a time; a device that ends leaves its link once the\n"
                "program has read what it sent last (or once nothing of it was read for %d s). Every device\n"
                "prints each command it gets, in a frame or as a bare text line. A role takes only the options\n"
                "listed under it and refuses any other with exit status 2.\n",
                kLeaveGraceMs / 1000);
    for (const RoleHelp& role : roles) {
        const auto indented = [](QString text) {
            return text.replace(QLatin1Char('\n'), QStringLiteral("\n    ")).toLocal8Bit();
        };
        const QString refused = role.refused + QStringLiteral(",\nand any other option not listed here.");
        std::printf("\nuwb-devsim %s\n    %s\n%s    Refused (exit status 2): %s\n", role.usage,
                    indented(QString::fromUtf8(role.summary)).constData(),
                    describeOptions(role.options).toLocal8Bit().constData(), indented(refused).constData());
    }
    std::printf("\nuwb-devsim -h, --help\n    This text.\n");
}

// Without a role there is nothing to play: the roles, and where their options are told.
int printRoles() {
    std::fprintf(stderr, "uwb-devsim: choose a role:\n");
    for (const RoleHelp& role : roleHelps())
        std::fprintf(stderr, "  uwb-devsim %s\n", role.usage);
    std::fprintf(stderr, "uwb-devsim --help lists each role's options.\n");
    return 2;
}

bool helpRequested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        for (const char* h : {"-h", "--help", "-?", "--help-all"})
            if (std::strcmp(argv[i], h) == 0)
                return true;
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    if (helpRequested(argc, argv)) {
        printHelp();
        return 0;
    }
    if (argc < 2)
        return printRoles();
    if (devsim::positionStreamerRequested(argc, argv))
        return devsim::runPositionStreamer(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("uwb-devsim"));
    if (app.arguments().value(1) == QLatin1String("zara"))
        return runZaraDevice(app.arguments().mid(1));
    if (wantsDeoDevice(app.arguments()))
        return runDeoDevice(app);

    // The firmware role, unless an AOA role is named; each reads its own options only.
    const QStringList arguments = app.arguments();
    QString role = QStringLiteral("--firmware");
    QList<QCommandLineOption> accepted = firmwareOptions();
    for (const QList<QCommandLineOption>& aoa : {aoaAnchorOptions(), aoa360Options(), aoaOldOptions()}) {
        const QString selector = QStringLiteral("--") + aoa.first().names().first();
        if (arguments.contains(selector)) {
            role = selector;
            accepted = aoa;
            break;
        }
    }
    QCommandLineParser parser;
    if (!parseRoleArguments(parser, arguments, accepted, role))
        return 2;
    const auto value = [&parser](const char* name) { return parser.value(QString::fromLatin1(name)); };
    const auto fail = [](const char* why) {
        std::fprintf(stderr, "uwb-devsim: %s\n", why);
        return 2;
    };
    int timeout = 0;
    if (!readTimeout(parser, &timeout))
        return fail("--timeout must be a positive number of seconds");
    bool ok = true;
    // (The old-protocol anchor's lines carry no address: it has no such option.)
    const uint64_t address = role != QLatin1String("--aoa-old") ? value("address").toULongLong(&ok, 16) : 0;
    if (!ok)
        return fail("bad --address");
    if (role == QLatin1String("--aoa-anchor")) {
        bool asTag = false;
        if (!readDevice(parser, &asTag))
            return fail("--device must be anchor or tag");
        return runAoaAnchorProgram(address, timeout, asTag);
    }
    if (role == QLatin1String("--aoa-360"))
        return runAoa360Program(address, timeout);
    if (role == QLatin1String("--aoa-old"))
        return runAoaOldProgram(timeout);

    const bool pty = parser.isSet(QStringLiteral("pty"));
    if (pty == parser.isSet(QStringLiteral("udp")))
        return fail("choose one of --pty and --udp");
    if (pty && parser.isSet(QStringLiteral("device-port")))
        return fail("--device-port goes with --udp");
    if (!parser.isSet(QStringLiteral("firmware")))
        return fail("--firmware is needed");
    QFile binFile(value("firmware"));
    if (!binFile.open(QIODevice::ReadOnly))
        return fail("cannot read the firmware file");
    const QByteArray bin = binFile.readAll();

    FirmwareOptions options;
    const QString kind = value("packets");
    if (kind == QLatin1String("normal"))
        options.kind = PacketKind::Normal;
    else if (kind == QLatin1String("extended"))
        options.kind = PacketKind::Extended;
    else if (kind == QLatin1String("large"))
        options.kind = PacketKind::Large;
    else if (kind == QLatin1String("mixed"))
        options.kind = PacketKind::Mixed;
    else
        return fail("unknown --packets kind");
    if (!pty && options.kind == PacketKind::Large)
        return fail("--packets large goes with --pty: the program serves large packets on its serial port only");
    const int type = value("type").toInt(&ok);
    if (!ok || (type != 16 && type != 48 && type != 99))
        return fail("--type must be 16, 48 or 99");
    options.frameType = uint8_t(type);

    std::unique_ptr<DeviceLink> link;
    if (pty) {
        link = PtyLink::openAnnouncedPair();
        if (!link)
            return 2;
    } else {
        const int port = value("udp").toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            return fail("bad --udp port");
        quint16 devicePort = 0;
        if (!readDevicePort(parser, quint16(port), &devicePort))
            return fail("--device-port takes a port number (1 to 65535)");
        const QHostAddress local(QHostAddress::LocalHost);
        auto* udp = new UdpLink(local, quint16(port), local, devicePort);
        if (!udp->isValid()) {
            delete udp;
            return devicePortTaken(local.toString(), devicePort);
        }
        link.reset(udp);
    }

    DeviceSim sim(link.get(), address);
    FirmwareUpdateRole* update = sim.addRole(std::make_unique<FirmwareUpdateRole>(options));
    QObject::connect(&sim, &DeviceSim::lineReceived, &printCommand);

    int status = 1;
    QObject::connect(update, &FirmwareUpdateRole::finished, &app, [&](bool success) {
        const bool same = success && update->matches(bin);
        if (same)
            std::printf("firmware received: %d bytes, equal to the file\n", int(bin.size()));
        else if (success)
            std::printf("firmware received but differs from the file\n");
        else
            std::printf("firmware update failed: %s\n", update->failure().toLocal8Bit().constData());
        status = same ? 0 : 1;
        // The report of the end is the last frame: the device goes once the program has it.
        leaveLink(link.get());
    });

    // A UDP program learns the device from its datagrams: announce until the reset comes.
    QTimer announce;
    if (!pty) {
        QObject::connect(&announce, &QTimer::timeout, &app, [&] {
            if (update->resetsSeen() == 0)
                sim.announce();
        });
        announce.start(1000);
        sim.announce();
    }
    scheduleStop(timeout, link.get(), [] { std::printf("timed out\n"); });
    app.exec();
    return status;
}
