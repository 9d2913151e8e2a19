// A UWB module in AOA application, as the desktop program meets it on the serial link.
//
// The anchor knows some tags, each at a known angle and distance, joined to it or only heard.
// It answers the program's text commands (frame type 2) with text replies in frames of type 2
// (anchor replies) or 3 (tag replies):
//   getDlist / getKList       one "DList <a64>" line per heard tag / one "KList slot:..,a64:..,
//                             a16:..,F:..,S:..,M:.." line per joined tag, each in its own frame
//   GETVER                    "getver software:<sw>,hardware:<hw>"
//   GETCFG / setcfg ...       "getcfg Dlist:.. KList:.. Net:.. AncID:.. Rate:.. Filter:.. UserCmd:..
//                             pdoaOffset:.. rngOffset:.." (a setcfg stores its seven values first)
//   GETSLOT / setslot n       "getslot <n>"
//   GETFILTER / setfilter a b "getfilter <a> <b>"
//   GETTYPE, GETID            "gettype <n>", "getid <a64>" (type 3)
//   GETTAG / settag ...       "gettag acc_min:.. acc_max:.. acc_times:.. chg_work:.. alarm_battery:..
//                             uwb_pa:.. uwb_power:.. faultyRanges:.." (type 3)
//   addtag <a64> <sum> 1 1 1  joins the tag, "TagAdded slot:..,a64:..,a16:..,F:..,S:..,M:.."
//   deltag <a64>              leaves it, "TagDeleted <a64>"
//   SAVE / saver              "save ok"
//   pdoaoff n / rngoff n      no reply; the low 16 bits of n become the signed angle / range
//                             offset that getcfg reports
//   rtoken                    no reply; the settings go back to those the device was made with
//                             (restoreFactorySettings())
// and reports each joined tag's position in frames of type 1 or 100, computed from its angle
// and distance. Every command received is recorded. Values outside the program's field ranges
// are allowed, so that a test can check they come back unchanged.
//
// Answering as a tag (setAnswersAsTag()), the device sends every reply in a frame of type 3, as
// an AOA tag on the link does: the program then shows its versions on the tag page.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <optional>

#include "DeviceSim.h"

class QTimer;

namespace devsim {

// How an old-protocol line writes a number of a measurement: as a JSON number, left out, or as a
// text holding the number. Frames always carry their numbers.
enum class OldLineField { Number, Missing, Text };

struct AoaSimTag {
    uint64_t addr64 = 0;
    uint16_t addr16 = 0; // the short address while joined
    bool joined = false;
    double angleDeg = 0.0; // as the anchor measures it: 0 straight ahead, positive to +x
    double rangeM = 1.0;
    uint32_t status = 0; // tag status word (battery, alarm, remote control ...)
    int16_t rssi = -70;
    uint8_t seq = 0;
    // The phase-difference angle the anchor reports with the tag's position (`tof_self.raw_degrees`,
    // rounded and held to its 32 bits; the old protocol's "P" as it stands); unset, the anchor
    // reports the angle itself.
    std::optional<double> phaseDeg;
    // How the old protocol's line writes the phase ("P") and the distance ("D").
    OldLineField phaseAs = OldLineField::Number;
    OldLineField rangeAs = OldLineField::Number;
    // A position frame (type 1 or 100) cut after this many payload bytes, its length and
    // checksum those of the bytes sent; -1 sends the whole record.
    int payloadBytes = -1;
};

// One measurement of a tag standing still, as an antenna calibration takes it: the phase angle
// and the distance the anchor reports.
struct AoaMeasurement {
    double phaseDeg = 0.0;
    double rangeM = 1.0;
    OldLineField phaseAs = OldLineField::Number;
    OldLineField rangeAs = OldLineField::Number;
    int payloadBytes = -1; // as AoaSimTag's
};

struct AoaAnchorSettings {
    int dlist = 0;
    int klist = 1;
    QString net = QStringLiteral("1111"); // as the setcfg text gave it; reported as hex
    int ancId = 0;
    int rate = 1;
    int filter = 1;
    int userCmd = 0;
    int pdoaOffset = 0;
    int rngOffset = 0;
    int slot = 20;
    int filterOn = 1;
    int filterCoefficient = 30;
    QString software = QStringLiteral("V3.2.1");
    QString hardware = QStringLiteral("AOA-H2");
    // The tag page
    int accMin = 90;
    int accMax = 110;
    int accTimes = 10;
    int chgWork = 1;
    QString alarmBattery = QStringLiteral("3.5"); // written as the settag text gave it
    int pa = 0;
    unsigned power = 0x1f;
    int faultyRanges = 10;
    int tagType = 1;
    uint64_t tagId = 0x0011223344556677ull;

    // Settings that the program's pages cannot show as they are: network 00AB, format 7, 9 bound
    // tags, thresholds 2000 and -5, 1001 still readings, voltage 6.25, PA and charging 2, power
    // 0x10, 1500 failures, with the given anchor ID, slot and filter coefficient; and those the
    // pages have no field for: Dlist 3, rate 5, filter 0.
    static AoaAnchorSettings beyondTheFields(int ancId, int slot, int filterCoefficient);

    // The set commands that put an anchor off the pages' defaults in every value a write
    // carries: Dlist 3, bound tags 9, network 00AB, anchor ID 7, rate 5, filter 0, format 7,
    // slot 5000, hardware filter 2 with coefficient 80, thresholds 2000 and -5, 1001 still
    // readings, charging and PA 2, the alarm voltage 3.123457, power 16 and 1500 failures.
    static QList<QByteArray> offTheDefaults();

    // Alike in every setting; the network by its value, as getcfg reports it ("00AB" is "AB").
    bool operator==(const AoaAnchorSettings& o) const;
    bool operator!=(const AoaAnchorSettings& o) const { return !(*this == o); }
};

class AoaAnchorSim : public QObject, public Role {
    Q_OBJECT

public:
    explicit AoaAnchorSim(QObject* parent = nullptr);
    bool onFrame(DeviceSim& sim, const ParsedFrame& frame) override;

    // The device this role answers for; set by attach() (or the first frame it receives).
    void attach(DeviceSim* sim) { m_sim = sim; }

    // Tags and settings; a test may change them at any time.
    AoaSimTag& addTag(uint64_t addr64, bool joined, uint16_t addr16, double angleDeg, double rangeM);
    AoaSimTag* tag(uint64_t addr64);
    QMap<uint64_t, AoaSimTag>& tags() { return m_tags; }
    AoaAnchorSettings& settings() { return m_settings; }
    // The factory reset: every setting back to what the device held when it was made; its
    // versions, tag ID and type are what it is, and stay.
    void restoreFactorySettings();

    // Every reply in a frame of type 3, as a tag answers.
    void setAnswersAsTag(bool tag) { m_asTag = tag; }

    // Reply to nothing (a silent device), or to nothing but these command words.
    void setSilent(bool silent) { m_silent = silent; }
    void setIgnored(const QStringList& commandWords) { m_ignored = commandWords; }

    // Every command text received (frame types 2 and 3), in order, as sent.
    const QList<QByteArray>& commands() const { return m_commands; }
    QList<QByteArray> commandsStartingWith(const QByteArray& word) const;
    void clearCommands() { m_commands.clear(); }

    // The position frame of a tag as the anchor sends it: type 1 (rssi false) or 100, the
    // anchor's own entry and `tof_self` at the tag's angle and distance, the mask bit of the
    // anchor's entry set; cut after the tag's `payloadBytes` where it has them.
    QByteArray positionFrame(const AoaSimTag& tag, bool rssi) const;
    // Sends one position report of every joined tag (in this class a frame of type 1 or 100).
    virtual void sendPositions(bool rssi = false);
    // One position report of a tag as this device sends it; here positionFrame().
    virtual QByteArray report(const AoaSimTag& tag, bool rssi) const;

    // Sends `count` reports of one tag (joined or not) standing at `rangeM` with the phase angle
    // `phaseDeg`, as for an antenna calibration: the tag's distance and phase (and how an
    // old-protocol line writes them) are set for each report, its calibration flags (status bits
    // 14 and 15) cleared first. The reports go out `batch` at a time every `intervalMs`
    // milliseconds (the first batch `leadMs` after the call, by default one interval), so that a
    // program on the same event loop reads them as they come; fed() is emitted after the last.
    // False when the tag is unknown or nothing is attached.
    bool feedMeasurements(uint64_t addr64, int count, double phaseDeg, double rangeM, bool rssi = false,
                          int batch = 20);
    // The same with one measurement per report, in the script's order.
    bool feedScript(uint64_t addr64, const QVector<AoaMeasurement>& script, bool rssi = false, int batch = 20,
                    int intervalMs = 5, int leadMs = -1);
    // Reports still to be sent by feedMeasurements() or feedScript().
    int feedPending() const { return m_feedScript.size() - m_feedNext; }
    // Tells the program about a tag heard for the first time (added as heard, not joined).
    virtual void reportNewTag(uint64_t addr64);
    // Sends positions of the joined tags every `ms` milliseconds (0 stops).
    void stream(int ms, bool rssi = false);

    // The text replies the anchor sends for a command, as (frame type, text) pairs; changes
    // the anchor's state as the command says.
    virtual QList<QPair<uint8_t, QByteArray>> answer(const QByteArray& command);

    // Sum of the four 16-bit words of an address, modulo 65536: the check of "addtag".
    static uint16_t wordSum(uint64_t addr64);
    static QByteArray hex64(uint64_t addr64);
    // Four upper-case hex digits of a value's low 16 bits.
    static QString hex16(uint v);
    // A command's first word, upper-cased (empty for a blank text): what the device acts on.
    static QByteArray commandWord(const QByteArray& command);

signals:
    void commandReceived(QByteArray text);
    void fed();

protected:
    // Records a command; true when it is to be answered (not silent, not an ignored word).
    bool takeCommand(const QByteArray& command);
    // Bytes to the program, through the device (or the bare link of a device without frames).
    bool sendBytes(const QByteArray& bytes);
    bool attached() const { return m_sim || m_link; }
    // Whether the device holds its position reports back for now (none are sent, the tags'
    // sequence numbers stay); never, here.
    virtual bool reportsPaused() const { return false; }

    DeviceSim* m_sim = nullptr;
    DeviceLink* m_link = nullptr;
    uint32_t m_timer = 0;

private:
    void feedTick();
    // Every position report leaves through here, unless reports are paused.
    void sendReport(AoaSimTag& tag, bool rssi);
    QByteArray cfgLine() const;
    QByteArray tagLine() const;
    QByteArray listLine(const char* word, const AoaSimTag& tag, int slot) const;

    QMap<uint64_t, AoaSimTag> m_tags;
    AoaAnchorSettings m_settings;
    const AoaAnchorSettings m_factory = m_settings;
    QList<QByteArray> m_commands;
    QStringList m_ignored;
    bool m_silent = false;
    bool m_asTag = false;
    uint16_t m_nextAddr16 = 0x1A00;
    QTimer* m_stream = nullptr;
    bool m_streamRssi = false;
    QTimer* m_feed = nullptr;
    uint64_t m_feedTag = 0;
    QVector<AoaMeasurement> m_feedScript;
    int m_feedNext = 0;
    int m_feedBatch = 20;
    int m_feedIntervalMs = 5;
    bool m_feedRssi = false;
};

// uwb-devsim --aoa-anchor: opens a pseudo-terminal, prints the path the program opens as its
// serial port, and plays an AOA anchor with three tags (two joined, one heard) that move slowly
// around it; with `asTag` (--device tag) an AOA tag instead, which answers the settings
// commands as a tag and has no tags to report. Prints every command it gets. Runs until it is
// stopped, or for `timeout` seconds (0: no limit).
int runAoaAnchorProgram(uint64_t address, int timeout = 0, bool asTag = false);

} // namespace devsim
