// The AOA views' tag-list poll: while the serial link is up, every 15 s the anchor is asked for
// its two tag lists ("getDlist\r\n", then "getKList\r\n"), directly, outside the command queue.
// A firmware update talks to the same device over the same link; while it has exchanged a
// message within the last 5 s (or its time stamp lies in the future) a tick sends nothing.
//
// The clock and the firmware update's time stamp are seams: a test sets them and calls tick()
// instead of waiting for the timer.
#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

#include "Command.h"

class QTimer;

class AoaTagListPoll : public QObject {
    Q_OBJECT

public:
    static constexpr int IntervalMs = 15000;
    static constexpr qint64 HoldBackMs = 5000;

    // Sends one request at once (the view hands it to the Console).
    using SendFunction = std::function<void(Cmd_Type_e type, const QByteArray& text)>;

    explicit AoaTagListPoll(SendFunction send, QObject* parent = nullptr);

    // The poll's timer (the view's `m_loop_timer`); not running until start().
    QTimer* timer() const { return m_timer; }
    // Link up: the first tick comes one interval later. Link down: no more ticks.
    void start();
    void stop();
    bool isRunning() const;

    // Milliseconds since the epoch, now (the wall clock unless a test sets it).
    std::function<qint64()> now;
    // When the firmware update last handled a device message, milliseconds since the epoch,
    // 0 before the first (the update window's time stamp unless a test sets it).
    std::function<qint64()> lastFirmwareMessage;

    // Whether a tick at this moment would send: more than 5 s since the last firmware message.
    bool mayAsk() const;
    // One tick: sends both requests unless a firmware update holds the poll back; returns
    // whether it sent.
    bool tick();

    // The two requests, also sent when the link comes up.
    static const QByteArray DListRequest;
    static const QByteArray KListRequest;

private:
    SendFunction m_send;
    QTimer* m_timer;
};
