/*
 * Plays the 360° AOA product on top of AoaAnchorSim. record turns a tag's true direction and
 * distance into a type-101 record with samples for the owning unit and the neighbour on the tag's
 * side, and report wraps it in a device frame. onFrame intercepts type-98 texts, answers them
 * through cloudAnswer and leaves every other type to the base class. enableFirmwareUpdate adds a
 * firmware role to the DeviceSim, and updating() pauses position reports while a transfer runs.
 * The noise generator is mutable so the const record can draw from it, and its fixed seed of 1
 * keeps runs repeatable until seedNoise is called.
 */
#include "Aoa360Sim.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "SimProgram.h"

namespace devsim {

namespace {

int16_t clamp16(long v) { return int16_t(std::clamp<long>(v, -32768, 32767)); }

} // namespace

Aoa360Sim::Aoa360Sim(QObject* parent) : AoaAnchorSim(parent), m_noise(1) {}

int Aoa360Sim::unitOf(double directionDeg) {
    double d = std::fmod(directionDeg, 360.0);
    if (d < 0)
        d += 360.0;
    // The direction is first normalised into 0..360. lround rounds halves away from zero, so 315°
    // gives 4, and % 4 maps that to unit 0; 134° gives 1.49, which rounds to unit 1.
    return int(std::lround(d / 90.0) % 4);
}

double Aoa360Sim::relativeAngle(double directionDeg, int unit) {
    // Direction 10° relative to unit 3 is -260, which wraps to 100; 350° relative to unit 0 wraps
    // to -10.
    double d = std::fmod(directionDeg - 90.0 * unit, 360.0);
    if (d > 180.0)
        d -= 360.0;
    else if (d <= -180.0)
        d += 360.0;
    return d;
}

aoa_MuliAngleRssi_position_t Aoa360Sim::record(const AoaSimTag& t) const {
    const Aoa360Options& o = m_options;
    auto r = zeroed<aoa_MuliAngleRssi_position_t>();
    r.timer = m_timer;
    r.tag_addr16 = t.addr16;
    r.tag_sn = t.seq;
    r.tag_detailpara = t.status;
    const int owner = unitOf(t.angleDeg);
    const double rel = relativeAngle(t.angleDeg, owner);
    // The neighbour on the tag's side of the owner's axis hears it too, more weakly.
    const int neighbour = rel >= 0 ? (owner + 1) % 4 : (owner + 3) % 4;
    // The distance is stored as centimetres minus 300: 5.0 m gives 200, and 2.0 m gives -100.
    const int16_t dist = clamp16(std::lround(t.rangeM * 100.0) - 300);
    std::uniform_real_distribution<double> noise(-o.noiseDeg, o.noiseDeg);
    const auto fill = [&](int unit, int samples, int rssi, double limit) {
        // Sample counts outside 0..10 are clamped; zero leaves the unit's entry empty and its mask
        // bit clear.
        samples = std::clamp(samples, 0, 10);
        if (samples == 0)
            return;
        tof2_t& u = r.last_tof2[unit];
        u.dist = dist;
        const double a = relativeAngle(t.angleDeg, unit);
        for (int j = 0; j < samples; ++j) {
            const double e = o.noiseDeg > 0 ? noise(m_noise) : 0.0;
            u.arr[j].angle = int16_t(std::clamp(std::lround(a + e), -long(limit), long(limit)));
            u.arr[j].rssi = int16_t(rssi);
        }
        // tag_mask has one bit per unit that received samples.
        r.tag_mask |= uint8_t(1u << unit);
    };
    // The record's anchor address carries the owning unit's index.
    r.anc_addr16 = uint16_t(owner);
    // The owner's angle is within 45 degrees of its axis; noise never takes it past 60.
    fill(owner, o.ownerSamples, o.ownerRssi, 60.0);
    // The neighbour's angle lies 45 to 90 degrees off its axis, so only the full ±180 range bounds
    // it.
    fill(neighbour, o.neighbourSamples, o.neighbourRssi, 180.0);
    return r;
}

QByteArray Aoa360Sim::report(const AoaSimTag& t, bool) const {
    // m_sim is set in onFrame, so reports made before any type-98 frame carry address 0; the rssi
    // flag is ignored.
    return deviceFrame(Cmd_Type_aoa_muliAngleRssi_position, m_sim ? m_sim->address() : 0,
                       aoaMuliAngleRssiPayload(record(t)));
}

QByteArray Aoa360Sim::cloudAnswer(const QByteArray& command) {
    const QByteArray word = commandWord(command);
    if (word == "EM_GETVER")
        return QStringLiteral("em_getver software:%1,hardware:%2\r\n")
            .arg(m_options.software, m_options.hardware)
            .toLatin1();
    if (word == "EM_GMODE")
        return "em_gmode " + QByteArray::number(m_options.mode) + "\r\n";
    if (word == "EM_SAVE")
        return "em_save ok\r\n";
    if (word == "EM_RTOKEN") {
        restoreFactorySettings();
        return "em_rtoken ok\r\n";
    }
    // An unrecognised command word yields an empty reply.
    return QByteArray();
}

bool Aoa360Sim::onFrame(DeviceSim& sim, const ParsedFrame& frame) {
    if (frame.type != Cmd_Type_cloud_cfg)
        return AoaAnchorSim::onFrame(sim, frame);
    m_sim = &sim;
    // Every type-98 payload is recorded, including those takeCommand turns down.
    m_cloudCommands << frame.payload;
    // A refused text is still consumed, and no reply is sent for it.
    if (!takeCommand(frame.payload))
        return true;
    const QByteArray text = finishReply(frame.payload, cloudAnswer(frame.payload));
    if (!text.isEmpty())
        sim.sendFrame(Cmd_Type_cloud_cfg, text);
    return true;
}

FirmwareUpdateRole* Aoa360Sim::enableFirmwareUpdate(DeviceSim& sim, PacketKind kind) {
    // Only one firmware role is added; any later call returns null.
    if (m_firmware)
        return nullptr;
    FirmwareOptions options;
    options.frameType = Cmd_Type_cloud_Firmware_update;
    options.kind = kind;
    m_firmware = sim.addRole(std::make_unique<FirmwareUpdateRole>(options));
    return m_firmware;
}

bool Aoa360Sim::updating() const {
    return m_firmware && (m_firmware->state() == FirmwareUpdateRole::WaitingInfo ||
                          m_firmware->state() == FirmwareUpdateRole::Receiving);
}

int runAoa360Program(uint64_t address, int timeout) {
    std::unique_ptr<PtyLink> link = PtyLink::openAnnouncedPair();
    // Exit code 2 means the pseudo-terminal pair could not be opened.
    if (!link)
        return 2;
    DeviceSim sim(link.get(), address);
    Aoa360Sim* device = sim.addRole(std::make_unique<Aoa360Sim>());
    device->attach(&sim);
    QObject::connect(device, &AoaAnchorSim::commandReceived, &printCommand);
    QObject::connect(&sim, &DeviceSim::lineReceived, &printCommand);
    device->options().noiseDeg = 2.0;
    FirmwareUpdateRole* update = device->enableFirmwareUpdate(sim);
    QObject::connect(update, &FirmwareUpdateRole::finished, [update](bool ok) {
        std::printf("firmware update %s: %d bytes\n", ok ? "received" : "failed", int(update->image().size()));
        std::fflush(stdout);
    });
    device->addTag(0x0123456789ABCDEFull, true, 0x1A2B, 10.0, 5.0);
    device->addTag(0x00000000C0FFEE01ull, true, 0x1A2C, 200.0, 7.5);
    device->addTag(0x00000000C0FFEE02ull, false, 0, 0.0, 4.0);
    // The joined tags circle the product, one slowly, one the other way round.
    QTimer walk;
    QObject::connect(&walk, &QTimer::timeout, [device] {
        for (AoaSimTag& t : device->tags()) {
            if (!t.joined)
                continue;
            // Odd addresses step -2° per tick and even ones +1°, so 0x1A2B turns once every 36 s
            // and 0x1A2C once every 72 s at 200 ms per tick; adding 360 keeps the fmod argument
            // positive.
            t.angleDeg = std::fmod(t.angleDeg + (t.addr16 & 1 ? -2.0 : 1.0) + 360.0, 360.0);
        }
        device->sendPositions();
    });
    walk.start(200);
    scheduleStop(timeout, link.get());
    return QCoreApplication::exec();
}

} // namespace devsim
