// The 360° AOA product on the serial link (new protocol): four AOA units in one housing, unit k's
// axis a quarter turn k * 90° from the first, each measuring angles relative to its own axis,
// positive towards +x.
//
// The tags are those of AoaAnchorSim, with `angleDeg` read as the tag's true direction over the
// full circle (0 on +y, growing towards +x) and `rangeM` as its true distance. For each joined
// tag and report the device sends one frame of type 101 (aoa_MuliAngleRssi_position_t):
//   - the unit whose field holds the direction (the nearest axis) gets `ownerSamples` samples of
//     the angle direction - 90k, wrapped into -180..180, with the signal strength `ownerRssi`;
//   - the neighbour unit on the tag's side gets `neighbourSamples` samples at its own relative
//     angle with the strength `neighbourRssi`;
//   - the other two units stay empty (strength 0).
// The program chooses the unit with the lowest mean strength when it lies at least 3 below the
// next one, so `ownerRssi` is the lower of the two. Every unit with samples reports the distance
// as the true distance in centimetres minus 300 (the program adds the 3 m back).
//
// Commands: the anchor and tag pages' texts (frame types 2 and 3) are answered as AoaAnchorSim
// answers them; the 360° page's texts (frame type 98) are answered in frames of type 98:
//   EM_GETVER   "em_getver software:<sw>,hardware:<hw>"
//   EM_GMODE    "em_gmode <mode>"
//   em_save     "em_save ok"
//   em_rtoken   "em_rtoken ok", the factory settings back as at rtoken
// A firmware update of this product runs on frame type 99: enableFirmwareUpdate() adds the
// device side of it; position reports pause while the update is under way.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <random>

#include "AoaAnchorSim.h"

namespace devsim {

struct Aoa360Options {
    int ownerSamples = 9;     // 1 to 10; the program needs 6 or more for a position
    int ownerRssi = -80;
    int neighbourSamples = 3; // 0 to 10
    int neighbourRssi = -70;
    double noiseDeg = 0.0;    // each angle sample gets a uniform error in +-noiseDeg (seedNoise())
    QString software = QStringLiteral("V1.0.4");
    QString hardware = QStringLiteral("AOA360-H1");
    int mode = 0;             // what em_gmode reports
};

class Aoa360Sim : public AoaAnchorSim {
    Q_OBJECT

public:
    explicit Aoa360Sim(QObject* parent = nullptr);
    bool onFrame(DeviceSim& sim, const ParsedFrame& frame) override;

    Aoa360Options& options() { return m_options; }
    void seedNoise(uint32_t seed) { m_noise.seed(seed); }

    // The unit whose field holds a direction (degrees, any value), and a direction relative to
    // a unit's axis, wrapped into -180..180.
    static int unitOf(double directionDeg);
    static double relativeAngle(double directionDeg, int unit);

    // The type-101 record of a tag's next report (a test may change it and send it itself with
    // deviceFrame()), and the whole frame.
    aoa_MuliAngleRssi_position_t record(const AoaSimTag& tag) const;
    QByteArray report(const AoaSimTag& tag, bool rssi = false) const override;

    // The texts received in frames of type 98, in order, as sent (commands() holds them too,
    // among those of types 2 and 3).
    const QList<QByteArray>& cloudCommands() const { return m_cloudCommands; }
    void clearCloudCommands() { m_cloudCommands.clear(); }
    // The type-98 reply to one text (empty: none).
    QByteArray cloudAnswer(const QByteArray& command);

    // Adds the device side of a firmware update on frame type 99 to `sim` (after this role);
    // null when a firmware role was added already.
    FirmwareUpdateRole* enableFirmwareUpdate(DeviceSim& sim, PacketKind kind = PacketKind::Large);
    FirmwareUpdateRole* firmware() const { return m_firmware; }
    bool updating() const;

protected:
    // No position reports while a firmware update runs.
    bool reportsPaused() const override { return updating(); }

private:
    Aoa360Options m_options;
    QList<QByteArray> m_cloudCommands;
    FirmwareUpdateRole* m_firmware = nullptr;
    mutable std::mt19937 m_noise;
};

// uwb-devsim --aoa-360: opens a pseudo-terminal, prints the path the program opens as its serial
// port, and plays the 360° product with two joined tags circling it and one heard tag; it also
// takes a firmware update on frame type 99. Prints every command it gets. Runs until it is
// stopped, or for `timeout` seconds (0: no limit).
int runAoa360Program(uint64_t address, int timeout = 0);

} // namespace devsim
