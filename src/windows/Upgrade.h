// Firmware update window and the PC side of the over-the-air update exchange.
//
// The user loads a ".bin" image and presses the start button: the PC sends one reset
// request. From then on the device drives the exchange: it asks for the image
// description and then for the image piece by piece; every request is answered at once
// from the image in memory, through the Console's send functions. The PC keeps no timer
// and repeats nothing.
//
// Requests are answered only when they fit: a whole request record, a sequence number from
// 1, a length the answer record can carry and a piece that lies inside the image (it begins
// before the image's end, one of no bytes too). Anything else is dropped with a debug line (the
// device asks again for what it really needs).
//
// An update serves one image: the one its information answer described. It runs from that answer
// until the device reports its success or failure, the window is closed, the start button is
// pressed again for that device or its link (the serial port, the UDP server) is closed: the
// device that was on it is gone, and one that asks after the link opened again is another. Within
// it every answer comes from its image, a repeated information request's too (a late duplicate of
// the first, a device that checks again), so an image loaded meanwhile is never mixed into it; the
// window says so while it is the case. An information request after the update ended, or after a
// press of the start button that reset its device, begins a new update with the image loaded
// then. Packet requests of a device with no update under way get no answer.
//
// An update its link's closing ended is shown as at a failure (the bar at 0), and the window says
// the link's closing cut it off. A device of such an update that asks for a piece afterwards gets
// no answer, and the window says that too. Each note stays until the user starts the update again
// or it no longer holds: a device's note goes when it begins a new update, the start button resets
// it or it reports its success (it had the image whole), and stays at its failure report (its
// update is still cut off); the link's note goes when an update begins on that link, the start
// button resets a device on it or no device it cut off is left; both go when the window is closed.
//
// A press of the start button starts over the updates of the devices its reset request reaches,
// and no other (their next information request begins a new update): on the serial link the
// serial responder's update; on the UDP link the update of the chosen client's device it is
// addressed to (of every device behind that client when it is addressed to all devices). Other
// devices' updates go on with their own images to their end.
//
// The reset names the anchor chosen in the UDP product's anchor list only where that address
// reaches it: on the UDP link through the client the anchor was heard from. Through another client
// (one chosen in the Serial/Network Assistant's list since), on the serial link and before any
// anchor is chosen it is addressed to every device behind the chosen client or port: the anchor's
// address would name no device there, and the reset would be ignored.
//
// Updates are followed per device, up to MaxUpdates at once. A device that asks for the
// information while every place is taken is turned away (no answer; the window says so, and the
// device's next try may find a place), unless the update heard from longest ago has been idle
// for IdleUpdateMs: that one is given up for the newcomer. So an update whose device keeps
// asking is never dropped, whatever arrives meanwhile. The note on a device turned away stays
// until an update begins or no update is under way any more.
//
// The bar shows how far the update under way has come: 0 at a start and at every information
// request answered, then the share of the image's packets (a shorter last packet counts as one) up to the
// one just served, 100 only once the last one was served or the device reports its success; 0
// again at the device's failure report.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace Ui {
class Upgrade;
}

// Device kinds, equal to the index of the device combo.
typedef enum {
    DEVTYPE_INVALID = 0, // nothing is sent or answered
    DEVTYPE_UWB = 1,     // frame type 16
    DEVTYPE_RTK = 2,     // frame type 48
    DEVTYPE_CLOUD = 3,   // frame type 99 (360° product)
} dev_type_e;

// First payload byte of every firmware frame.
typedef enum {
    Firmware_Reset = 1,
    Firmware_UpdataInfoReq = 3,
    Firmware_UpdataReq = 4,
    Firmware_UpdataSucces = 5,
    Firmware_UpdataFault = 6,
    Firmware_UpdataExtReq = 20,
    Firmware_UpdataLargeReq = 36,
} firmware_e;

// The loaded image.
typedef struct firmware {
    firmware() : DataAllChar(nullptr), firmware_name{}, firmware_check(0), firmware_len(0) {}
    QByteArray DataAllArray;  // the whole file
    char* DataAllChar;        // first byte of DataAllArray
    char firmware_name[64];   // file name without directory, Latin-1, zero-padded, always terminated
    uint16_t firmware_check;  // XOR of every image byte, in the low byte
    uint32_t firmware_len;    // image length in bytes
} firmware_t;

struct LinkDevice;

class Upgrade : public QWidget {
    Q_OBJECT

public:
    // Room of one answer: normal and extended packets carry at most 200 image bytes,
    // large packets at most 512.
    static constexpr int NormalPacketSize = 200;
    static constexpr int LargePacketSize = 512;
    // The largest image the exchange can address: a request names its piece by a sequence
    // number from 1 to at most 65535 (16 bits in extended and large requests), so large packets
    // reach 65535 × 512 = 33,553,920 bytes (normal and extended ones 65535 × 200 = 13,107,000).
    // A larger image could never be sent whole and is refused when it is loaded.
    static constexpr qint64 MaxSequenceNumber = 65535;
    static constexpr qint64 MaxImageBytes = MaxSequenceNumber * LargePacketSize;
    // Wire sizes of the request records (payload bytes, command byte included).
    static constexpr int InfoReqSize = 1;
    static constexpr int NormalReqSize = 3;
    static constexpr int ExtReqSize = 4;
    static constexpr int LargeReqSize = 5;

    explicit Upgrade(QWidget* parent = nullptr);
    ~Upgrade() override;

    // Milliseconds since the epoch when the serial responder last handled a request; 0 at start.
    qint64 m_serial_update_timestamp = 0;

    void showView();
    // Shows the link the exchange runs on (serial, or the chosen UDP client).
    void setOTAremoteIP();
    // Reads a ".bin" image; false (and nothing changed) when the file cannot be opened, and
    // also, after telling the user, when it is larger than the exchange can address or cannot
    // be read whole.
    bool load_FirmwareFile(QString filePath);

    // Serial responder: buf holds the firmware frame's payload (len bytes), cmd_type is the
    // frame's type. Answers go to every device on the Console's active transport.
    void processOTAData(const uint8_t* buf, int len, int cmd_type);

    // Marks the bytes handled during its lifetime as replayed from a log: requests among them
    // are never answered (the answer would reach whatever device is connected now), while live
    // requests that arrive between two replayed lines still are.
    struct ReplayedInput {
        ReplayedInput();
        ~ReplayedInput();
        ReplayedInput(const ReplayedInput&) = delete;
        ReplayedInput& operator=(const ReplayedInput&) = delete;
    };
    static bool replayedInput();
    // Network responder for a device on the UDP link: answers go to s_longaddr through client.
    void processOTAData(quint64 s_longaddr, QString client, const uint8_t* buf, int len, int cmd_type);

    // The running XOR of the large packets answered since the last information request.
    uint8_t deviceCheck() const { return m_deivce_check; }
    // Updates followed at once (one per device on the UDP link, one for the serial link).
    static constexpr int MaxUpdates = 64;
    // How long an update's device has asked for nothing before its place may go to another
    // device. A device asks again within a second or two when an answer is lost, so one silent
    // this long has stopped (switched off, given up, or ended without a report).
    static constexpr qint64 IdleUpdateMs = 10000;
    // Milliseconds on a monotonic clock: what an update's idleness is timed by (the system's
    // steady clock unless a test sets its own).
    std::function<qint64()> clockMs;
    // Frame type of a device kind (0 for the invalid kind).
    static int frameTypeOf(dev_type_e kind);

    // The file dialog of the file button (a test installs its own).
    static std::function<QString(QWidget* parent, const QString& caption, const QString& filter)> s_openFileName;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_toolButton_clicked();
    void on_pushButton_clicked();
    void on_pushButton_close_clicked();
    void on_comboBox_currentIndexChanged(int index);

private:
    enum class Responder { Serial, Network };
    // One device's update: the image its information answer described, and when it was last
    // heard of.
    struct Update {
        QByteArray image;
        QString name;
        uint16_t check = 0;       // of image, as the information answer carries it
        QString client;           // the UDP client of its device (the serial link's update: none)
        quint64 address = 0;      // its device's address on the UDP link
        bool startedOver = false; // a reset request reached its device since it began
        quint64 lastHeard = 0;    // order of hearing among the updates
        qint64 heardMs = 0;       // on clockMs
    };
    // True when a request of this frame type may be handled at all.
    bool gateOpen(int cmd_type) const;
    // One request; destination and client are used by the network responder only.
    void handleRequest(Responder responder, quint64 destination, const QString& client, const uint8_t* buf,
                       int len, int cmd_type);
    // Whether a packet request lies inside the update's image and the answer's room; false with
    // a debug line when not.
    static bool packetFits(const char* kind, int sn, int length, int packetSize, int room, qint64 imageLen);
    void sendAnswer(Responder responder, quint64 destination, const QString& client, int cmd_type,
                    const QByteArray& payload);
    // The update a packet request belongs to, or null (with a debug line) when its device has not
    // had the information answer.
    Update* updateOf(const QString& requester);
    // The update an information request of the requester is answered from: its own update under
    // way, or a new one serving the image loaded now; null (with a debug line) when every place
    // is taken by an update that is not idle. client and address name the requester's device on
    // the UDP link.
    Update* describedUpdate(const QString& requester, const QString& client, quint64 address);
    // Marks the updates of the devices a reset request sent to `link`, addressed to `destination`,
    // reaches: their next information request begins a new update.
    void startOver(const LinkDevice& link, quint64 destination);
    // The requester's device reported its end; without any update under way, the note on a device
    // turned away goes.
    void endUpdate(const QString& requester, bool succeeded);
    // The serial port (udp false) or the UDP server was closed: the updates of its devices are over.
    void linkClosed(bool udp);
    // Whether a reset request sent to `link`, addressed to `destination`, reaches the device a
    // requester key names (its client and address on the UDP link).
    static bool resetReaches(const LinkDevice& link, quint64 destination, const QString& requester,
                             const QString& client, quint64 address);
    // The requester's device starts afresh or reports its success: what the window says of its
    // update cut off goes (the link's note too once no device of that closing is left). The caller
    // shows the notes.
    void settleCutOff(const QString& requester);
    void heard(Update& update);
    // Shows the notes on the image an update under way keeps serving, on a device turned away and
    // on updates a link's closing cut off, or hides them.
    void showNotes();
    // The note on updates cut off by their link's closing; empty when there is none to give.
    QString cutOffNote() const;
    void fitHeight();
    void showProgress(int sn, int packetSize, qint64 imageLen);
    static QString sizeText(quint32 bytes);
    // Tells the user why an image was refused, in the message window.
    static void warnImage(const QString& text);

    Ui::Upgrade* ui;
    bool m_firmwareload = false;
    QString m_firmwarename;
    firmware_t m_firmware;
    dev_type_e m_firmware_dev = DEVTYPE_UWB;
    uint8_t m_deivce_check = 0;
    // Updates under way by requester: empty for the serial link, client and address for the UDP link.
    QHash<QString, Update> m_updates;
    int m_formHeight = 0; // the form's own height, without the notes
    quint64 m_heard = 0;
    // A device was turned away since an update last began, and updates are still under way.
    bool m_turnedAway = false;
    // A device whose update its link's last closing ended, by requester key, until it starts afresh.
    struct CutOff {
        QString client; // as in Update
        quint64 address = 0;
        bool asked = false; // it asked for a piece since, and got no answer
    };
    QHash<QString, CutOff> m_cutOff;
    // The serial port's (0) and the UDP server's (1) closing ended updates, and none began on that
    // link since nor did the start button reset a device on it.
    bool m_linkCut[2] = {false, false};
};
