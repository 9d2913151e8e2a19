// The simulated AOA devices that the product view's tests drive, checked on their own over a real
// pseudo-terminal, with the program's own frame and line collector cutting what they send: the
// 360° product's type-101 reports (which unit, which samples, which distance) and its replies,
// its firmware role on frame type 99, the old-protocol anchor's bare reply lines and JSON lines,
// and a calibration feed of chosen phase and range.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <termios.h>
#include <unistd.h>

#include "Aoa360Selection.h"
#include "Aoa360Sim.h"
#include "AoaAnchorSim.h"
#include "AoaOldSim.h"
#include "AoaRecords.h"
#include "DeviceSim.h"
#include "FrameBuilder.h"
#include "testsupport.h"

using namespace devsim;
using testsupport::waitFor;

namespace {

// The simulated device's own 64-bit address: DeviceSim is built with it, and every command() frame
// is addressed to it, so the device takes those frames as its own.
constexpr quint64 kDevice = 0xA0A0A0A0A0A0A0A0ull;
// The tag each test adds as joined; its reports, feeds and key list entries are the ones checked.
constexpr quint64 kJoined = 0x0123456789ABCDEFull;
// The tag added as not joined. It sends no type-101 report in reports360, it shows up in the old
// anchor's getDlist reply, and reportNewTag announces it without joining it.
constexpr quint64 kHeard = 0x00000000C0FFEE02ull;

// The program's end of the serial link: writes what the program would send and cuts what arrives
// into frames (new protocol) or lines (old protocol) with the program's own collector.
class ProgramEnd {
public:
    // Opens the slave side without blocking and without making it the process's controlling
    // terminal, so poll() can drain it. Raw mode stops the line discipline from echoing or
    // rewriting CR LF, and the collector and the exact reply comparisons depend on that. If open
    // fails, m_fd stays -1 and isOpen() is false; each test checks this first.
    ProgramEnd(const QString& path, bool newProtocol) : m_new(newProtocol) {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio{};
        if (m_fd >= 0 && tcgetattr(m_fd, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(m_fd, TCSANOW, &tio);
        }
    }
    ~ProgramEnd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    // True only when one write() takes the whole buffer; a short write or an error (-1) gives
    // false.
    bool send(const QByteArray& bytes) {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // Drains everything readable; on the non-blocking descriptor read() returns -1 once nothing is
    // left, which ends the loop. Each byte goes through the program's collector with m_pending,
    // m_len and m_flag. These persist across calls, so an item split over several reads is still
    // put together.
    void poll() {
        char buf[4096];
        for (ssize_t n; (n = ::read(m_fd, buf, sizeof buf)) > 0;) {
            for (ssize_t i = 0; i < n; ++i) {
                if (ProcessAOA_readData(m_new, uint8_t(buf[i]), m_pending, &m_len, &m_flag)) {
                    // Only the bits under PENDING_LEN_MASK count as the item's length. Buffer and
                    // length are reset afterwards so the next item starts from an empty buffer.
                    items << QByteArray(m_pending, m_len & PENDING_LEN_MASK);
                    m_len = 0;
                    std::memset(m_pending, 0, sizeof m_pending);
                }
            }
        }
    }
    // Items collected before the call count too, so n is a total, not a number of new items; tests
    // clear items when they want a fresh count.
    bool waitItems(int n, int ms = testsupport::kEventWaitMs) {
        return waitFor(
            [&] {
                poll();
                return items.size() >= n;
            },
            ms);
    }
    // Waits a little and reports whether anything at all arrived.
    bool quiet(int ms = 300) {
        // The predicate never holds, so waitFor always spends the full ms polling. The result is
        // true when the count did not change, that is, when nothing arrived.
        const int before = items.size();
        waitFor(
            [&] {
                poll();
                return false;
            },
            ms);
        return items.size() == before;
    }

    // Every completed frame (new protocol) or line (old protocol), in arrival order.
    QList<QByteArray> items;

private:
    int m_fd = -1;
    bool m_new;
    // Zeroed after each completed item so leftovers of a longer item never show up in the next
    // one.
    char m_pending[FRAME_MAX_SIZE] = {};
    uint16_t m_len = 0;
    Rx_Uart_Flag_t m_flag;
};

// A simulated device of role R on the master side of a pseudo-terminal, the program's end of
// the new protocol on the slave side.
template <class R> struct FramedDevice {
    // Members are built in declaration order, and that order is needed. The pty must exist before
    // its slave path and master fd are used, and the link before the DeviceSim that talks over it.
    // The DeviceSim must exist before the role handed to it by unique_ptr; device is a plain
    // pointer to that role.
    testsupport::PtyPair pty;
    ProgramEnd program{pty.slavePath(), true};
    PtyLink link{pty.masterFd()};
    DeviceSim sim{&link, kDevice};
    R* device = sim.addRole(std::make_unique<R>());
};

// The old-protocol anchor served on a pseudo-terminal, the program's end of the old protocol on
// the slave side.
struct OldDevice {
    testsupport::PtyPair pty;
    ProgramEnd program{pty.slavePath(), false};
    PtyLink link{pty.masterFd()};
    AoaOldSim anchor;
    // Served only once link is built; the anchor answers on the master side while the program end
    // reads the slave side.
    OldDevice() { anchor.serve(&link); }
};

// The type byte of a collected frame; at() needs the frame to be longer than FRAME_TYPE_OFFSET.
uint8_t typeOf(const QByteArray& frame) {
    return uint8_t(frame.at(FRAME_TYPE_OFFSET));
}
int countOfType(const QList<QByteArray>& frames, uint8_t type) {
    return int(std::count_if(frames.begin(), frames.end(),
                             [type](const QByteArray& f) { return typeOf(f) == type; }));
}
// Strips the header before FRAME_PAYLOAD_OFFSET and the two bytes that close the frame, leaving
// only the payload.
QByteArray payloadOf(const QByteArray& frame) {
    return frame.mid(FRAME_PAYLOAD_OFFSET, frame.size() - FRAME_PAYLOAD_OFFSET - 2);
}

aoa_MuliAngleRssi_position_t decode101(const QByteArray& frame) {
    const QByteArray p = payloadOf(frame);
    return aoa_MuliAngleRssi_position_decode(reinterpret_cast<const uint8_t*>(p.constData()), p.size());
}

// A program-to-device request (Cmd_Direct_C_Req) of the given type, addressed to kDevice, with the
// command text as payload.
QByteArray command(uint8_t type, const QByteArray& text) {
    return pcFrame(type, Cmd_Direct_C_Req, kDevice, text);
}

// The document of a JSON line, checking its frame: "JS", the length in four hex digits, CR LF.
QJsonObject jsonOf(const QByteArray& line, QString* fault) {
    // The framing is "JS", four hex digits, the document and CR LF, so 9 bytes is the least with a
    // non-empty document. Example: "JS0002{}\r\n" has 10 bytes; the document is mid(6, 10 - 8) =
    // "{}", and the field "0002" read as hex gives 2, which matches.
    if (!line.startsWith("JS") || !line.endsWith("\r\n") || line.size() < 9) {
        *fault = QStringLiteral("not a JSON line: ") + QString::fromLatin1(line);
        return {};
    }
    const QByteArray doc = line.mid(6, line.size() - 8);
    // A field that is not hex reads as 0 and so never matches the non-empty document. Parsing goes
    // on after a length fault, and a later fault overwrites *fault, so an empty fault means every
    // check passed.
    if (line.mid(2, 4).toInt(nullptr, 16) != doc.size())
        *fault = QStringLiteral("length field %1 for %2 bytes")
                     .arg(QString::fromLatin1(line.mid(2, 4)))
                     .arg(doc.size());
    QJsonParseError error{};
    const QJsonDocument d = QJsonDocument::fromJson(doc, &error);
    if (error.error != QJsonParseError::NoError || !d.isObject())
        *fault = QStringLiteral("no JSON object: ") + QString::fromLatin1(doc);
    return d.object();
}

} // namespace

class TestAoaSims : public QObject {
    Q_OBJECT

private slots:
    void reports360_data();
    void reports360();
    void noiseStaysInTheOwnersField();
    void replies360_data();
    void replies360();
    void firmwareOnType99PausesReports();
    void oldProtocol_data();
    void oldProtocol();
    void oldPositionLine();
    void calibrationFeed();
    void calibrationScript();
    void offsets_data();
    void offsets();
};

// Each row gives the tag's direction in degrees and distance in metres, the unit expected to own
// the report with the angle it should show, and the one neighbour that also hears it. The rows
// expect unit k's axis at 90·k degrees: 100° is 10° off unit 1 and -80° off unit 2. At 315° the
// tag lies 45° from both unit 3 and unit 0, and unit 0 is expected to win.
void TestAoaSims::reports360_data() {
    QTest::addColumn<double>("direction");
    QTest::addColumn<double>("distance");
    QTest::addColumn<int>("owner");
    QTest::addColumn<int>("ownerAngle");
    QTest::addColumn<int>("neighbour");
    QTest::addColumn<int>("neighbourAngle");
    QTest::newRow("unit 0, towards +x") << 10.0 << 5.0 << 0 << 10 << 1 << -80;
    QTest::newRow("unit 1") << 100.0 << 4.0 << 1 << 10 << 2 << -80;
    QTest::newRow("unit 2, left of its axis") << 170.0 << 3.5 << 2 << -10 << 1 << 80;
    QTest::newRow("unit 3, neighbour across north") << 290.0 << 6.0 << 3 << 20 << 0 << -70;
    QTest::newRow("unit 0 from the left") << 350.0 << 5.0 << 0 << -10 << 3 << 80;
    QTest::newRow("field edge 315") << 315.0 << 5.0 << 0 << -45 << 3 << 45;
    // -30° is handled like 330°: 30° to the left of unit 0 and 60° off unit 3.
    QTest::newRow("negative direction") << -30.0 << 5.0 << 0 << -30 << 3 << 60;
    // 46° is 44° off unit 1 and 46° off unit 0, so unit 1 owns it; 2.0 m makes the reported
    // distance negative (see below).
    QTest::newRow("closer than 3 m") << 46.0 << 2.0 << 1 << -44 << 0 << 46;
}

void TestAoaSims::reports360() {
    QFETCH(double, direction);
    QFETCH(double, distance);
    QFETCH(int, owner);
    QFETCH(int, ownerAngle);
    QFETCH(int, neighbour);
    QFETCH(int, neighbourAngle);
    // Each row builds its own device and pseudo-terminal, so nothing carries over between rows.
    FramedDevice<Aoa360Sim> f;
    QVERIFY(f.program.isOpen());
    f.device->attach(&f.sim);
    f.device->addTag(kJoined, true, 0x1A2B, direction, distance);
    f.device->addTag(kHeard, false, 0, 0.0, 1.0);
    // Two calls give exactly two frames because only the joined tag reports, once per call; the
    // second frame's tag_sn is expected to be 1.
    f.device->sendPositions();
    f.device->sendPositions();

    QVERIFY(f.program.waitItems(2));
    QVERIFY(f.program.quiet(100)); // the heard tag sends nothing
    QCOMPARE(f.program.items.size(), 2);
    const QByteArray frame = f.program.items.at(1);
    QCOMPARE(int(typeOf(frame)), int(Cmd_Type_aoa_muliAngleRssi_position));
    QCOMPARE(payloadOf(frame).size(), AOA_MULI_POSITION_SIZE);
    const aoa_MuliAngleRssi_position_t r = decode101(frame);
    QCOMPARE(r.tag_addr16, uint16_t(0x1A2B));
    QCOMPARE(int(r.tag_sn), 1);
    QCOMPARE(int(r.anc_addr16), owner);
    // Only the owner's and the neighbour's bits are set; the other two units hear nothing.
    QCOMPARE(int(r.tag_mask), (1 << owner) | (1 << neighbour));

    // The distance field holds centimetres less 300: 5.0 m gives 500 - 300 = 200, and the 2.0 m
    // row gives -100.
    const int dist = int(std::lround(distance * 100)) - 300;
    const Aoa360Options& o = f.device->options();
    for (int k = 0; k < 4; ++k) {
        const tof2_t& u = r.last_tof2[k];
        // The owner fills its first ownerSamples entries and the neighbour its first
        // neighbourSamples, each with its own strength and angle. Every entry past that count
        // stays zero, as does every entry of a unit that hears nothing, distance included.
        const int samples = k == owner ? o.ownerSamples : k == neighbour ? o.neighbourSamples : 0;
        // For the two silent units samples is 0, so this angle is never compared against a set
        // entry there.
        const int angle = k == owner ? ownerAngle : neighbourAngle;
        const int rssi = k == owner ? o.ownerRssi : o.neighbourRssi;
        QCOMPARE(int(u.dist), samples ? dist : 0);
        for (int j = 0; j < 10; ++j) {
            QCOMPARE(int(u.arr[j].rssi), j < samples ? rssi : 0);
            QCOMPARE(int(u.arr[j].angle), j < samples ? angle : 0);
        }
    }
    // What the program makes of it: the owner's mean strength lies at least 3 below the next
    // unit's, and the owner's angle turns back into the direction.
    QVERIFY(o.neighbourRssi - o.ownerRssi >= 3);
    QVERIFY(o.ownerSamples >= 6);
    // Runs the frame through the program's own Aoa360Selection, starting from a zero record.
    hd_aoapara_t hd = testsupport::zeroRecord();
    QVERIFY(aoa::Aoa360Selection().decode(testsupport::received(frame), &hd));
    QCOMPARE(hd.test360.view.lastAnchIdx, owner);
    const int back = hd.test360.view.lastRawAngle;
    // fmod(direction + 360, 360) puts -30 at 330 and leaves 350 at 350, so every row compares
    // against a direction in 0..360.
    QVERIFY2(std::abs(back - std::fmod(direction + 360.0, 360.0)) < 1.0, qPrintable(QString::number(back)));
}

void TestAoaSims::noiseStaysInTheOwnersField() {
    // Used without a link: record() builds the report in memory.
    Aoa360Sim device;
    device.options().noiseDeg = 25.0;
    // A fixed seed makes the 200 noisy records the same on every run, so the bounds below cannot
    // flake.
    device.seedNoise(7);
    AoaSimTag& t = device.addTag(kJoined, true, 0x1A2B, 44.0, 5.0);
    int low = 1000;
    int high = -1000;
    for (int i = 0; i < 200; ++i) {
        const aoa_MuliAngleRssi_position_t r = device.record(t);
        // Only unit 0's samples are scanned, since 44° lies in its field.
        for (int j = 0; j < device.options().ownerSamples; ++j) {
            low = qMin(low, int(r.last_tof2[0].arr[j].angle));
            high = qMax(high, int(r.last_tof2[0].arr[j].angle));
        }
    }
    // 44 - 25 = 19 is the lowest the noise can reach, and a minimum under 30 shows the noise
    // really spread the samples downward.
    QVERIFY2(low >= 19 && low < 30, qPrintable(QString::number(low)));
    QCOMPARE(high, 60); // 44 + 25 is held at the edge of the unit's field
}

// type is the frame type the command goes out on; replyType and reply are the frame expected back,
// and an empty reply means none. GETTYPE on type 2 is answered on type 3; the others are answered
// on the type they came on.
void TestAoaSims::replies360_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("replyType");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("EM_GETVER") << 98 << QByteArray("EM_GETVER\r\n") << 98
                               << QByteArray("em_getver software:V1.0.4,hardware:AOA360-H1\r\n");
    QTest::newRow("EM_GMODE") << 98 << QByteArray("EM_GMODE\r\n") << 98 << QByteArray("em_gmode 0\r\n");
    QTest::newRow("em_save") << 98 << QByteArray("em_save\r\n") << 98 << QByteArray("em_save ok\r\n");
    QTest::newRow("em_rtoken") << 98 << QByteArray("em_rtoken\r\n") << 98 << QByteArray("em_rtoken ok\r\n");
    QTest::newRow("anchor page") << 2 << QByteArray("GETVER\r\n") << 2
                                 << QByteArray("getver software:V3.2.1,hardware:AOA-H2\r\n");
    QTest::newRow("tag page") << 2 << QByteArray("GETTYPE\r\n") << 3 << QByteArray("gettype 1\r\n");
    QTest::newRow("unknown 360 text") << 98 << QByteArray("EM_SOMETHING\r\n") << 0 << QByteArray();
}

void TestAoaSims::replies360() {
    QFETCH(int, type);
    QFETCH(QByteArray, text);
    QFETCH(int, replyType);
    QFETCH(QByteArray, reply);
    FramedDevice<Aoa360Sim> f;
    QVERIFY(f.program.isOpen());
    QVERIFY(f.program.send(command(uint8_t(type), text)));
    // The device logs each command's text as it came; only commands on type 98 are also logged as
    // cloud commands.
    QVERIFY(waitFor([&] { return f.device->commands().size() == 1; }));
    QCOMPARE(f.device->commands().first(), text);
    QCOMPARE(f.device->cloudCommands().size(), type == 98 ? 1 : 0);
    // With no reply expected, the program end must stay silent for the default 300 ms.
    if (reply.isEmpty()) {
        QVERIFY(f.program.quiet());
        return;
    }
    QVERIFY(f.program.waitItems(1));
    QCOMPARE(int(typeOf(f.program.items.first())), replyType);
    QCOMPARE(payloadOf(f.program.items.first()), reply);
}

void TestAoaSims::firmwareOnType99PausesReports() {
    FramedDevice<Aoa360Sim> f;
    QVERIFY(f.program.isOpen());
    f.device->attach(&f.sim);
    FirmwareUpdateRole* update = f.device->enableFirmwareUpdate(f.sim);
    QVERIFY(update);
    // The role is created only once per device; a second call gives null.
    QVERIFY(!f.device->enableFirmwareUpdate(f.sim));
    f.device->addTag(kJoined, true, 0x1A2B, 10.0, 5.0);

    // The program's reset request on type 99: the device asks for the image on type 99.
    QVERIFY(f.program.send(pcFrame(Cmd_Type_cloud_Firmware_update, Cmd_Direct_S_Report, ADDR_ALL_DEVICES,
                                   QByteArray(1, char(FirmwareUpdateRole::ResetCmd)))));
    // The reset request went to ADDR_ALL_DEVICES; the device answers with an InfoCmd byte on the
    // same type, and from then on it counts as updating.
    QVERIFY(f.program.waitItems(1));
    QCOMPARE(int(typeOf(f.program.items.first())), int(Cmd_Type_cloud_Firmware_update));
    QCOMPARE(payloadOf(f.program.items.first()), QByteArray(1, char(FirmwareUpdateRole::InfoCmd)));
    QVERIFY(f.device->updating());
    // No position reports while the update runs, neither the periodic ones nor a calibration
    // feed; commands are still answered.
    f.device->sendPositions();
    // Waiting on fed makes sure the three measurements were handled, and held back rather than
    // sent, before the report count is checked.
    QSignalSpy fed(f.device, &AoaAnchorSim::fed);
    // Three reports at phase 4 and 2.0 m, the same argument order as in calibrationFeed.
    QVERIFY(f.device->feedMeasurements(kJoined, 3, 4, 2.0));
    QVERIFY(fed.wait(testsupport::kEventWaitMs));
    QVERIFY(f.program.send(command(Cmd_Type_cloud_cfg, "EM_GMODE\r\n")));
    QVERIFY(waitFor([&] {
        f.program.poll();
        return countOfType(f.program.items, Cmd_Type_cloud_cfg) == 1;
    }));
    // Gives any late position report time to arrive before asserting that none came.
    f.program.quiet(100);
    QCOMPARE(countOfType(f.program.items, Cmd_Type_aoa_muliAngleRssi_position), 0);

    // The program has no image: the update fails (the device reports it) and the reports come back.
    f.program.items.clear();
    QVERIFY(f.program.send(pcFrame(Cmd_Type_cloud_Firmware_update, Cmd_Direct_S_Resp, kDevice,
                                   QByteArray::fromHex("0300000000000000"))));
    // Only after the role reaches Failed does updating() turn false and reporting resume.
    QVERIFY(waitFor([&] { return update->state() == FirmwareUpdateRole::Failed; }));
    QVERIFY(!f.device->updating());
    f.device->sendPositions();
    // A single report after the failure shows reports are no longer held back.
    QVERIFY(waitFor([&] {
        f.program.poll();
        return countOfType(f.program.items, Cmd_Type_aoa_muliAngleRssi_position) == 1;
    }));
    // items was cleared before the response, so this finds the fault frame the device sent on
    // failing, byte for byte as deviceFrame builds it.
    QVERIFY(f.program.items.contains(deviceFrame(Cmd_Type_cloud_Firmware_update, kDevice,
                                                 QByteArray(1, char(FirmwareUpdateRole::FaultCmd)))));
}

// Rows whose reply starts with '{' are compared as JSON objects, so key order does not matter.
// Other rows must match the line byte for byte, CR LF included. An empty reply means the anchor
// must stay silent, as for addtag with a wrong check value.
void TestAoaSims::oldProtocol_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("reply"); // a JSON document, or the exact reply line
    QTest::newRow("getDlist") << QByteArray("getDlist\r\n")
                              << QByteArray(R"({"DList":["00000000C0FFEE02"]})");
    QTest::newRow("getKList") << QByteArray("getKList\r\n")
                              << QByteArray(R"({"KList":[{"a64":"0123456789ABCDEF","a16":"1A2B"}]})");
    QTest::newRow("addtag") << QByteArray("addtag 00000000C0FFEE02 AF01 1 1 1\r\n")
                            << QByteArray(R"({"TagAdded":{"a64":"00000000C0FFEE02","a16":"1A00"}})");
    QTest::newRow("addtag, wrong check")
        << QByteArray("addtag 00000000C0FFEE02 AF02 1 1 1\r\n") << QByteArray();
    QTest::newRow("deltag") << QByteArray("deltag 0123456789ABCDEF\r\n")
                            << QByteArray(R"({"TagDeleted":"0123456789ABCDEF"})");
    QTest::newRow("GETCFG") << QByteArray("GETCFG\r\n")
                            << QByteArray("getcfg Dlist:0 KList:1 Net:1111 AncID:0 Rate:1 Filter:1 UserCmd:0 "
                                          "pdoaOffset:0 rngOffset:0\r\n");
    // setcfg is answered with a getcfg line showing the new settings.
    QTest::newRow("setcfg") << QByteArray("setcfg 1 1 1111 2 100 1 1\r\n")
                            << QByteArray(
                                   "getcfg Dlist:1 KList:1 Net:1111 AncID:2 Rate:100 Filter:1 UserCmd:1 "
                                   "pdoaOffset:0 rngOffset:0\r\n");
    QTest::newRow("GETVER") << QByteArray("GETVER\r\n")
                            << QByteArray("getver software:V3.2.1,hardware:AOA-H2\r\n");
}

void TestAoaSims::oldProtocol() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, reply);
    OldDevice f;
    QVERIFY(f.program.isOpen());
    // The joined tag is the one getKList and deltag refer to; the heard tag is the one getDlist
    // and addtag refer to.
    f.anchor.addTag(kJoined, true, 0x1A2B, 30.0, 2.0);
    f.anchor.addTag(kHeard, false, 0, 0.0, 1.0);

    // Sent in two pieces, as a serial port may deliver it.
    QVERIFY(f.program.send(text.left(3)));
    // A predicate that never holds turns waitFor into a 50 ms pause. The anchor sees the first
    // piece alone and must hold it until the rest arrives.
    waitFor([] { return false; }, 50);
    QVERIFY(f.program.send(text.mid(3)));
    QVERIFY(waitFor([&] { return f.anchor.commands().size() == 1; }));
    // The anchor logs the command once and whole, not piece by piece.
    QCOMPARE(f.anchor.commands().first(), text);
    if (reply.isEmpty()) {
        QVERIFY(f.program.quiet());
        return;
    }
    QVERIFY(f.program.waitItems(1));
    // Checks that no second line follows the reply.
    QVERIFY(f.program.quiet(100));
    QCOMPARE(f.program.items.size(), 1);
    const QByteArray line = f.program.items.first();
    if (!reply.startsWith('{')) {
        QCOMPARE(line, reply);
        return;
    }
    QString fault;
    const QJsonObject got = jsonOf(line, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(got, QJsonDocument::fromJson(reply).object());
}

void TestAoaSims::oldPositionLine() {
    OldDevice f;
    QVERIFY(f.program.isOpen());
    AoaSimTag& t = f.anchor.addTag(kJoined, true, 0x8001, 30.0, 2.0);
    t.status |= 0x4000 | 0x2; // range calibrated, alarm
    t.phaseDeg = -7;
    // Announces the heard tag as a NewTag line without joining it; this line comes before the
    // position line.
    f.anchor.reportNewTag(kHeard);
    // The expected values below follow from the tag set up above. D is 2.0 m in centimetres, and
    // Xcm and Ycm match 200 cm at 30°: 200·sin 30° = 100 and 200·cos 30° ≈ 173.
    f.anchor.sendPositions(false);
    QVERIFY(f.program.waitItems(2));
    QString fault;
    QCOMPARE(jsonOf(f.program.items.at(0), &fault), QJsonObject({{"NewTag", "00000000C0FFEE02"}}));
    const QJsonObject twr = jsonOf(f.program.items.at(1), &fault).value("TWR").toObject();
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(twr.value("a16").toString(), QStringLiteral("8001"));
    QCOMPARE(twr.value("R").toInt(), 0);
    QCOMPARE(twr.value("T").toInt(), 100);
    QCOMPARE(twr.value("V").toInt(), 1);
    // M holds 16384, the decimal of 0x4000, as a string.
    QCOMPARE(twr.value("M").toString(), QStringLiteral("16384"));
    QCOMPARE(twr.value("Xcm").toInt(), 100);
    QCOMPARE(twr.value("Ycm").toInt(), 173);
    QCOMPARE(twr.value("P").toDouble(), -7.0);
    QCOMPARE(twr.value("D").toInt(), 200);
    QVERIFY(f.anchor.tag(kHeard) && !f.anchor.tag(kHeard)->joined);
}

void TestAoaSims::calibrationFeed() {
    FramedDevice<AoaAnchorSim> f;
    QVERIFY(f.program.isOpen());
    AoaSimTag& t = f.device->addTag(kJoined, true, 0x1A2B, 10.0, 2.0);
    t.status |= 0xC000; // the calibration flags, which the feed clears
    QVERIFY(!f.device->feedMeasurements(kJoined, 401, -5, 2.1)); // not attached yet
    f.device->attach(&f.sim);
    // A tag the device does not know is refused as well.
    QVERIFY(!f.device->feedMeasurements(0x42, 401, -5, 2.1));

    QSignalSpy fed(f.device, &AoaAnchorSim::fed);
    QVERIFY(f.device->feedMeasurements(kJoined, 401, -5, 2.1));
    // 401 frames need longer than the default wait, hence 10 s.
    QVERIFY(f.program.waitItems(401, 10000));
    // One fed signal for the whole feed, with nothing left pending.
    QCOMPARE(fed.count(), 1);
    QCOMPARE(f.device->feedPending(), 0);
    QVERIFY(f.program.quiet(100));
    QCOMPARE(f.program.items.size(), 401);
    for (int i = 0; i < f.program.items.size(); ++i) {
        const QByteArray& frame = f.program.items.at(i);
        QCOMPARE(int(typeOf(frame)), int(Cmd_Type_uwb_position));
        const QByteArray p = payloadOf(frame);
        const aoa_position_t r =
            aoa_position_decode(reinterpret_cast<const uint8_t*>(p.constData()), p.size());
        // Each frame carries the fed phase as raw_degrees, the range in centimetres (2.1 m gives
        // 210) and the tag's own 10° angle.
        QCOMPARE(r.tof_self.raw_degrees, -5);
        QCOMPARE(int(r.tof_self.range), 210);
        QCOMPARE(int(r.tof_self.angle), 10);
        // The calibration flags set above are cleared in every fed report.
        QCOMPARE(r.tag_detailpara & 0xC000u, 0u);
        // tag_sn wraps at 256: the 401 frames carry 0 to 255, then 0 to 144.
        QCOMPARE(int(r.tag_sn), i % 256);
    }
}

// A calibration script, one measurement per report: the phase rounded and held to the 32 bits of
// the frame's field, the range in centimetres; the old protocol's line carries the phase as it
// stands, past any field.
void TestAoaSims::calibrationScript() {
    FramedDevice<AoaAnchorSim> f;
    QVERIFY(f.program.isOpen());
    f.device->attach(&f.sim);
    f.device->addTag(kJoined, true, 0x1A2B, 10.0, 2.0);
    // Each pair is a phase in degrees and a range in metres.
    const QVector<AoaMeasurement> script{{2147483647.0, 3.2}, {1e12, 327.67}, {-5.6, 2.0}, {-1e12, 1.0}};
    QVERIFY(f.device->feedScript(kJoined, script, false, 1));
    QVERIFY(f.program.waitItems(script.size()));
    // 2147483647 fits exactly, 1e12 is held at the largest int, -5.6 rounds to -6, and -1e12 is
    // held at the smallest int. That last value goes through a long long literal because
    // 2147483648 alone does not fit an int.
    const QList<int> phases{2147483647, 2147483647, -6, int(-2147483648LL)};
    // Ranges are the metres times 100: 3.2 gives 320 and 327.67 gives 32767.
    const QList<int> ranges{320, 32767, 200, 100};
    for (int i = 0; i < script.size(); ++i) {
        const QByteArray p = payloadOf(f.program.items.at(i));
        const aoa_position_t r = aoa_position_decode(reinterpret_cast<const uint8_t*>(p.constData()), p.size());
        QCOMPARE(int(r.tof_self.raw_degrees), phases.at(i));
        QCOMPARE(int(r.tof_self.range), ranges.at(i));
    }

    OldDevice old;
    QVERIFY(old.program.isOpen());
    old.anchor.addTag(kJoined, true, 0x1A2B, 0.0, 2.0);
    // The old protocol keeps 1e308 in the line's P field unchanged, and 3.0 m becomes D 300.
    QVERIFY(old.anchor.feedScript(kJoined, {{1e308, 3.0}, {-7.25, 2.5}}));
    QVERIFY(old.program.waitItems(2));
    QString fault;
    const QJsonObject first = jsonOf(old.program.items.at(0), &fault).value("TWR").toObject();
    const QJsonObject second = jsonOf(old.program.items.at(1), &fault).value("TWR").toObject();
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(first.value("P").toDouble(), 1e308);
    QCOMPARE(first.value("D").toInt(), 300);
    QCOMPARE(second.value("P").toDouble(), -7.25);
    QCOMPARE(second.value("D").toInt(), 250);
}

// Offsets are sent as unsigned 16-bit decimal text and read back signed: 65531 is 65536 - 5,
// giving -5, and 65486 is 65536 - 50, giving -50. "0123" reads as decimal 123, and text that is no
// number leaves both offsets at 0.
void TestAoaSims::offsets_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("pdoa");
    QTest::addColumn<int>("range");
    QTest::newRow("negative angle") << QByteArray("pdoaoff 65531\r\n") << -5 << 0;
    QTest::newRow("positive angle") << QByteArray("pdoaoff 0005\r\n") << 5 << 0;
    QTest::newRow("range") << QByteArray("rngoff 0123\r\n") << 0 << 123;
    QTest::newRow("negative range") << QByteArray("rngoff 65486\r\n") << 0 << -50;
    QTest::newRow("not a number") << QByteArray("rngoff x\r\n") << 0 << 0;
}

void TestAoaSims::offsets() {
    QFETCH(QByteArray, text);
    QFETCH(int, pdoa);
    QFETCH(int, range);
    FramedDevice<AoaAnchorSim> f;
    QVERIFY(f.program.isOpen());
    // The three commands go out back to back without waiting, and the device handles them in the
    // order sent, as commands() shows.
    QVERIFY(f.program.send(command(Cmd_Type_uwb_anccfg, text)));
    QVERIFY(f.program.send(command(Cmd_Type_uwb_anccfg, "save\r\n")));
    QVERIFY(f.program.send(command(Cmd_Type_uwb_anccfg, "GETCFG\r\n")));
    QVERIFY(f.program.waitItems(2)); // no reply to the offset, one to save and one to GETCFG
    QVERIFY(f.program.quiet(100));
    QCOMPARE(f.device->commands(), (QList<QByteArray>{text, "save\r\n", "GETCFG\r\n"}));
    QCOMPARE(f.program.items.size(), 2);
    QCOMPARE(payloadOf(f.program.items.at(0)), QByteArray("save ok\r\n"));
    // Only the end of GETCFG's line is compared, where the offsets come last; on failure the whole
    // payload is printed.
    QVERIFY2(payloadOf(f.program.items.at(1))
                 .endsWith(QStringLiteral("pdoaOffset:%1 rngOffset:%2\r\n").arg(pdoa).arg(range).toLatin1()),
             payloadOf(f.program.items.at(1)).constData());
}

UWB_TEST_MAIN(TestAoaSims)
#include "tst_aoasims.moc"
