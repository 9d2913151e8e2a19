/*
 * Simulates anchors measuring ranges to moving tags. TagPath gives a tag's true position at any
 * time. Each round, nextRound() evaluates every tag at round × interval, turns its distances to
 * the anchors into noisy and possibly dropped ranges, and encodes them as product, module or old
 * position frames with the payload builders. sendRound() passes each frame to the link of the
 * anchor chosen to report it, and a timer repeats this for a set number of rounds. One seeded
 * generator and one sequence counter are shared by all tags, so the output depends on the order of
 * tags and rounds.
 */
#include "PositionStreamer.h"

#include <algorithm>
#include <cmath>

namespace devsim {

namespace {

double dist3(const Point3& a, const Point3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

Point3 lerp(const Point3& a, const Point3& b, double f) {
    return Point3{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

} // namespace

// ---------------------------------------------------------------------------
// TagPath
// ---------------------------------------------------------------------------

TagPath TagPath::still(const Point3& p) {
    TagPath path;
    path.m_kind = Still;
    path.m_p = p;
    return path;
}

// A non-positive period becomes 1, so at() never divides by zero.
TagPath TagPath::circle(const Point3& centre, double radius, double period) {
    TagPath path;
    path.m_kind = Circle;
    path.m_p = centre;
    path.m_radius = radius;
    path.m_period = period > 0 ? period : 1.0;
    return path;
}

// Fewer than two corners make a Still path at the first corner, or at the origin when there is
// none; a non-positive speed becomes 1.
TagPath TagPath::polyline(const QVector<Point3>& corners, double speed, bool loop) {
    TagPath path;
    path.m_kind = corners.size() > 1 ? Polyline : Still;
    path.m_p = corners.isEmpty() ? Point3() : corners.first();
    path.m_corners = corners;
    path.m_speed = speed > 0 ? speed : 1.0;
    path.m_loop = loop;
    return path;
}

Point3 TagPath::at(double t) const {
    switch (m_kind) {
    case Still:
        return m_p;
    case Circle: {
        // At t = 0 the point is centre + (radius, 0), and it turns counter-clockwise in the x-y
        // plane with z fixed at the centre's.
        const double a = 2.0 * M_PI * t / m_period;
        return Point3{m_p.x + m_radius * std::cos(a), m_p.y + m_radius * std::sin(a), m_p.z};
    }
    case Polyline: {
        // A loop appends the first corner, so the closing leg counts toward the total.
        QVector<Point3> legs = m_corners;
        if (m_loop)
            legs.append(m_corners.first());
        double total = 0.0;
        for (int i = 1; i < legs.size(); ++i)
            total += dist3(legs[i - 1], legs[i]);
        if (total <= 0.0)
            return legs.first();
        // Example: corners (0,0,0), (3,0,0), (3,4,0) at speed 1 give a total of 7 without a loop.
        // t = 5 passes the 3-unit first leg and lands halfway up the second, at (3,2,0). With a
        // loop the closing leg adds 5 for a total of 12, and t = 13 wraps to s = 1, giving
        // (1,0,0).
        double s = m_speed * t;
        if (m_loop)
            s = std::fmod(s, total);
        else if (s >= total)
            return legs.last();
        for (int i = 1; i < legs.size(); ++i) {
            const double len = dist3(legs[i - 1], legs[i]);
            // The len > 0 test passes over zero-length legs.
            if (s <= len && len > 0.0)
                return lerp(legs[i - 1], legs[i], s / len);
            s -= len;
        }
        // Reached only when rounding leaves s just past the last leg.
        return legs.last();
    }
    }
    return m_p;
}

// The number of range slots each kind of frame carries; buildFrame uses at most this many anchors.
int anchorSlots(PositionFrameKind kind) {
    switch (kind) {
    case PositionFrameKind::Product:
        return 16;
    case PositionFrameKind::Module:
        return 10;
    case PositionFrameKind::Old:
        return 8;
    }
    return 0;
}

// Only the low 16 bits of the index are kept; index 3 gives 0xA5A5000000000003.
uint64_t streamAnchorAddress(int index) { return 0xA5A5000000000000ull | uint64_t(uint16_t(index)); }

// ---------------------------------------------------------------------------
// PositionStreamer
// ---------------------------------------------------------------------------

PositionStreamer::PositionStreamer(const QVector<StreamAnchor>& anchors, const QVector<StreamTag>& tags,
                                   const StreamOptions& options, QObject* parent)
    : QObject(parent), m_anchors(anchors), m_tags(tags), m_opt(options), m_rng(options.seed) {
    // Anchors given address 0 receive their default by index, before any frame uses them.
    for (int i = 0; i < m_anchors.size(); ++i)
        if (m_anchors[i].address == 0)
            m_anchors[i].address = streamAnchorAddress(i);
    // Registration lets vectors of StreamFrame pass through queued connections of roundSent.
    qRegisterMetaType<devsim::StreamFrame>();
    connect(&m_timer, &QTimer::timeout, this, [this] {
        sendRound();
        // With rounds <= 0 the count never reaches zero, so the stream runs until stop(). With
        // rounds 3 it stops and emits finished() right after the third round.
        if (m_roundsLeft > 0 && --m_roundsLeft == 0) {
            m_timer.stop();
            emit finished();
        }
    });
}

PositionStreamer::~PositionStreamer() = default;

QVector<StreamFrame> PositionStreamer::nextRound() {
    // Round n is at n × interval, and every tag in the round shares that time.
    const double t = m_round * m_opt.interval;
    ++m_round;
    QVector<StreamFrame> frames;
    frames.reserve(m_tags.size());
    for (const StreamTag& tag : m_tags)
        frames.append(buildFrame(tag, t));
    return frames;
}

StreamFrame PositionStreamer::buildFrame(const StreamTag& tag, double t) {
    StreamFrame f;
    f.tag = tag.address;
    f.time = t;
    f.truth = tag.path.at(t);
    // Anchors beyond the kind's slot count are ignored.
    const int slotCount = std::min(anchorSlots(m_opt.kind), int(m_anchors.size()));
    // A non-positive noise setting still builds a valid distribution; its draws are taken but
    // never added to a range.
    std::normal_distribution<double> noise(0.0, m_opt.noise > 0 ? m_opt.noise : 1.0);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    QVector<int> heard;
    for (int i = 0; i < slotCount; ++i) {
        // Both draws happen for every slot, so a stream does not shift when a setting changes.
        const double n = noise(m_rng);
        const bool dropped = uniform(m_rng) < m_opt.dropout;
        // A masked anchor gets neither a mask bit nor a range.
        if ((tag.masked >> i) & 1u)
            continue;
        if (dropped) {
            // A dropped reading can keep its mask bit while no range is written for it.
            if (m_opt.dropoutKeepsBit)
                f.mask |= uint16_t(1u << i);
            continue;
        }
        double r = dist3(f.truth, m_anchors[i].at) + (m_opt.noise > 0 ? n : 0.0);
        // Negative noise can push a range below zero, so it is held at 1 mm.
        if (r < 0.001)
            r = 0.001;
        int mm;
        if (m_opt.kind == PositionFrameKind::Old) {
            mm = int(std::lround(r * 1000.0));
        } else {
            // The new kinds carry centimetres. The range is rounded to cm, held within 1..65535
            // and stored in mm: 2.3456 m becomes 235 cm, rangeMm 2350, and 235 in the payload's
            // dist. The old kind keeps whole millimetres.
            const long cm = std::clamp(std::lround(r * 100.0), 1L, 65535L);
            mm = int(cm) * 10;
        }
        f.mask |= uint16_t(1u << i);
        f.rangeMm[i] = std::max(mm, 1);
        heard.append(i);
    }
    // The anchors that heard the tag take turns at sending its frames.
    f.reporter = heard.isEmpty() ? 0 : heard[m_seq % heard.size()];
    // m_seq counts the frames of all tags, so the reporting turn moves per frame, not per tag.
    // With heard {0, 2, 5} and m_seq 7, the pick is 7 % 3 = 1, anchor 2; with no anchor heard the
    // reporter is 0. The sequence byte keeps the low eight bits and wraps at 256.
    const uint8_t seq = m_seq++;
    const uint32_t timer = uint32_t(std::llround(t * 1000.0));
    // With no anchors the source is anchor 0's default address.
    const uint64_t source = m_anchors.isEmpty() ? streamAnchorAddress(0) : m_anchors[f.reporter].address;

    switch (m_opt.kind) {
    case PositionFrameKind::Product: {
        auto rec = zeroed<twr_position_t>();
        rec.timer = timer;
        // anc_addr16 carries the reporter's slot index, not its 64-bit address.
        rec.anc_addr16 = uint16_t(f.reporter);
        rec.tag_addr16 = tag.address;
        rec.tag_sn = seq;
        rec.tag_mask = f.mask;
        // All 16 slots are written; the mask tells the receiver which of them hold ranges.
        for (int i = 0; i < 16; ++i) {
            rec.tof[i].ancId = uint16_t(i);
            rec.tof[i].dist = uint16_t(f.rangeMm[i] / 10);
        }
        rec.t2a_sensor.tag_detailpara = m_opt.statusWord;
        f.bytes = deviceFrame(Cmd_Type_uwb_position, source, twrPositionPayload(rec));
        break;
    }
    case PositionFrameKind::Module: {
        auto rec = zeroed<m_twr_position_t>();
        rec.timer = timer;
        rec.anc_addr16 = uint16_t(f.reporter);
        rec.tag_addr16 = tag.address;
        rec.tag_sn = seq;
        rec.tag_mask = f.mask;
        for (int i = 0; i < 10; ++i) {
            rec.tof[i].ancId = uint16_t(i);
            rec.tof[i].dist = uint16_t(f.rangeMm[i] / 10);
        }
        rec.t2a_sensor = m_opt.statusWord;
        f.bytes = deviceFrame(Cmd_Type_uwb_mposition, source, mTwrPositionPayload(rec));
        break;
    }
    case PositionFrameKind::Old: {
        auto g = zeroed<twr_old_General_t>();
        g.timer = timer;
        g.tagid = tag.address;
        g.ancid = uint16_t(f.reporter);
        g.seq = seq;
        // The old frame's mask is 8 bits, matching its eight slots.
        g.mask = uint8_t(f.mask);
        for (int i = 0; i < 8; ++i)
            g.rawrange[i] = f.rangeMm[i];
        f.bytes = oldTwrFrame(g);
        break;
    }
    }
    // The check byte stands just before the footer; an old frame has none.
    if (m_opt.wrongCheck && m_opt.kind != PositionFrameKind::Old && f.bytes.size() >= 2)
        f.bytes[f.bytes.size() - 2] = char(f.bytes[f.bytes.size() - 2] ^ 0xFF);
    return f;
}

void PositionStreamer::setLink(DeviceLink* link) { m_link = link; }

bool PositionStreamer::useUdpAnchors(quint16 programPort, const QHostAddress& program, quint16 localPort,
                                     int* unbound) {
    m_udp.clear();
    for (int i = 0; i < m_anchors.size(); ++i) {
        auto link = std::make_unique<UdpLink>(anchorSenderAddress(i), programPort, program, localPort);
        if (!link->isValid()) {
            m_udp.clear();
            if (unbound)
                *unbound = i;
            return false;
        }
        m_udp.push_back(std::move(link));
    }
    return true;
}

QHostAddress PositionStreamer::anchorSenderAddress(int anchor) const {
    return QHostAddress(quint32((127u << 24) | quint32(2 + anchor)));
}

// Each frame goes out on its reporter's UDP link when those links exist, and otherwise on the
// shared link. The result is false if any frame had no link or failed to send, but roundSent
// carries every frame of the round either way.
bool PositionStreamer::sendRound() {
    const QVector<StreamFrame> frames = nextRound();
    bool ok = true;
    for (const StreamFrame& f : frames) {
        DeviceLink* link = m_link;
        if (!m_udp.empty() && f.reporter >= 0 && f.reporter < int(m_udp.size()))
            link = m_udp[size_t(f.reporter)].get();
        if (link && link->send(f.bytes))
            ++m_sent;
        else
            ok = false;
    }
    emit roundSent(frames);
    return ok;
}

void PositionStreamer::start(int periodMs, int rounds) {
    m_roundsLeft = rounds;
    // A non-positive period becomes 1 ms.
    m_timer.start(periodMs > 0 ? periodMs : 1);
}

void PositionStreamer::stop() { m_timer.stop(); }

// The devices stay owned by the streamer; the pointers are valid while it lives.
QList<DeviceSim*> PositionStreamer::frameDevices() const {
    QList<DeviceSim*> out;
    for (const auto& device : m_frameDevices)
        out << device.get();
    return out;
}

// Builds one settings-answering device per link: the shared link alone when there are no UDP
// links, otherwise one per anchor. The module kind gets a TwrModuleRole, and the others a
// TwrDeviceRole that answers as tag (role 0) or anchor (role 1). The old kind serves CR LF lines
// straight on the link; the others are wrapped in a DeviceSim with the anchor's address. Each call
// adds devices to those made by earlier calls.
void PositionStreamer::answerSettings(bool asTag) {
    QList<DeviceLink*> links;
    if (m_udp.empty())
        links << m_link;
    for (const auto& udp : m_udp)
        links << udp.get();
    for (int i = 0; i < links.size(); ++i) {
        if (!links[i])
            continue;
        // A link beyond the anchor list, such as the shared link when there are no anchors, takes
        // the default address for its index.
        const uint64_t address = i < m_anchors.size() ? m_anchors[i].address : streamAnchorAddress(i);
        std::unique_ptr<TextCommandRole> role;
        if (m_opt.kind == PositionFrameKind::Module) {
            TwrModuleSettings settings;
            settings.id = i;
            role = std::make_unique<TwrModuleRole>(settings);
        } else {
            TwrDeviceSettings settings;
            settings.id = i;
            settings.role = asTag ? 0 : 1;
            auto device = std::make_unique<TwrDeviceRole>(settings);
            device->replyType = asTag ? Cmd_Type_uwb_tagcfg : Cmd_Type_uwb_anccfg;
            role = std::move(device);
        }
        m_settingsDevices << role.get();
        if (m_opt.kind == PositionFrameKind::Old) {
            role->serveOldProtocol(links[i]);
            m_lineDevices.push_back(std::move(role));
        } else {
            auto device = std::make_unique<DeviceSim>(links[i], address);
            device->addRole(std::move(role));
            m_frameDevices.push_back(std::move(device));
        }
    }
}

} // namespace devsim
