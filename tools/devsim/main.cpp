// uwb-devsim: plays a UWB device for the desktop program, over a pseudo-terminal or UDP.
//
//   uwb-devsim --pty --firmware image.bin [--packets normal|extended|large|mixed] [--type 16]
//       opens a pseudo-terminal and prints the path of the side the program opens as its
//       serial port; then waits for the program's firmware update.
//   uwb-devsim zara --pty ...
//       plays a ZARA device (see ZaraSim.h).
//   uwb-devsim --pty --aoa-anchor
//       plays an AOA anchor module with tags moving in front of it (AoaAnchorSim.h).
//   uwb-devsim --pty --aoa-360
//       plays the 360° AOA product with tags circling it; takes firmware on frame type 99 (Aoa360Sim.h).
//   uwb-devsim --pty --aoa-old
//       plays an old-protocol AOA anchor: bare text lines and JSON lines (AoaOldSim.h).
//   uwb-devsim --udp 8080 --firmware image.bin ...
//       sends from 127.0.0.1 to the program's UDP port (announcing itself once a second
//       until the update starts).
//
// The device waits for the reset request, asks for the image and finally compares what it
// received with the given .bin file. Exit status: 0 the image arrived whole and equal,
// 1 the update failed or the image differs, 2 bad arguments or no link.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "DeoSimProgram.h"
#include "Aoa360Sim.h"
#include "AoaAnchorSim.h"
#include "AoaOldSim.h"
#include "DeviceSim.h"
#include "PositionStreamerCli.h"
#include "ZaraSim.h"

using namespace devsim;

int main(int argc, char* argv[]) {
    if (devsim::positionStreamerRequested(argc, argv))
        return devsim::runPositionStreamer(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("uwb-devsim"));
    if (app.arguments().value(1) == QLatin1String("zara"))
        return runZaraDevice(app.arguments().mid(1));
    if (wantsDeoDevice(app.arguments()))
        return runDeoDevice(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays a UWB device over a pseudo-terminal or UDP."));
    parser.addHelpOption();
    const QCommandLineOption ptyOpt(QStringLiteral("pty"), QStringLiteral("Open a pseudo-terminal; print its path."));
    const QCommandLineOption udpOpt(QStringLiteral("udp"), QStringLiteral("The program's UDP port on 127.0.0.1."),
                                    QStringLiteral("port"));
    const QCommandLineOption fwOpt(QStringLiteral("firmware"), QStringLiteral("The .bin image the program serves."),
                                   QStringLiteral("file"));
    const QCommandLineOption packetsOpt(QStringLiteral("packets"),
                                        QStringLiteral("normal, extended, large or mixed (default normal)."),
                                        QStringLiteral("kind"), QStringLiteral("normal"));
    const QCommandLineOption typeOpt(QStringLiteral("type"), QStringLiteral("Firmware frame type: 16, 48 or 99."),
                                     QStringLiteral("type"), QStringLiteral("16"));
    const QCommandLineOption addrOpt(QStringLiteral("address"), QStringLiteral("Device address in hex."),
                                     QStringLiteral("hex"), QStringLiteral("0102030405060708"));
    const QCommandLineOption timeoutOpt(QStringLiteral("timeout"), QStringLiteral("Give up after this many seconds."),
                                        QStringLiteral("s"), QStringLiteral("600"));
    const QCommandLineOption aoaOpt(QStringLiteral("aoa-anchor"),
                                    QStringLiteral("Play an AOA anchor module (with --pty)."));
    const QCommandLineOption aoa360Opt(QStringLiteral("aoa-360"),
                                       QStringLiteral("Play the 360-degree AOA product (with --pty)."));
    const QCommandLineOption aoaOldOpt(QStringLiteral("aoa-old"),
                                       QStringLiteral("Play an old-protocol AOA anchor (with --pty)."));
    parser.addOptions({ptyOpt, udpOpt, fwOpt, packetsOpt, typeOpt, addrOpt, timeoutOpt, aoaOpt, aoa360Opt, aoaOldOpt});
    parser.process(app);
    if (parser.isSet(aoaOpt))
        return runAoaAnchorProgram(parser.value(addrOpt).toULongLong(nullptr, 16));
    if (parser.isSet(aoa360Opt))
        return runAoa360Program(parser.value(addrOpt).toULongLong(nullptr, 16));
    if (parser.isSet(aoaOldOpt))
        return runAoaOldProgram();

    const auto fail = [](const char* why) {
        std::fprintf(stderr, "uwb-devsim: %s\n", why);
        return 2;
    };
    if (parser.isSet(ptyOpt) == parser.isSet(udpOpt))
        return fail("choose one of --pty and --udp");
    if (!parser.isSet(fwOpt))
        return fail("--firmware is needed");
    QFile binFile(parser.value(fwOpt));
    if (!binFile.open(QIODevice::ReadOnly))
        return fail("cannot read the firmware file");
    const QByteArray bin = binFile.readAll();

    FirmwareOptions options;
    const QString kind = parser.value(packetsOpt);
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
    bool ok = false;
    const int type = parser.value(typeOpt).toInt(&ok);
    if (!ok || (type != 16 && type != 48 && type != 99))
        return fail("--type must be 16, 48 or 99");
    options.frameType = uint8_t(type);
    const uint64_t address = parser.value(addrOpt).toULongLong(&ok, 16);
    if (!ok)
        return fail("bad --address");
    const int timeout = parser.value(timeoutOpt).toInt(&ok);
    if (!ok || timeout < 1)
        return fail("--timeout must be a positive number of seconds");

    std::unique_ptr<DeviceLink> link;
    if (parser.isSet(ptyOpt)) {
        link = PtyLink::openAnnouncedPair();
        if (!link)
            return 2;
    } else {
        const int port = parser.value(udpOpt).toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            return fail("bad --udp port");
        auto* udp = new UdpLink(quint16(port));
        if (!udp->isValid()) {
            delete udp;
            return fail("cannot bind a UDP socket");
        }
        link.reset(udp);
    }

    DeviceSim sim(link.get(), address);
    FirmwareUpdateRole* update = sim.addRole(std::make_unique<FirmwareUpdateRole>(options));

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
        app.quit();
    });

    // A UDP program learns the device from its datagrams: announce until the reset comes.
    QTimer announce;
    if (parser.isSet(udpOpt)) {
        QObject::connect(&announce, &QTimer::timeout, &app, [&] {
            if (update->resetsSeen() == 0)
                sim.announce();
        });
        announce.start(1000);
        sim.announce();
    }
    QTimer::singleShot(timeout * 1000, &app, [&] {
        std::printf("timed out\n");
        app.quit();
    });
    app.exec();
    return status;
}
