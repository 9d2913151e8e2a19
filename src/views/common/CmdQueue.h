// The command queue of a view's device pages.
//
// A page button files its text commands under the keyword of the reply that settles each
// one and starts a batch; every 300 ms the pump sends the entry with the smallest key,
// again and again, until a reply with that keyword removes it or its tries run out. The
// page's tip line shows the command being sent and finally whether every command was
// answered; its progress bar shows the share of the batch already done.
//
// Keys are sorted, so a batch goes out in key order, not in the order it was filed. One
// entry per key: filing under a key that is present replaces the entry. The queue owns its
// entries and releases each one as it leaves (removed, replaced, cleared, destroyed).
//
// A reply settles only an entry that has been sent. Several commands share a reply keyword
// (a write is answered like the read of the same settings), so a late answer to an earlier
// batch's read would otherwise settle a write filed under that keyword before it ever went
// out: the device would never get the write and the page would still say it was done.
//
// Each page's batch ends with its own outcome on its own tip line and bar. When a batch of
// another page takes the queue over while one is under way, the page whose batch it was hears
// at once how its batch ended: "操作失败" when a command of it already ran out of tries, else
// that it was replaced, or, when the new batch joins it, that its commands go on under the
// other page; "操作完成" when nothing of it was left. A batch that joins one under way takes
// over its pending commands and its failure.
//
// A batch belongs to the device it was started for (the one the user had chosen then): its
// commands and resends go there whatever the user chooses meanwhile, and only a reply from that
// device settles them and fills the pages. A reply of another device, or one replayed from a
// log, is recognised and goes no further. Until the next batch the pages stay that device's.
// Once the link of that device closes (or opens again) the device is gone: a batch still under
// way for it ends there, its page told at once how it ended ("操作失败" while a command of it was
// pending), what waited for it is dropped, and nothing joins it; a press after the link opens
// again goes to the device on the link now. Closing the other link changes nothing for the batch.
//
// Save and factory reset go out at once, outside the queue, to the device chosen then; pressed
// while a write of their page is under way (also one that another page's batch joined and carries
// on) they wait for the batch's end (the device would otherwise save or reset part of it) and then
// go to the write's device; if that device leaves first, they go nowhere (they were meant for it).
//
// GUI thread only: the buttons, the pump and the reply path all run there.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>

#include <cstddef>
#include <functional>

#include "Command.h"
#include "LinkDevice.h"
#include "ReplyMatcher.h"
#include "struct_def.h"

class QLineEdit;
class QProgressBar;
class QTimer;

class CmdQueue : public QObject {
    Q_OBJECT

public:
    // Sends one command at once to a device: the view frames it for its protocol generation and
    // hands it to the link (Console::Console_sendAtData with the view's own generation flag).
    using SendFunction = std::function<void(Cmd_Type_e type, const QByteArray& bytes, const LinkDevice& to)>;

    static constexpr int kTickMs = 300;
    static constexpr int kTries = 5;

    // One command of a page button: the reply keyword it waits for, the text sent (with its
    // closing "\r\n"), the frame type it is sent with and how many times it may be sent.
    struct Command {
        QByteArray key;
        QByteArray text;
        Cmd_Type_e type = Cmd_Type_uwb_anccfg;
        int times = kTries;
    };

    // Whether a batch first drops what is still pending (every page button but one) or adds
    // its commands to it (the AOA tag page's write), counting the pending ones as its own.
    enum BatchMode { ReplacePending, JoinPending };

    explicit CmdQueue(SendFunction send, QObject* parent = nullptr);
    ~CmdQueue() override;

    // Files detail_cmd under the reply keyword commond, to be sent with cmd_type at most
    // times times; an entry already under that key is replaced and released.
    void cmd_insert(QByteArray commond, QByteArray detail_cmd, Cmd_Type_e cmd_type, int times);
    // Removes and releases the entry under commond; nothing when there is none.
    void cmd_remove(QByteArray commond);
    // Drops every pending entry without a report.
    void clear();
    // Marks the running batch as failed (a reply settled its entry but could not be used); the
    // batch goes on and reports the failure when it ends.
    void markFailed() { m_sendcmd_handlestate = false; }

    // A page button's whole batch: tells the page of a batch still under way how that one ended
    // (when it is another page's), clears the queue (ReplacePending), files the commands in their
    // order, then starts the batch over what is queued: the batch counts the queued entries, is
    // marked successful (unless it joined a batch that had failed), reports to tip and bar, and
    // the pump restarts so that the first send comes one tick later. Nothing is sent here.
    // The batch is for the device chosen now (chosenDevice()); one that joins a batch under way
    // stays with that batch's device. A batch under way whose device left with an earlier opening
    // of its link has ended first (see endForGoneDevice()), so nothing joins it.
    void startBatch(const QVector<Command>& commands, QLineEdit* tip, QProgressBar* bar,
                    BatchMode mode = ReplacePending);
    // The same for a batch that writes settings (a page's "导入所有参数"): a save or reset of its
    // page waits for its end.
    void startWrite(const QVector<Command>& commands, QLineEdit* tip, QProgressBar* bar,
                    BatchMode mode = ReplacePending);
    // Sends a command outside the queue (save, factory reset), once: at once to the device chosen
    // now, or, while a write of the page whose tip line is `page` is under way, to the write's
    // device once the write has ended (reported, or replaced by another batch). Commands that
    // wait go out in the order they came, and one pressed after them waits behind them. Never
    // behind a write whose device left with an earlier opening of its link: that write has ended.
    void sendAfterWrite(Cmd_Type_e type, const QByteArray& text, const QLineEdit* page);

    // The device the pages belong to: the one the last batch was started for (before any batch,
    // and once that batch has ended and its device left with an earlier opening of its link, the
    // one chosen now).
    LinkDevice pagesDevice() const;
    // Whether the reply in hand (FrameSource) is the answer of that device: live, and from it.
    // A reply handed on outside the receive path counts as its answer.
    bool answers() const;

    // Settles the entry of a device reply: the first keyword of the view's table (in table
    // order) that the upper-cased reply begins with has its entry removed, when that entry has
    // been sent at least once and the reply is the pages' device's answer (answers()). Returns
    // that keyword's index, or -1 when the reply is none of the view's replies. `removed` tells
    // whether an entry was removed (a reply can come unasked, after its entry gave up, or before
    // the entry under its keyword was sent).
    int acknowledge(const QByteArray& reply, const char* const* keywords, int count, bool* removed = nullptr);
    template <std::size_t N>
    int acknowledge(const QByteArray& reply, const char* const (&keywords)[N], bool* removed = nullptr) {
        return acknowledge(reply, keywords, int(N), removed);
    }
    // Settles the entry under key as a reply does: removes it when it has been sent at least
    // once and the reply answers (answers()). For replies that name their command otherwise than
    // by a keyword of the table. Returns whether an entry was removed.
    bool settle(const QByteArray& key);

    // Takes a device reply: settles its entry (acknowledge) and, when it is one of the view's
    // replies and the pages' device's answer, hands it to `fill`, which puts it into the pages
    // and says how that went (a ReplyUse). A reply that settled a pending command but could not
    // be read fails the batch: the command was answered, yet the page holds nothing of the
    // answer. Returns false when the reply is none of the view's replies.
    template <typename Fill>
    bool takeReply(const QByteArray& reply, const char* const* keywords, int count, Fill fill) {
        bool settled = false;
        if (acknowledge(reply, keywords, count, &settled) < 0)
            return false;
        if (!answers())
            return true;
        if (fill() == ReplyUse::Malformed && settled)
            markFailed();
        return true;
    }
    template <std::size_t N, typename Fill>
    bool takeReply(const QByteArray& reply, const char* const (&keywords)[N], Fill fill) {
        return takeReply(reply, keywords, int(N), fill);
    }

    // The finishing text of a batch in the interface language.
    static QString resultText(bool succeeded);
    // What a page whose batch another page's batch took over shows, in the interface language,
    // when nothing of its batch had failed: replaced, or joined and going on under the other page.
    static QString handOverText(BatchMode mode);
    // Widens a page's tip line, if it must, until each of these outcomes reads whole in either
    // language at the font the line is drawn with (whatever the screen's scale or font size);
    // the commands shown while a batch runs may be longer.
    static void fitTipLine(QLineEdit* tip);

    const QMap<QString, cmd_t*>& sendcmdList() const { return m_sendcmd_list; }
    int sendcmdCnt() const { return m_sendcmd_cnt; }
    bool handleState() const { return m_sendcmd_handlestate; }
    QLineEdit* tipLine() const;
    QProgressBar* progressBar() const;
    QTimer* timer() const { return m_timer; }

public slots:
    // One pump step (the timer's timeout): sends the first entry, or reports and stops when
    // the queue is empty.
    void tick();

private:
    void begin(const QVector<Command>& commands, QLineEdit* tip, QProgressBar* bar, BatchMode mode,
               bool writes);
    // The batch under way has ended: what waited for its write goes out.
    void sendWaiting();
    // Hears the opening and closing of both links from now on (once per link object).
    void followLinks();
    // The serial link (udp false) or the UDP link opened or closed: a batch under way for a
    // device on that link has lost its device.
    void linkStateChanged(bool udp, ConnectionState state);
    void serialStateChanged(ConnectionState state) { linkStateChanged(false, state); }
    void networkStateChanged(ConnectionState state) { linkStateChanged(true, state); }
    // Ends the batch under way because its device left: its page tells how it ended (failed when
    // a command of it was still pending), and the save or reset waiting for it is dropped.
    void endForGoneDevice();
    void release(cmd_t* entry);
    // Tells the page of the batch under way how it ended, when another page's batch takes over.
    void handOver(const QLineEdit* tip, BatchMode mode);

    SendFunction m_send;
    QMap<QString, cmd_t*> m_sendcmd_list;
    int m_sendcmd_cnt = 0;
    bool m_sendcmd_handlestate = true;
    bool m_underWay = false; // a batch started and has not reported its outcome yet
    // The pages whose writes that batch carries: its own page's, and those of the batches it
    // joined. Compared by address only.
    QSet<const QLineEdit*> m_writingPages;
    LinkDevice m_device;     // the device of the last batch
    bool m_hasDevice = false; // a batch was started
    // Save and reset that wait for the write under way.
    struct Waiting {
        Cmd_Type_e type;
        QByteArray text;
    };
    QVector<Waiting> m_waiting;
    // The page widgets belong to the view's form; a guard keeps the pump away from one that is gone.
    QPointer<QLineEdit> m_lineEdit_Tip;
    QPointer<QProgressBar> m_progressBar;
    QTimer* m_timer = nullptr;
    cmd_t* m_sending = nullptr; // the entry handed to the send function, while it runs
    QSet<const cmd_t*> m_sent;  // entries sent at least once; only these can be settled
};
