// TWR devices that answer the settings commands of the two TWR views.
//
// TwrDeviceRole plays a device of the TWR product line (an anchor or a tag; new protocol in
// frames, old protocol in raw CR LF lines); TwrModuleRole plays the UWB module in TWR
// application. Each holds its settings (a test sets them, also to values no widget can show),
// answers every read command with the reply line of its settings, applies every write command
// and answers it with the read-back line that settles it, and records every command it got.
//
// New protocol: add the role to a DeviceSim; it takes type-2 command frames addressed to the
// device or to every device and answers in frames of replyType. Old protocol: serveOldProtocol()
// on the device's link; commands and answers are bare lines.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "DeviceSim.h"

namespace devsim {

// A role that answers text commands, one line at a time.
class TextCommandRole : public Role {
public:
    // Frame type of the answers under the new protocol (2 as an anchor answers, 3 as a tag).
    // Their line end follows replyCrLf; an old-protocol answer always ends in CR LF.
    uint8_t replyType = Cmd_Type_uwb_anccfg;
    // Answers nothing at all.
    bool silent = false;
    // Writes the word each answer begins with in upper case ("GETCFG ID:7, ..."): firmware whose
    // answers the program recognises but whose pages read only the lower-case word.
    bool upperCaseReplyWord = false;
    // Called with every command received (as sent), before it is answered.
    std::function<void(const QByteArray&)> onCommand;

    bool onFrame(DeviceSim& sim, const ParsedFrame& frame) override;
    // Plays the old protocol on the link: reads command lines, writes answer lines.
    void serveOldProtocol(DeviceLink* link);

    // Every command received, as sent (with its CR LF), in order.
    const QList<QByteArray>& commands() const { return m_commands; }
    int repliesSent() const { return m_replies; }
    void clearCommands() { m_commands.clear(); }

    // The answer to one command (no line end), empty for none; a write command changes the
    // settings first.
    QByteArray reply(const QByteArray& command, bool newProtocol);

protected:
    virtual QByteArray answer(const QByteArray& word, const QList<QByteArray>& args, bool newProtocol) = 0;

private:
    QList<QByteArray> m_commands;
    LineReader m_lines;
    int m_replies = 0;
};

// --- TWR product line --------------------------------------------------------------------------

struct TwrDeviceSettings {
    QByteArray software = "V3.6.1";
    QByteArray hardware = "HW-K1";
    // getcfg / setcfg
    int id = 0;
    int role = 1;
    int channel = 1;
    int rate = 0;
    uint32_t net = 0x1111;
    // getdev / setdev
    int cap = 10;
    int antDelay = 16418;
    int kalmanEnable = 0;
    float kalmanQ = 0.018f;
    float kalmanR = 0.542f;
    float paraA = 1.0f;
    float paraB = 0.0f;
    int posEnable = 0;
    int posDimen = 0;
    int pa = 0;
    int power = 31;
    // gettag / settag
    int accMin = 90;
    int accMax = 110;
    int accTimes = 10;
    int chgWork = 1;
    float alarmBattery = 3.5f;
    // gettype, getcoord
    int type = 0;
    struct Coord {
        int enable = 0;
        float x = 0, y = 0, z = 0;
    };
    Coord coords[8];

    // "name=value" for every setting that the commands write, to compare two devices.
    QStringList fields() const;
};

class TwrDeviceRole : public TextCommandRole {
public:
    explicit TwrDeviceRole(const TwrDeviceSettings& settings = TwrDeviceSettings());

    TwrDeviceSettings settings;

    // The reply lines of the settings as they are.
    QByteArray versionReply() const;
    QByteArray cfgReply(bool newProtocol) const;
    QByteArray devReply(bool newProtocol) const;
    QByteArray tagReply() const;

protected:
    QByteArray answer(const QByteArray& word, const QList<QByteArray>& args, bool newProtocol) override;

private:
    TwrDeviceSettings m_factory;
};

// --- UWB module in TWR application --------------------------------------------------------------

struct TwrModuleSettings {
    QByteArray software = "M2.1.0";
    QByteArray hardware = "MOD-B";
    // gettwr / settwr
    int role = 1;
    int id = 0;
    QByteArray net = "1111";
    int count = 10;
    // gethw / sethw
    int antDelay = 3070;
    int pa = 0;
    int power = 120;
    // getalg / setalg
    int filter = 0;
    double q = 0.018;
    double r = 0.542;
    int posEnable = 0;
    int dimen = 0;
    // getmpara
    QByteArray sn = "a1b2c3";
    QByteArray productionTime = "2024-05-01";

    QStringList fields() const;
};

class TwrModuleRole : public TextCommandRole {
public:
    explicit TwrModuleRole(const TwrModuleSettings& settings = TwrModuleSettings());

    TwrModuleSettings settings;

    QByteArray twrReply() const;
    QByteArray hwReply() const;
    QByteArray algReply() const;

protected:
    QByteArray answer(const QByteArray& word, const QList<QByteArray>& args, bool newProtocol) override;

private:
    TwrModuleSettings m_factory;
};

} // namespace devsim
