#include "FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

FramePacer::FramePacer(QWidget* window) : QObject(window), m_window(window) {
    setObjectName(QStringLiteral("FramePacer"));
    m_due.setSingleShot(true);
    m_due.setTimerType(Qt::PreciseTimer);
    connect(&m_due, &QTimer::timeout, this, &FramePacer::release);
    window->installEventFilter(this);
}

void FramePacer::pace(QWidget* widget) {
    QWidget* window = widget ? widget->window() : nullptr;
    if (window && !of(window))
        new FramePacer(window);
}

FramePacer* FramePacer::of(const QWidget* window) {
    return window ? window->findChild<FramePacer*>(QStringLiteral("FramePacer"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

qint64 FramePacer::frameNanoseconds() const {
    const QScreen* screen = m_window->screen();
    double hz = screen ? screen->refreshRate() : 0.0;
    // A screen that reports no sensible rate is taken as the common 60 Hz.
    if (!(hz >= 20.0 && hz <= 500.0))
        hz = 60.0;
    return qint64(1e9 / hz);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_releasing)
        return false;
    if (held()) {
        // Kept, as a repaint that comes too soon; it runs once let go, or at the latest when the
        // hold has lasted its bound.
        m_waiting = true;
        if (!m_due.isActive())
            m_due.start(std::max<int>(1, kMaxHoldMs - int(m_heldSince.elapsed())));
        return true;
    }
    const qint64 frame = frameNanoseconds();
    if (m_lastFrame.isValid()) {
        const qint64 since = m_lastFrame.nsecsElapsed();
        if (since < frame) {
            // Too soon: the window keeps what it asked to repaint (it asks no second time until it
            // has repainted), and the repaint runs when the frame is due.
            if (!m_due.isActive())
                m_due.start(int(std::ceil((frame - since) / 1e6)));
            return true;
        }
    }
    m_lastFrame.restart();
    return false;
}

bool FramePacer::held() const {
    return m_holds > 0 && m_heldSince.isValid() && m_heldSince.elapsed() < kMaxHoldMs;
}

void FramePacer::hold() {
    if (m_holds++ == 0)
        m_heldSince.restart();
}

void FramePacer::letGo() {
    if (m_holds == 0 || --m_holds > 0 || !m_waiting)
        return;
    schedule();
}

void FramePacer::schedule() {
    const qint64 frame = frameNanoseconds();
    const qint64 since = m_lastFrame.isValid() ? m_lastFrame.nsecsElapsed() : frame;
    if (since >= frame) {
        m_due.stop();
        release();
    } else {
        m_due.start(int(std::ceil((frame - since) / 1e6)));
    }
}

void FramePacer::release() {
    if (held()) {
        // Still held: at the latest when the hold has lasted its bound.
        m_waiting = true;
        m_due.start(std::max<int>(1, kMaxHoldMs - int(m_heldSince.elapsed())));
        return;
    }
    m_waiting = false;
    m_releasing = true;
    m_lastFrame.restart();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_releasing = false;
}
