// A simulated device on a real link: the master side of a pseudo-terminal (the program opens
// the slave side as its serial port) or a UDP socket on 127.0.0.1 (the program's UDP link).
//
// DeviceSim reads the frames the program sends and hands each one to its roles in turn; a
// role is one thing the device knows how to do. FirmwareUpdateRole plays the device side of
// a firmware update. New behaviours (position reports, command replies) are new roles.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "FrameBuilder.h"

class QSocketNotifier;
class QUdpSocket;

namespace devsim {

// ---------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------

class DeviceLink : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Sends the bytes as the device; false when the link cannot take them. It never waits for
    // the program to read.
    virtual bool send(const QByteArray& bytes) = 0;
    // Bytes sent that the program has not read yet, as far as the link can tell; 0 for a link
    // that hands every byte over as it is sent.
    virtual qint64 unreadBytes() const { return 0; }
    // From now on the link takes nothing more to send (send() is false), as a device that is
    // leaving; what it took already still goes out.
    void stopSending() { m_sendingStopped = true; }
    bool sendingStopped() const { return m_sendingStopped; }

signals:
    void received(QByteArray bytes);

private:
    bool m_sendingStopped = false;
};

// Opens a raw pseudo-terminal pair for a port the program opens by path: its master and slave
// files and the slave's path; false when none can be had. A number whose serial-port lock file
// still stands (another program's port was on it a moment ago) is passed over.
bool openPtyPair(int* master, int* slave, QString* slavePath);

// The master side of a pseudo-terminal pair.
//
// Sending never blocks: what the terminal has no room for waits in the link's own queue and goes
// out as the program reads, up to kMaxQueued bytes; a frame that finds the queue full is dropped
// whole, as the bytes of a real device that nobody reads are lost. So a device plays on, and stops
// on time, whether or not anyone reads its terminal.
//
// The pair of the simulator program also loses what it sends while no program has its port
// open, as a real device's bytes are lost then: an opening gets what is sent from then on, and
// what a program left unread when it closed the port is gone when it (or another) opens it again.
class PtyLink : public DeviceLink {
    Q_OBJECT

public:
    static constexpr int kMaxQueued = 64 * 1024;

    // Uses the master side of an existing pair; closes it at the end only when it owns it.
    explicit PtyLink(int masterFd, bool ownsFd = false, QObject* parent = nullptr);
    ~PtyLink() override;
    // Opens a raw pair of its own (null on failure); the program opens slavePath().
    static PtyLink* openPair(QObject* parent = nullptr);
    // For the simulator program: opens a pair and prints its path on standard output, then the
    // command line that starts the desktop program (built beside the simulator) with that path
    // in its port lists; null (and a message on standard error) on failure.
    static std::unique_ptr<PtyLink> openAnnouncedPair();

    QString slavePath() const { return m_slavePath; }
    // False (the bytes are lost) while the pair of the simulator program has no program on its
    // port, as when the terminal cannot take them.
    bool send(const QByteArray& bytes) override;
    // The link's own queue, and for an own pair also what waits in the terminal for the program.
    qint64 unreadBytes() const override;
    // Whether a program has the port open: for the simulator program's pair, as far as the
    // openings and closings seen so far tell; always for any other.
    bool portOpen() const { return m_watch < 0 || m_openers > 0; }

private:
    void readReady();
    // Writes what the terminal takes of the queue and tries again a little later while some is
    // left; false when the terminal is gone.
    bool writeQueued();
    // Counts the openings and closings of the slave's path by others from now on (the link's own
    // slave file was opened before), so that nothing is sent while none holds it open.
    void followOpenings();
    // Takes in the openings and closings that came; once the last opener has gone, what it left
    // unread is discarded.
    void readOpenings();

    int m_master = -1;
    int m_slave = -1; // held open by an own pair, so the master reads no hang-up before the program opens it
    bool m_owns = false;
    QString m_slavePath;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_queued; // sent, not yet taken by the terminal
    QTimer m_retry;
    int m_watch = -1; // inotify file watching the slave's path, when followed
    QSocketNotifier* m_openings = nullptr;
    int m_openers = 0; // files of other processes open on the slave's path
};

// A UDP device: datagrams to the program's port, answers read from its own port.
class UdpLink : public DeviceLink {
    Q_OBJECT

public:
    explicit UdpLink(quint16 programPort, const QHostAddress& program = QHostAddress::LocalHost,
                     QObject* parent = nullptr);
    // Sending from a local address of its own (127.0.0.2, ...), as one of several devices. Its own
    // port is `localPort`, as a real device's is its configured one, shared with no other socket;
    // 0 takes a free one.
    UdpLink(const QHostAddress& local, quint16 programPort, const QHostAddress& program, quint16 localPort = 0,
            QObject* parent = nullptr);
    bool isValid() const;
    QHostAddress localAddress() const;
    quint16 localPort() const;
    // One datagram per call.
    bool send(const QByteArray& bytes) override;

private:
    void readReady();

    QUdpSocket* m_socket;
    QHostAddress m_program;
    quint16 m_programPort;
};

// Sends a device's reply through the link `delayMs` late (0: at once) and, when
// `duplicateAfterMs` is 0 or more, again that much later; what is still held goes with `context`.
// The result of the link's send when nothing is held, else true. `held` (when given) counts the
// copies still held back, `bytesSent` adds up what went out; both must live as long as `context`.
bool sendHeld(DeviceLink* link, QObject* context, const QByteArray& bytes, int delayMs, int duplicateAfterMs,
              int* held = nullptr, qint64* bytesSent = nullptr);

// ---------------------------------------------------------------------------
// The device
// ---------------------------------------------------------------------------

class DeviceSim;

// One behaviour of the device. onFrame gets every frame the program sends (whatever its
// destination); it returns true when the frame was for this role.
//
// A role that answers text commands in frames sends each answer through finishReply(), so that a
// test can choose how the device ends its replies (with CR LF, as most firmware does, or bare)
// and can put any text in place of the device's own answer to a command.
class Role {
public:
    virtual ~Role() = default;
    virtual bool onFrame(DeviceSim& sim, const ParsedFrame& frame) = 0;

    // End each text reply with CR LF; false sends it bare.
    bool replyCrLf = true;
    // Answers given in place of the device's own, by command word (upper case); an empty
    // answer means none.
    QMap<QByteArray, QByteArray> replyOverride;

    // The upper-cased first word of a command text.
    static QByteArray commandWordOf(const QByteArray& command);
    // The reply to `command` as it leaves: the override for the command's word if there is one,
    // else `own`; its line end as replyCrLf says. Empty stays empty.
    QByteArray finishReply(const QByteArray& command, const QByteArray& own) const;
};

class DeviceSim : public QObject {
    Q_OBJECT

public:
    // The link is not owned. address: the device's 64-bit address (source of its frames).
    DeviceSim(DeviceLink* link, uint64_t address, QObject* parent = nullptr);
    ~DeviceSim() override;

    // Adds a role; the device owns it. Roles see frames in the order they were added.
    template <typename R> R* addRole(std::unique_ptr<R> role) {
        R* raw = role.get();
        m_roles.push_back(std::move(role));
        return raw;
    }

    uint64_t address() const { return m_address; }
    // A frame from this device to the program (destination the PC's address).
    bool sendFrame(uint8_t type, const QByteArray& payload, uint8_t direct = Cmd_Direct_C_Resp);
    bool sendRaw(const QByteArray& bytes);
    // A heartbeat frame, so that a UDP program learns the device before it sends to it.
    bool announce();

    // Every frame received from the program, in order, and the bytes that were not frames.
    const QList<ParsedFrame>& received() const { return m_received; }
    int rejected() const { return m_reader.rejected(); }
    // True when a frame is meant for this device (its own address or every device).
    bool isForMe(const ParsedFrame& frame) const;

    // How the device times its answers: whatever it sends while it handles a frame from the
    // program (its replies) leaves replyDelayMs later (0: at once), and again duplicateAfterMs
    // after that when it is 0 or more (a device that answers twice). Frames the device sends
    // on its own (position reports, heartbeats) are not held back. A test that wants another
    // delay for each reply sets replyDelayFor instead (the reply's bytes in, milliseconds out).
    int replyDelayMs = 0;
    int duplicateAfterMs = -1;
    std::function<int(const QByteArray& frame)> replyDelayFor;
    // Replies held back by that timing that have not left yet, and every byte the device has
    // put on the link so far: a test waits on them until the program has had all of it.
    int heldReplies() const { return m_held; }
    qint64 bytesSent() const { return m_bytesSent; }

signals:
    void frameReceived(devsim::ParsedFrame frame);
    // A text line (with its CR LF) that came outside any frame, as the old protocol sends its
    // commands; a device of the new protocol does nothing with it.
    void lineReceived(QByteArray line);

private:
    void onBytes(const QByteArray& bytes);
    void onFrame(const ParsedFrame& frame);

    DeviceLink* m_link;
    uint64_t m_address;
    FrameReader m_reader;
    LineReader m_lines; // of the bytes between frames
    QList<ParsedFrame> m_received;
    std::vector<std::unique_ptr<Role>> m_roles;
    bool m_handling = false; // a frame from the program is being handled: what is sent is a reply
    int m_held = 0;
    qint64 m_bytesSent = 0;
};

// ---------------------------------------------------------------------------
// Firmware update, device side
// ---------------------------------------------------------------------------

// How the device asks for the image.
enum class PacketKind {
    Normal,   // command 4: 8-bit sequence number, 200-byte pieces
    Extended, // command 20: 16-bit sequence number, 200-byte pieces
    Large,    // command 36: 16-bit sequence number and length, 512-byte pieces
    Mixed,    // normal and extended requests in turn (both on the 200-byte grid)
};

struct FirmwareOptions {
    uint8_t frameType = Cmd_Type_uwb_Firmware_update;
    PacketKind kind = PacketKind::Normal;
    // Ask again after this long without an answer; give up (report failure) after maxTries.
    int retryMs = 1000;
    int maxTries = 5;
    // Stops before asking for piece n (counted from 1; the piece count + 1 stops it before its
    // report) until resume(): a device that stops short, or one held while the test acts. 0: never.
    int holdBeforeSn = 0;
    // Takes the reset request (counted) but sends nothing at all: a device that never answers.
    bool silent = false;
};

// Waits for the program's reset request, asks for the image description, then for every piece
// in order, one request at a time; checks each answer against its request, and at the end the
// whole image against the described length and check. Reports success (5) or failure (6).
class FirmwareUpdateRole : public QObject, public Role {
    Q_OBJECT

public:
    enum State { Idle, WaitingInfo, Receiving, Succeeded, Failed };
    // First payload byte of the firmware frames, as the devices number them.
    enum Command : uint8_t {
        ResetCmd = 1,
        InfoCmd = 3,
        NormalCmd = 4,
        SuccessCmd = 5,
        FaultCmd = 6,
        ExtCmd = 20,
        LargeCmd = 36,
    };

    explicit FirmwareUpdateRole(const FirmwareOptions& options = FirmwareOptions(), QObject* parent = nullptr);
    bool onFrame(DeviceSim& sim, const ParsedFrame& frame) override;

    State state() const { return m_state; }
    QString failure() const { return m_failure; }
    // The image as received so far (its described length once the information answer came).
    QByteArray image() const { return m_image; }
    // The received image equals the file byte for byte.
    bool matches(const QByteArray& bin) const { return m_state == Succeeded && m_image == bin; }
    int resetsSeen() const { return m_resets; }
    uint64_t resetDestination() const { return m_resetDestination; }
    int requestsSent() const { return m_requests; }
    int retries() const { return m_retries; }
    // Stopped before the piece holdBeforeSn names, with every earlier piece received.
    bool isHeld() const { return m_held; }
    // Goes on from where it was held.
    void resume();
    // Starts the update as the program's reset request does, without one: a device started on
    // its own (by its button, or by a reset that reached it some other way).
    void begin(DeviceSim& sim);
    void setSilent(bool silent) { m_opt.silent = silent; }

signals:
    void finished(bool success);

private:
    void requestInfo();
    // Asks for the next piece, or checks the image once all came; holds first where told to.
    void advance();
    void conclude();
    int pieceCount() const;
    void requestNext();
    void sendOutstanding();
    void onTimeout();
    void onInfo(const QByteArray& p);
    void onPacket(const QByteArray& p);
    void finish(bool ok, const QString& why);
    int pieceSize() const;

    FirmwareOptions m_opt;
    DeviceSim* m_sim = nullptr;
    QTimer m_timer;
    State m_state = Idle;
    QString m_failure;
    QByteArray m_image;
    uint16_t m_check = 0;
    int m_nextSn = 1;
    QByteArray m_outstanding; // payload of the request waiting for its answer
    int m_tries = 0;
    int m_resets = 0;
    uint64_t m_resetDestination = 0;
    int m_requests = 0;
    int m_retries = 0;
    bool m_held = false;
};

} // namespace devsim

Q_DECLARE_METATYPE(devsim::ParsedFrame)
