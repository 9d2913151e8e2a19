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
    // Held, or too soon: the window keeps what it asked to repaint (it asks no second time until
    // it has repainted), and the repaint runs once let go, or when the frame is due.
    if (held()) {
        m_waiting = true;
        if (!m_due.isActive())
            m_due.start(msUntilHoldEnds());
        return true;
    }
    if (const int wait = msUntilDue(); wait > 0) {
        if (!m_due.isActive())
            m_due.start(wait);
        return true;
    }
    m_lastFrame.restart();
    return false;
}

int FramePacer::msUntilDue() const {
    if (!m_lastFrame.isValid())
        return 0;
    const qint64 left = frameNanoseconds() - m_lastFrame.nsecsElapsed();
    return left > 0 ? int(std::ceil(left / 1e6)) : 0;
}

bool FramePacer::held() const {
    return m_holds > 0 && m_heldSince.isValid() && m_heldSince.elapsed() < m_holdBoundMs;
}

int FramePacer::msUntilHoldEnds() const {
    return std::max<int>(1, int(m_holdBoundMs - m_heldSince.elapsed()));
}

void FramePacer::hold(int boundMs) {
    if (m_holds++ == 0) {
        m_heldSince.restart();
        m_holdBoundMs = boundMs;
    }
}

void FramePacer::letGo() {
    if (m_holds == 0 || --m_holds > 0 || !m_waiting)
        return;
    // The held repaint runs now, or when its frame is due.
    if (const int wait = msUntilDue(); wait > 0) {
        m_due.start(wait);
    } else {
        m_due.stop();
        release();
    }
}

void FramePacer::release() {
    if (held()) {
        // Still held: at the latest when the hold has lasted its bound.
        m_waiting = true;
        m_due.start(msUntilHoldEnds());
        return;
    }
    m_waiting = false;
    m_releasing = true;
    m_lastFrame.restart();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_releasing = false;
}
