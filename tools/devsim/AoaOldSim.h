// The AOA anchor of the old protocol on the serial link: no frames at all. The program sends
// bare command lines ("getDlist\r\n", "GETCFG\r\n", "setcfg 1 1 1111 2 100 1 1\r\n", ...); the
// anchor answers with bare lines ended by CR LF, the same reply texts as AoaAnchorSim's, except
// for the tag lists and the tag-list news, which it reports as JSON lines:
//   "JS" + four hexadecimal digits (the document's length) + one JSON object + CR LF
// with the objects
//   getDlist        {"DList":["<a64>",...]}                 (the heard tags)
//   getKList        {"KList":[{"a64":"..","a16":".."},...]} (the joined tags)
//   addtag ...      {"TagAdded":{"a64":"..","a16":".."}}
//   deltag <a64>    {"TagDeleted":"<a64>"}
//   reportNewTag()  {"NewTag":"<a64>"}
// (a64 16 upper-case hexadecimal digits, a16 four). Each position report of a tag is the line
//   {"TWR":{"T":timer,"a16":"<a16>","R":seq,"V":alarm,"M":"<flags>","X":0,"Y":0,"Z":0,
//           "Xcm":x,"Ycm":y,"P":phase,"D":distance}}
// with x and y the tag's place in centimetres (angle 0 straight ahead on +y, positive to +x), the
// phase angle in degrees (the tag's `phaseDeg`, else its angle), the distance in centimetres and
// the flags the status word's calibration bits 14 and 15 (as a decimal text). "P" and "D" are
// left out, or written as texts, where the tag's `phaseAs` and `rangeAs` say so.
#pragma once

#include <QByteArray>
#include <QJsonObject>

#include "AoaAnchorSim.h"

namespace devsim {

class AoaOldSim : public AoaAnchorSim {
    Q_OBJECT

public:
    explicit AoaOldSim(QObject* parent = nullptr);

    // Plays the anchor on the link (not owned): reads command lines, writes reply lines.
    void serve(DeviceLink* link);
    // Frames mean nothing to this device.
    bool onFrame(DeviceSim& sim, const ParsedFrame& frame) override;

    // Tag lists as the text lines of the new protocol ("DList <a64>", "KList slot:..", "TagAdded
    // slot:..", "TagDeleted <a64>") instead of JSON lines; the view reads both.
    void setJsonTagLists(bool on) { m_json = on; }

    // How the anchor times its replies, as DeviceSim does: each leaves replyDelayMs late (0: at
    // once), and again duplicateAfterMs after that when it is 0 or more.
    int replyDelayMs = 0;
    int duplicateAfterMs = -1;

    // One JSON line: "JS", the document's length in four hexadecimal digits, the compact
    // document, CR LF.
    static QByteArray jsonLine(const QJsonObject& object);

    QList<QPair<uint8_t, QByteArray>> answer(const QByteArray& command) override;
    // The "TWR" line of a tag (rssi is not used: the line carries no signal strength).
    QByteArray report(const AoaSimTag& tag, bool rssi = false) const override;
    void reportNewTag(uint64_t addr64) override;

private:
    void onBytes(const QByteArray& bytes);

    LineReader m_lines;
    bool m_json = true;
};

// uwb-devsim --aoa-old: opens a pseudo-terminal, prints the path the program opens as its serial
// port, and plays an old-protocol AOA anchor with three tags (two joined, one heard) that move
// slowly in front of it. Prints every command it gets. Runs until it is stopped, or for `timeout`
// seconds (0: no limit).
int runAoaOldProgram(int timeout = 0);

} // namespace devsim
