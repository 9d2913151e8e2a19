// A TWR installation that reports tag positions: anchors at known places, tags moving along
// paths among them, and every so often one position frame per tag with its ranges to the
// anchors, as a device sends it: the product line's type-1 frame, the UWB module's type-81
// frame or the old protocol's "CmdM:4" frame.
//
// Ranges are the true distances with Gaussian noise; a range may drop out of a frame (its mask
// bit cleared, or set with a range of 0, as a device does for an anchor it did not hear), and
// a tag may never report some anchors at all. The random generator is seeded, so a stream is
// the same on every run.
//
// The frames go out over one link (a pseudo-terminal, or one UDP sender), or over UDP with
// every anchor its own sender on its own loopback address (127.0.0.2, .3, ...), the frame of a
// tag sent by the anchor that reports it, since the program keys its UDP clients by address.
// Without a link the rounds are only built (nextRound()), for tests that feed the program's
// decoder directly.
//
// The device on a link may also answer the settings commands of the TWR views, as the TWR
// settings roles do (answerSettings()): the product line's device in frames (or, for the old
// protocol, in lines), the module in frames; over UDP every anchor answers on its own sender.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "DeviceSim.h"
#include "TwrSettingsSim.h"

namespace devsim {

struct Point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Where a tag is at a time (seconds from the start of the stream), metres.
class TagPath {
public:
    // Standing at p.
    static TagPath still(const Point3& p);
    // Round a circle in the plane z, anticlockwise from angle 0, one turn per `period` seconds.
    static TagPath circle(const Point3& centre, double radius, double period);
    // Along the corners at `speed` metres a second, from the first to the last and then, when
    // `loop` is set, back to the first; without it the tag stays at the last corner.
    static TagPath polyline(const QVector<Point3>& corners, double speed, bool loop = true);

    Point3 at(double t) const;

private:
    enum Kind { Still, Circle, Polyline };
    Kind m_kind = Still;
    Point3 m_p;
    double m_radius = 0.0;
    double m_period = 1.0;
    QVector<Point3> m_corners;
    double m_speed = 1.0;
    bool m_loop = true;
};

enum class PositionFrameKind {
    Product, // type 1, 160-byte payload, 16 anchor slots, centimetres
    Module,  // type 81, 76-byte payload, 10 anchor slots, centimetres
    Old,     // "CmdM:4", 101 bytes, 8 anchor slots, millimetres
};
// Anchor slots of a frame kind.
int anchorSlots(PositionFrameKind kind);

struct StreamAnchor {
    Point3 at;
    uint64_t address = 0; // the anchor's 64-bit address (source of the frames it sends); 0: a default
};

struct StreamTag {
    uint16_t address = 0;
    TagPath path;
    uint16_t masked = 0; // bit i: the tag never reports anchor i
};

struct StreamOptions {
    PositionFrameKind kind = PositionFrameKind::Product;
    double interval = 0.1;     // seconds of stream time between one tag's frames
    double noise = 0.0;        // standard deviation of the range noise, metres
    double dropout = 0.0;      // chance that a range is missing from a frame (0 to 1)
    bool dropoutKeepsBit = false; // a missing range keeps its mask bit with a range of 0
    uint32_t seed = 1;
    uint32_t statusWord = 420u << 4; // tag status word: 4.20 V, no alarm, not charging
    bool wrongCheck = false;   // every frame goes out with a wrong check byte (product and module frames)
};

// One frame of a round, with what it was built from.
struct StreamFrame {
    QByteArray bytes;          // as sent
    uint16_t tag = 0;
    double time = 0.0;         // stream time, seconds
    Point3 truth;              // where the tag was
    int reporter = 0;          // the anchor that sends it
    uint16_t mask = 0;         // mask bits as sent
    int rangeMm[16] = {};      // ranges as sent, millimetres (0: none)
};

// The default address of anchor i: a fixed prefix and the index.
uint64_t streamAnchorAddress(int index);

class PositionStreamer : public QObject {
    Q_OBJECT

public:
    PositionStreamer(const QVector<StreamAnchor>& anchors, const QVector<StreamTag>& tags,
                     const StreamOptions& options = StreamOptions(), QObject* parent = nullptr);
    ~PositionStreamer() override;

    // The next round: stream time advances by the interval, then one frame per tag, in the
    // order the tags were given. The first round is at time 0.
    QVector<StreamFrame> nextRound();

    // Sends every frame through this link (not owned).
    void setLink(DeviceLink* link);
    // Sends every frame from its reporting anchor's own UDP sender: anchor i on 127.0.0.(2 + i),
    // to the program's port on `program`, each from `localPort` on its address (0: a free port).
    // False when a sender cannot bind; `unbound` (when given) is then the anchor whose could not.
    bool useUdpAnchors(quint16 programPort, const QHostAddress& program = QHostAddress::LocalHost,
                       quint16 localPort = 0, int* unbound = nullptr);
    QHostAddress anchorSenderAddress(int anchor) const;

    // Builds and sends one round; false when a frame could not be sent.
    bool sendRound();
    // Sends a round every `periodMs` milliseconds until stop(), or until `rounds` rounds have
    // gone (0: no end); emits finished() then.
    void start(int periodMs, int rounds = 0);
    void stop();

    // From now on the device on every link answers the settings commands of its frame kind's
    // view, holding settings of its own: the single link's device as anchor 0 (as a tag with
    // `asTag`: role tag, answers in frames of type 3), each UDP anchor as the anchor it is.
    // Call it once, after setLink() or useUdpAnchors().
    void answerSettings(bool asTag = false);
    // The answering devices, one per link, in the order of the links.
    const QList<TextCommandRole*>& settingsDevices() const { return m_settingsDevices; }
    // The devices that take their commands in frames (none for the old protocol), in the same order.
    QList<DeviceSim*> frameDevices() const;

    int framesSent() const { return m_sent; }
    int roundsBuilt() const { return m_round; }
    const QVector<StreamAnchor>& anchors() const { return m_anchors; }
    const QVector<StreamTag>& tags() const { return m_tags; }

signals:
    void roundSent(QVector<devsim::StreamFrame> frames);
    void finished();

private:
    StreamFrame buildFrame(const StreamTag& tag, double t);

    QVector<StreamAnchor> m_anchors;
    QVector<StreamTag> m_tags;
    StreamOptions m_opt;
    std::mt19937 m_rng;
    int m_round = 0;
    uint8_t m_seq = 0;
    int m_sent = 0;
    int m_roundsLeft = 0;
    DeviceLink* m_link = nullptr;
    std::vector<std::unique_ptr<UdpLink>> m_udp;
    // Frame devices carry their roles; an old-protocol device is its role alone.
    std::vector<std::unique_ptr<DeviceSim>> m_frameDevices;
    std::vector<std::unique_ptr<TextCommandRole>> m_lineDevices;
    QList<TextCommandRole*> m_settingsDevices;
    QTimer m_timer;
};

} // namespace devsim

Q_DECLARE_METATYPE(devsim::StreamFrame)
