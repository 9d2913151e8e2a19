/*
 * Plays a ZARA device on a DeviceSim. onFrame accepts command frames of either settings type that
 * are addressed to this device, strips their line ends, records them, emits commandReceived, and
 * answers through replyTo and finishReply in one anccfg frame. replyTo picks the command by its
 * upper-cased first word and changes settings before it answers a write. Distance reports run
 * separately: positionRecord builds a record from the own id, a clock, a sequence number and the
 * peers, report sends it, and startReports repeats it on a timer. runZaraDevice checks the
 * command-line options, opens a pseudo-terminal, wires the printing and starts the reports before
 * it enters the event loop.
 */
#include "ZaraSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "SimProgram.h"

namespace devsim {

ZaraDeviceRole::ZaraDeviceRole(uint32_t ownId, QObject* parent) : QObject(parent), m_ownId(ownId) {
    // Replies leave without a line end unless a test sets replyCrLf afterwards.
    replyCrLf = false;
}

ZaraDeviceRole::~ZaraDeviceRole() = default;

bool ZaraDeviceRole::onFrame(DeviceSim& sim, const ParsedFrame& frame) {
    // Any other frame type returns false without touching the command list.
    if (frame.type != Cmd_Type_uwb_anccfg && frame.type != Cmd_Type_uwb_tagcfg)
        return false;
    if (!sim.isForMe(frame))
        return false;
    QByteArray command = frame.payload;
    // Every trailing CR and LF is removed, so "GETCFG\r\n" is recorded and parsed as "GETCFG".
    while (command.endsWith('\n') || command.endsWith('\r'))
        command.chop(1);
    // A command is recorded and signalled before the answering flag is checked, so a silent device
    // still lists it.
    m_commands.append(command);
    emit commandReceived(command);
    const QByteArray reply = finishReply(command, replyTo(command));
    // The answer always goes in an anccfg frame, even when the command came as a tagcfg frame.
    if (answering && !reply.isEmpty())
        sim.sendFrame(Cmd_Type_uwb_anccfg, reply);
    // The frame counts as handled even when nothing was sent back.
    return true;
}

QByteArray ZaraDeviceRole::configReply() const {
    const ZaraSettings& s = settings;
    // With the default settings this gives "getcfg 7 1 20 1111 1 33".
    return "getcfg " + s.id + ' ' + s.role + ' ' + s.cap + ' ' + s.net + ' ' + s.pa + ' ' + s.rssi;
}

QByteArray ZaraDeviceRole::replyTo(const QByteArray& command) {
    // simplified() trims the text and collapses runs of spaces, so "setcfg  7 1" splits into three
    // words. An empty command yields one empty word, which matches no keyword and gets no answer.
    const QList<QByteArray> words = command.simplified().split(' ');
    // Upper-casing makes the keyword case-insensitive: "setAntD" and "SETANTD" both match below.
    const QByteArray keyword = words.value(0).toUpper();
    if (keyword == "GETVER")
        return "getver " + settings.software + ' ' + settings.hardware;
    if (keyword == "GETCFG")
        return configReply();
    if (keyword == "GETANTD")
        return "getAntD " + settings.antDelay;
    if (keyword == "GETMPARA")
        return "getmpara " + settings.productCode + ' ' + settings.productTime;
    if (keyword == "SETCFG") {
        // Exactly six values are needed. With more or fewer the settings stay as they were and the
        // empty reply means no answer is sent.
        if (words.size() != 7)
            return QByteArray();
        // Values are stored as raw text without any check, so a test can send values that no
        // widget can show.
        settings.id = words[1];
        settings.role = words[2];
        settings.cap = words[3];
        settings.net = words[4];
        settings.pa = words[5];
        settings.rssi = words[6];
        return configReply();
    }
    if (keyword == "SETANTD") {
        if (words.size() != 2)
            return QByteArray();
        settings.antDelay = words[1];
        return "getAntD " + settings.antDelay;
    }
    if (keyword == "SAVE")
        return "save ok";
    if (keyword == "RESTORE") {
        // Everything goes back to the defaults, the version and production texts included.
        settings = factory();
        return "restore ok";
    }
    return QByteArray();
}

zara_position_t ZaraDeviceRole::positionRecord() const {
    // The record starts zeroed, so peer entries past the count stay zero.
    auto r = zeroed<zara_position_t>();
    r.timer = m_clock;
    r.devID = m_ownId;
    r.role = 1;
    r.cap = ZARA_POSITION_ENTRIES;
    r.sn = m_sn;
    // Only the first ZARA_POSITION_ENTRIES peers fit. Any further peers are not reported, and
    // onlineCnt tells how many entries are filled.
    const int n = qMin(m_peers.size(), ZARA_POSITION_ENTRIES);
    r.onlineCnt = uint8_t(n);
    for (int i = 0; i < n; ++i) {
        const ZaraPeer& p = m_peers[i];
        // Each entry's peer word is built from the peer's id, mode and type, then packed by
        // zaraDevWord.
        auto word = zeroed<devPara_zara_t>();
        word.dev_id = p.id;
        word.dev_mode = p.mode;
        word.dev_type = p.type;
        r.tof_Ax[i].dev_para = zaraDevWord(word);
        r.tof_Ax[i].distance = p.distanceCm;
    }
    return r;
}

bool ZaraDeviceRole::report(DeviceSim& sim) {
    const bool sent = sim.sendFrame(Cmd_Type_zara_position, zaraPositionPayload(positionRecord()));
    // The clock advances by 100 and the sequence number by one on every call, even when the send
    // failed. Only successful sends are counted in m_reports.
    m_clock += 100;
    ++m_sn;
    if (sent)
        ++m_reports;
    return sent;
}

void ZaraDeviceRole::startReports(DeviceSim& sim, int intervalMs) {
    // The timer is created once, as a child of this role. On a later call its earlier connection
    // is removed, so the lambda is never connected twice.
    if (!m_timer) {
        m_timer = new QTimer(this);
    } else {
        m_timer->disconnect();
    }
    // sim is held by reference in the lambda, so it must outlive the running timer.
    connect(m_timer, &QTimer::timeout, this, [this, &sim] { report(sim); });
    // The first report goes out at once. The timer then repeats it every intervalMs.
    report(sim);
    m_timer->start(intervalMs);
}

void ZaraDeviceRole::stopReports() {
    // The timer and its connection are kept, so a later startReports reconnects and starts again.
    if (m_timer)
        m_timer->stop();
}

namespace {

// "id:cm[:type[:mode]]" items separated by commas.
bool parsePeers(const QString& text, QVector<ZaraPeer>* peers) {
    // Empty items are skipped, so empty text gives no peers and succeeds. Example: "9:1000:0:1"
    // gives id 9, 1000 cm, type 0 and mode 1.
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        // Each item must have two to four fields.
        if (parts.size() < 2 || parts.size() > 4)
            return false;
        // The flags start true, so optional fields that are left out count as valid.
        bool ok[4] = {true, true, true, true};
        ZaraPeer p;
        p.id = parts[0].toUInt(&ok[0]);
        // A distance above 65535 fails the conversion and rejects the whole list.
        p.distanceCm = parts[1].toUShort(&ok[1]);
        if (parts.size() > 2)
            p.type = uint8_t(parts[2].toUShort(&ok[2]) & 7);
        if (parts.size() > 3)
            p.mode = uint8_t(parts[3].toUShort(&ok[3]) & 3);
        if (!ok[0] || !ok[1] || !ok[2] || !ok[3])
            return false;
        peers->append(p);
    }
    return true;
}

} // namespace

QList<QCommandLineOption> zaraDeviceOptions() {
    return {
        ptyOption(),
        {QStringLiteral("id"), QStringLiteral("The device's own id."), QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("peers"), QStringLiteral("Peers as id:cm[:type[:mode]], separated by commas."),
         QStringLiteral("list"), QStringLiteral("5:250:1:0,9:1000:0:1")},
        {QStringLiteral("interval"), QStringLiteral("Milliseconds between reports."), QStringLiteral("ms"),
         QStringLiteral("500")},
        {QStringLiteral("silent"), QStringLiteral("Never answer a command.")},
        timeoutOption(),
    };
}

int runZaraDevice(const QStringList& arguments) {
    QCommandLineParser parser;
    // Unknown options and missing values end the run with exit status 2.
    if (!parseRoleArguments(parser, arguments, zaraDeviceOptions(), QStringLiteral("zara")))
        return 2;
    const auto value = [&parser](const char* name) { return parser.value(QString::fromLatin1(name)); };

    const auto fail = [](const char* why) {
        std::fprintf(stderr, "uwb-devsim zara: %s\n", why);
        return 2;
    };
    if (!parser.isSet(QStringLiteral("pty")))
        return fail("--pty is needed");
    bool ok = false;
    const uint32_t id = value("id").toUInt(&ok);
    if (!ok)
        return fail("bad --id");
    QVector<ZaraPeer> peers;
    if (!parsePeers(value("peers"), &peers))
        return fail("bad --peers");
    const int interval = value("interval").toInt(&ok);
    // The interval must be a positive whole number of milliseconds.
    if (!ok || interval <= 0)
        return fail("bad --interval");
    int timeout = 0;
    if (!readTimeout(parser, &timeout))
        return fail("--timeout must be a positive number of seconds");

    const std::unique_ptr<PtyLink> pty = PtyLink::openAnnouncedPair();
    // Without a pseudo-terminal there is nothing to play on, so the run ends with status 2.
    if (!pty)
        return 2;
    DeviceSim sim(pty.get(), 0x0102030405060708ull);
    ZaraDeviceRole* device = sim.addRole(std::make_unique<ZaraDeviceRole>(id));
    // With --silent, commands are still recorded and printed but never answered.
    device->answering = !parser.isSet(QStringLiteral("silent"));
    device->setPeers(peers);
    // Framed commands and bare text lines are both printed.
    QObject::connect(device, &ZaraDeviceRole::commandReceived, &printCommand);
    QObject::connect(&sim, &DeviceSim::lineReceived, &printCommand);
    // Reports start before the event loop runs. The first report is sent at once, whether or not a
    // program has the pseudo-terminal open.
    device->startReports(sim, interval);
    scheduleStop(timeout, pty.get());
    return QCoreApplication::exec();
}

} // namespace devsim
