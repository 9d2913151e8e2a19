/*
 * Runs the DEO device of uwb-devsim. The arguments are checked first, each failure giving 2. It
 * then opens an announced pseudo-terminal, puts a DeoDeviceRole on a DeviceSim over it, and prints
 * each command and each unframed line received. A timer then sends full or high-rate reports of
 * peers whose distances swing over time, until the event loop stops.
 */
#include "DeoSimProgram.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>

#include "DeoDeviceSim.h"
#include "SimProgram.h"

namespace devsim {

bool wantsDeoDevice(const QStringList& arguments) {
    // Only "--deo" itself or "--deo=<kind>" counts; any other argument is ignored.
    for (const QString& a : arguments)
        if (a == QLatin1String("--deo") || a.startsWith(QLatin1String("--deo=")))
            return true;
    return false;
}

QList<QCommandLineOption> deoDeviceOptions() {
    return {
        {QStringLiteral("deo"), QStringLiteral("The device: anchor, tag or high (the high-performance product)."),
         QStringLiteral("kind")},
        ptyOnlyOption(),
        {QStringLiteral("peers"), QStringLiteral("Devices reported (1 to 20)."), QStringLiteral("n"), QStringLiteral("5")},
        {QStringLiteral("interval"), QStringLiteral("Milliseconds between reports."), QStringLiteral("ms"),
         QStringLiteral("500")},
        addressOption(),
        timeoutOption(),
    };
}

int runDeoDevice(QCoreApplication& app) {
    QCommandLineParser parser;
    if (!parseRoleArguments(parser, app.arguments(), deoDeviceOptions(), QStringLiteral("--deo")))
        return 2;
    const auto value = [&parser](const char* name) { return parser.value(QString::fromLatin1(name)); };

    const auto fail = [](const char* why) {
        std::fprintf(stderr, "uwb-devsim: %s\n", why);
        return 2;
    };
    const QString kind = value("deo");
    if (kind != QLatin1String("anchor") && kind != QLatin1String("tag") && kind != QLatin1String("high"))
        return fail("--deo must be anchor, tag or high");
    bool ok = false;
    const int peerCount = value("peers").toInt(&ok);
    // Bounded by the 20 high-rate entries for every kind, so full reports also carry at most 20
    // peers, in slots 0..19.
    if (!ok || peerCount < 1 || peerCount > DEO_HPOSITION_ENTRIES)
        return fail("--peers must be 1 to 20");
    const int interval = value("interval").toInt(&ok);
    if (!ok || interval < 10)
        return fail("--interval must be at least 10 ms");
    const uint64_t address = value("address").toULongLong(&ok, 16);
    if (!ok)
        return fail("bad --address");
    int timeout = 0;
    if (!readTimeout(parser, &timeout))
        return fail("--timeout must be a positive number of seconds");

    // Declared before sim, so sim is destroyed first and never outlives the link it reads from.
    std::unique_ptr<PtyLink> link = PtyLink::openAnnouncedPair();
    if (!link)
        return 2;

    DeviceSim sim(link.get(), address);
    const bool high = kind == QLatin1String("high");
    // "high" plays the anchor kind; only the report type differs.
    DeoDeviceRole* device = sim.addRole(std::make_unique<DeoDeviceRole>(
        kind == QLatin1String("tag") ? DeoDeviceRole::Tag : DeoDeviceRole::Anchor));
    QObject::connect(device, &DeoDeviceRole::commandReceived, &app, &printCommand);
    QObject::connect(&sim, &DeviceSim::lineReceived, &app, &printCommand);

    // Peers on slow circles of their own: device i about 1.5 m further out than device i - 1.
    QElapsedTimer clock;
    clock.start();
    QTimer report;
    // Captures locals by reference; this is sound only because app.exec() runs inside this
    // function.
    QObject::connect(&report, &QTimer::timeout, &app, [&] {
        const double t = clock.elapsed() / 1000.0;
        QVector<DeoPeer> peers;
        for (int i = 0; i < peerCount; ++i) {
            DeoPeer p;
            p.slot = i;
            p.devId = 10 + i;
            // Distance swings by ±0.5 m around 1 + 1.5·i: at t = 0, device 2 is at 4 + 0.5·sin 2 ≈
            // 4.45 m. Type and charge state cycle 0, 1, 2; only device 0 is an anchor; batteries
            // run from 3.6 to 3.9 V.
            p.distance = 1.0 + 1.5 * i + 0.5 * std::sin(t / 2.0 + i);
            p.devType = i % 3;
            p.devMode = i == 0 ? 1 : 0;
            p.battery = 3.6 + 0.1 * (i % 4);
            p.chargeState = i % 3;
            peers << p;
        }
        if (high)
            device->sendHighRateReport(sim, peers);
        else
            device->sendFullReport(sim, peers);
    });
    // The first report leaves one interval after the start, not at once.
    report.start(interval);
    scheduleStop(timeout, link.get());
    app.exec();
    return 0;
}

} // namespace devsim
