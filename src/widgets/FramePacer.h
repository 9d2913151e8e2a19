// Paces the repaints of a window to the rate its screen shows frames at.
//
// Qt repaints a window at the first pass of the event loop after a widget asked for it. A view
// whose data changes a hundred times a second would repaint as often, more than the screen can
// show, and a heavy repaint each time keeps the event loop from everything else. The pacer holds
// a repaint that comes sooner than one screen frame after the last one and lets it run when that
// frame is due; every change asked for meanwhile is painted then, in the same repaint. A
// repaint after a quiet spell runs at once. Rendering into a picture (QWidget::grab) and the
// repaint of a newly exposed window are not held.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

class FramePacer : public QObject {
    Q_OBJECT
public:
    // Paces the window of `widget` (once per window; further calls change nothing).
    static void pace(QWidget* widget);
    // The pacer of the window, null when it has none.
    static FramePacer* of(const QWidget* window);

    // The shortest time between two repaints: one frame of the window's screen.
    qint64 frameNanoseconds() const;

    // Holds the window's repaints while something the next one would wait for is drawn on another
    // thread (a map's zoom step drawn ahead): the GUI thread meanwhile goes on with its events
    // instead of waiting inside the repaint. Each hold() ends with one letGo(); a repaint held
    // longer than `boundMs` (from the first of holds that overlap) runs anyway, and waits there for
    // what it needs.
    void hold(int boundMs = kMaxHoldMs);
    void letGo();
    // Whether some hold() has not been let go yet (its bound may have passed).
    bool holding() const { return m_holds > 0; }
    static constexpr int kMaxHoldMs = 50;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FramePacer(QWidget* window);
    void release();
    // Milliseconds until the next repaint is due (0: it is).
    int msUntilDue() const;
    // Whether repaints are held now; the milliseconds until the hold has lasted its bound.
    bool held() const;
    int msUntilHoldEnds() const;

    QWidget* m_window;
    QElapsedTimer m_lastFrame;
    QTimer m_due;
    bool m_releasing = false;
    int m_holds = 0;
    QElapsedTimer m_heldSince;
    int m_holdBoundMs = kMaxHoldMs;
    bool m_waiting = false; // a repaint was held back
};
