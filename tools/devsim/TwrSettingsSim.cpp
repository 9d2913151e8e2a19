/*
 * Simulates the text settings commands of two kinds of UWB device, an anchor or tag device and a
 * module, each answering "GET…" and "SET…" words from settings it keeps in memory. A command
 * reaches TextCommandRole in one of two ways: in the payload of a Cmd_Type_uwb_anccfg frame
 * addressed to this device, or as a line on a link that speaks the old protocol. In both cases
 * reply() records it, lets an override or the role's answer() produce the text, and sends nothing
 * when that text is empty. Each role holds its current settings and a factory copy taken at
 * construction. Set commands check the argument count and every number before changing any field,
 * then reply as the matching get command would.
 */
#include "TwrSettingsSim.h"

namespace devsim {

namespace {

// A real as C's "%f" writes it (six decimals), whatever the locale.
QByteArray fixed6(double v) {
    // QByteArray::number formats in the C locale, so 0.5 becomes "0.500000" and never "0,500000".
    return QByteArray::number(v, 'f', 6);
}

// The module writes its reals in the shortest usual form.
QByteArray general(double v) {
    // With 12 significant digits and the 'g' form, trailing zeros are dropped, so 0.25 gives
    // "0.25" rather than "0.250000".
    return QByteArray::number(v, 'g', 12);
}

// Parses `count` arguments starting at `from` into `out`, stopping at the first one that is not an
// integer. A missing argument reads as an empty QByteArray and fails. `out` may be partly written
// on failure, so callers touch the settings only after every parse succeeds.
bool toInts(const QList<QByteArray>& args, int from, int count, int* out) {
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        out[i] = args.value(from + i).toInt(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// Leaves *out as it was when the text is not a float.
bool toFloat(const QByteArray& text, float* out) {
    bool ok = false;
    const float v = text.toFloat(&ok);
    if (ok)
        *out = v;
    return ok;
}

} // namespace

// --- TextCommandRole -----------------------------------------------------------------------------

bool TextCommandRole::onFrame(DeviceSim& sim, const ParsedFrame& frame) {
    // Returns false for a frame of another type or for another device, and true for every settings
    // frame for this device, whether or not it is answered.
    if (frame.type != Cmd_Type_uwb_anccfg || !sim.isForMe(frame))
        return false;
    // A frame carries a single command without a line end, and it is answered in the new
    // protocol's form.
    const QByteArray answerText = reply(frame.payload, true);
    if (!answerText.isEmpty()) {
        ++m_replies;
        sim.sendFrame(replyType, finishReply(frame.payload, answerText));
    }
    return true;
}

void TextCommandRole::serveOldProtocol(DeviceLink* link) {
    // The link is the connection's context, so the handler goes away with the link. m_lines.feed
    // turns each chunk of bytes into the lines to answer, possibly none.
    QObject::connect(link, &DeviceLink::received, link, [this, link](const QByteArray& bytes) {
        for (const QByteArray& line : m_lines.feed(bytes)) {
            const QByteArray answerText = reply(line, false);
            if (!answerText.isEmpty()) {
                ++m_replies;
                // Old-protocol replies get their CRLF here, unlike frame replies, which go through
                // finishReply.
                link->send(answerText + "\r\n");
            }
        }
    });
}

QByteArray TextCommandRole::reply(const QByteArray& command, bool newProtocol) {
    // The command is recorded and passed to onCommand even when the role is silent or has no
    // answer for it.
    m_commands.append(command);
    if (onCommand)
        onCommand(command);
    if (silent)
        return QByteArray();
    // simplified() collapses runs of whitespace, so "  setcfg 1  0 " splits into "setcfg", "1",
    // "0". Only the command word is uppercased, which makes matching case-insensitive while the
    // arguments keep their case.
    const QList<QByteArray> words = command.simplified().split(' ');
    const QByteArray word = words.value(0).toUpper();
    const auto it = replyOverride.constFind(word);
    // An override for the uppercased word replaces the role's own answer entirely, even for words
    // the role does not know.
    QByteArray text = it != replyOverride.constEnd() ? it.value() : answer(word, words.mid(1), newProtocol);
    if (upperCaseReplyWord) {
        // Uppercases only the reply's first word: "getver software:x" becomes "GETVER software:x".
        // A reply with no space is uppercased whole.
        const int end = text.contains(' ') ? text.indexOf(' ') : text.size();
        text = text.left(end).toUpper() + text.mid(end);
    }
    return text;
}

// --- TwrDeviceRole -------------------------------------------------------------------------------

QStringList TwrDeviceSettings::fields() const {
    QStringList out;
    auto add = [&out](const char* name, const QByteArray& value) {
        out << QString::fromLatin1(name) + QLatin1Char('=') + QString::fromLatin1(value);
    };
    add("id", QByteArray::number(id));
    add("role", QByteArray::number(role));
    add("channel", QByteArray::number(channel));
    add("rate", QByteArray::number(rate));
    // Here the net is lowercase hex with no padding, unlike the four-digit uppercase form that
    // cfgReply writes.
    add("net", QByteArray::number(net, 16));
    add("cap", QByteArray::number(cap));
    add("antDelay", QByteArray::number(antDelay));
    add("kalmanEnable", QByteArray::number(kalmanEnable));
    // Nine significant digits are enough for a float to read back to the same value.
    add("kalmanQ", QByteArray::number(double(kalmanQ), 'g', 9));
    add("kalmanR", QByteArray::number(double(kalmanR), 'g', 9));
    add("paraA", QByteArray::number(double(paraA), 'g', 9));
    add("paraB", QByteArray::number(double(paraB), 'g', 9));
    add("posEnable", QByteArray::number(posEnable));
    add("posDimen", QByteArray::number(posDimen));
    add("pa", QByteArray::number(pa));
    add("power", QByteArray::number(power));
    add("accMin", QByteArray::number(accMin));
    add("accMax", QByteArray::number(accMax));
    add("accTimes", QByteArray::number(accTimes));
    add("chgWork", QByteArray::number(chgWork));
    add("alarmBattery", QByteArray::number(double(alarmBattery), 'g', 9));
    return out;
}

TwrDeviceRole::TwrDeviceRole(const TwrDeviceSettings& s) : settings(s), m_factory(s) {}

QByteArray TwrDeviceRole::versionReply() const {
    return "getver software:" + settings.software + ",hardware:" + settings.hardware;
}

QByteArray TwrDeviceRole::cfgReply(bool newProtocol) const {
    QByteArray line =
        "getcfg ID:" + QByteArray::number(settings.id) + ", Role:" + QByteArray::number(settings.role) +
        ", CH:" + QByteArray::number(settings.channel) + ", Rate:" + QByteArray::number(settings.rate);
    // The net is padded to four uppercase hex digits, so 0x1a becomes "Net:001A". The old
    // protocol's reply has no net at all.
    if (newProtocol)
        line += ", Net:" + QByteArray::number(settings.net, 16).toUpper().rightJustified(4, '0');
    return line;
}

QByteArray TwrDeviceRole::devReply(bool newProtocol) const {
    const TwrDeviceSettings& s = settings;
    QByteArray line =
        "getdev cap:" + QByteArray::number(s.cap) + " anndelay:" + QByteArray::number(s.antDelay) +
        ", kalman_enable:" + QByteArray::number(s.kalmanEnable) + ", kalman_Q:" + fixed6(s.kalmanQ) +
        ", kalman_R:" + fixed6(s.kalmanR) + ", para_a:" + fixed6(s.paraA) + ", para_b:" + fixed6(s.paraB) +
        ", pos_enable:" + QByteArray::number(s.posEnable) + ", pos_dimen:" + QByteArray::number(s.posDimen);
    if (newProtocol)
        line += ", pa:" + QByteArray::number(s.pa) + ", power:" + QByteArray::number(s.power);
    return line;
}

QByteArray TwrDeviceRole::tagReply() const {
    const TwrDeviceSettings& s = settings;
    return "gettag acc_min:" + QByteArray::number(s.accMin) + " acc_max:" + QByteArray::number(s.accMax) +
           " acc_times:" + QByteArray::number(s.accTimes) + " chg_work:" + QByteArray::number(s.chgWork) +
           " alarm_battery:" + fixed6(s.alarmBattery);
}

QByteArray TwrDeviceRole::answer(const QByteArray& word, const QList<QByteArray>& args, bool newProtocol) {
    TwrDeviceSettings& s = settings;
    if (word == "GETVER")
        return versionReply();
    if (word == "GETCFG")
        return cfgReply(newProtocol);
    if (word == "GETDEV")
        return devReply(newProtocol);
    if (word == "GETTAG")
        return tagReply();
    if (word == "GETTYPE")
        return "gettype " + QByteArray::number(s.type);
    if (word == "GETCOORD") {
        bool ok = false;
        const int n = args.value(0).toInt(&ok);
        // Accepts only anchor indices 0 through 7. Any other or non-numeric index gets no reply.
        if (!ok || n < 0 || n > 7)
            return QByteArray();
        const TwrDeviceSettings::Coord& c = s.coords[n];
        return "getcoord A" + QByteArray::number(n) + " enable:" + QByteArray::number(c.enable) +
               " x:" + fixed6(c.x) + " y:" + fixed6(c.y) + " z:" + fixed6(c.z);
    }
    if (word == "SAVE")
        return "save ok";
    if (word == "RESTORE") {
        // Copies the whole settings struct as it was at construction, including the version texts
        // and coordinates, and discards every SET since then.
        s = m_factory;
        return "restore ok";
    }
    if (word == "SETCFG") {
        int v[4];
        // The old protocol takes "SETCFG id role channel rate". The new one adds the net as a
        // fifth argument in hex, for example "SETCFG 1 0 2 1 ABCD".
        if (args.size() != (newProtocol ? 5 : 4) || !toInts(args, 0, 4, v))
            return QByteArray();
        // In the old protocol the net is left unchanged.
        uint32_t net = s.net;
        if (newProtocol) {
            bool ok = false;
            net = args[4].toUInt(&ok, 16);
            if (!ok)
                return QByteArray();
        }
        s.id = v[0];
        s.role = v[1];
        s.channel = v[2];
        s.rate = v[3];
        s.net = net;
        return cfgReply(newProtocol);
    }
    if (word == "SETDEV") {
        // The arguments are three integers (cap, antDelay, kalmanEnable) and four reals (Q, R, a,
        // b), followed by posEnable and posDimen. The new protocol adds pa and power, making 11
        // arguments instead of 9.
        if (args.size() != (newProtocol ? 11 : 9))
            return QByteArray();
        // `tail` starts zeroed because the old protocol fills only its first two entries.
        int head[3], tail[4] = {};
        float real[4];
        if (!toInts(args, 0, 3, head) || !toInts(args, 7, newProtocol ? 4 : 2, tail))
            return QByteArray();
        for (int i = 0; i < 4; ++i)
            if (!toFloat(args[3 + i], &real[i]))
                return QByteArray();
        // These assignments run only after all eleven or nine arguments have parsed, so a bad
        // argument changes nothing.
        s.cap = head[0];
        s.antDelay = head[1];
        s.kalmanEnable = head[2];
        s.kalmanQ = real[0];
        s.kalmanR = real[1];
        s.paraA = real[2];
        s.paraB = real[3];
        s.posEnable = tail[0];
        s.posDimen = tail[1];
        if (newProtocol) {
            s.pa = tail[2];
            s.power = tail[3];
        }
        return devReply(newProtocol);
    }
    if (word == "SETTAG") {
        int v[4];
        float alarm = 0;
        // SETTAG takes the same five arguments in both protocols: four integers and then the alarm
        // battery level as a float.
        if (args.size() != 5 || !toInts(args, 0, 4, v) || !toFloat(args[4], &alarm))
            return QByteArray();
        s.accMin = v[0];
        s.accMax = v[1];
        s.accTimes = v[2];
        s.chgWork = v[3];
        s.alarmBattery = alarm;
        return tagReply();
    }
    return QByteArray();
}

// --- TwrModuleRole -------------------------------------------------------------------------------

QStringList TwrModuleSettings::fields() const {
    QStringList out;
    auto add = [&out](const char* name, const QByteArray& value) {
        out << QString::fromLatin1(name) + QLatin1Char('=') + QString::fromLatin1(value);
    };
    add("role", QByteArray::number(role));
    add("id", QByteArray::number(id));
    add("net", net);
    add("count", QByteArray::number(count));
    add("antDelay", QByteArray::number(antDelay));
    add("pa", QByteArray::number(pa));
    add("power", QByteArray::number(power));
    add("filter", QByteArray::number(filter));
    add("q", general(q));
    add("r", general(r));
    add("posEnable", QByteArray::number(posEnable));
    add("dimen", QByteArray::number(dimen));
    return out;
}

TwrModuleRole::TwrModuleRole(const TwrModuleSettings& s) : settings(s), m_factory(s) {
    // The module's answers carry no line end of their own.
    replyCrLf = false;
}

QByteArray TwrModuleRole::twrReply() const {
    // The net is stored and echoed exactly as text, so "0a1B" comes back as "0a1B".
    return "gettwr " + QByteArray::number(settings.role) + ' ' + QByteArray::number(settings.id) + ' ' +
           settings.net + ' ' + QByteArray::number(settings.count);
}

QByteArray TwrModuleRole::hwReply() const {
    return "gethw " + QByteArray::number(settings.antDelay) + ' ' + QByteArray::number(settings.pa) + ' ' +
           QByteArray::number(settings.power);
}

QByteArray TwrModuleRole::algReply() const {
    return "getalg " + QByteArray::number(settings.filter) + ' ' + general(settings.q) + ' ' +
           general(settings.r) + ' ' + QByteArray::number(settings.posEnable) + ' ' +
           QByteArray::number(settings.dimen);
}

// The protocol flag is ignored, because the module answers the same way on either path.
QByteArray TwrModuleRole::answer(const QByteArray& word, const QList<QByteArray>& args, bool) {
    TwrModuleSettings& s = settings;
    if (word == "GETVER")
        return "getver " + s.software + ' ' + s.hardware;
    if (word == "GETTWR")
        return twrReply();
    if (word == "GETHW")
        return hwReply();
    if (word == "GETALG")
        return algReply();
    if (word == "GETMPARA")
        return "getmpara " + s.sn + ' ' + s.productionTime;
    if (word == "SAVE")
        return "save ok";
    if (word == "RESTORE") {
        s = m_factory;
        return "restore ok";
    }
    if (word == "SETTWR") {
        int v[2];
        int count = 0;
        // The form is "SETTWR role id net count". The net is kept as given without any parsing,
        // while the count must be an integer.
        if (args.size() != 4 || !toInts(args, 0, 2, v) || !toInts(args, 3, 1, &count))
            return QByteArray();
        s.role = v[0];
        s.id = v[1];
        s.net = args[2];
        s.count = count;
        return twrReply();
    }
    if (word == "SETHW") {
        int v[3];
        if (args.size() != 3 || !toInts(args, 0, 3, v))
            return QByteArray();
        s.antDelay = v[0];
        s.pa = v[1];
        s.power = v[2];
        return hwReply();
    }
    if (word == "SETALG") {
        // The form is "SETALG filter q r posEnable dimen". q and r are read as doubles, and the
        // other three as integers.
        int filter = 0, tail[2];
        bool okQ = false, okR = false;
        if (args.size() != 5 || !toInts(args, 0, 1, &filter) || !toInts(args, 3, 2, tail))
            return QByteArray();
        // Both reals are parsed before any field is set, so a bad q or r leaves the filter
        // unchanged as well.
        const double q = args[1].toDouble(&okQ);
        const double r = args[2].toDouble(&okR);
        if (!okQ || !okR)
            return QByteArray();
        s.filter = filter;
        s.q = q;
        s.r = r;
        s.posEnable = tail[0];
        s.dimen = tail[1];
        return algReply();
    }
    return QByteArray();
}

} // namespace devsim
