// A track picture drawn ahead of the repaint that shows it, on other threads.
//
// A zoom step of long tracks draws the whole picture anew, which on a large screen takes longer
// than a frame. The map's wheel says when it zoomed, before the repaint that shows it, which
// waits for the screen's next frame: the picture for the new zoom is started then, and the
// repaint takes it when it is the one it needs (the view's transform, size and hints unchanged
// meanwhile), then draws in what changed since. While it is drawn, the segments' slots are its
// own (it writes their places): whatever would change them or their list waits for the picture
// first (finish), which a debug build holds to (drawing). The map's window holds its repaint
// meanwhile, so that the GUI thread goes on with its events rather than wait inside the repaint.
#pragma once

#include <QImage>
#include <QSemaphore>
#include <QSize>
#include <QTransform>

#include <atomic>
#include <vector>

#include "TrackPicture.h"

class QWidget;

class TrackAhead {
public:
    TrackAhead() = default;
    TrackAhead(const TrackAhead&) = delete;
    TrackAhead& operator=(const TrackAhead&) = delete;
    ~TrackAhead();

    // Whether nothing can be started now: a new picture's pages are still being taken.
    bool busy() const { return m_running; }
    // Whether a picture is being drawn from the slots it was given, which may not change until it
    // is waited for (finish).
    bool drawing() const { return m_running && !m_paging; }
    // Starts drawing `segments` anew into a picture of `pixels` for `toPicture` and `hints`, holding
    // the repaints of `window` until it is done. The first time at a size it only takes the new
    // picture's pages instead (their first writing costs more than the drawing on a large
    // screen), and the repaint draws that zoom step itself as it would without this.
    void start(const QSize& pixels, const QTransform& toPicture, int hints, std::vector<TrackSlot>* segments,
               QWidget* window);
    // Waits for the picture under way, if any; with `cancel`, it is stopped and dropped.
    void finish(bool cancel);
    // Swaps the picture drawn ahead into `picture` when it is the one wanted (the old one is kept
    // for the next zoom step); false otherwise.
    bool take(QImage& picture, const QTransform& toPicture, const QSize& pixels, int hints);
    // Stops the drawing and waits for whatever runs on another thread.
    void end();

private:
    QImage m_picture;
    QTransform m_transform; // the scene to its pixels
    int m_hints = 0;
    std::atomic<bool> m_cancel{false};
    QSemaphore m_done;      // released when the work on another thread ends
    bool m_running = false; // started and not waited for
    bool m_paging = false;  // the work is only taking the new picture's pages
    bool m_ready = false;   // drawn in full and not taken
};
