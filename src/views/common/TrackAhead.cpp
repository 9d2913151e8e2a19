/*
 * Runs one full redraw of a track picture at a time on Qt's global thread pool. Each job releases
 * m_done once, and whoever waits for it acquires it once. start either fills a picture of a new
 * size (a paging job, which is never made ready) or draws the slots into the kept picture. take
 * waits through finish and hands the picture over only when transform, size and hints all match.
 */
#include "TrackAhead.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include "FramePacer.h"

TrackAhead::~TrackAhead() {
    end();
}

void TrackAhead::end() {
    finish(true);
    // finish leaves a paging job running while it has not yet released, so its release is awaited
    // here before the object can go.
    if (m_running) // taking its picture's pages
        m_done.acquire();
    m_running = false;
}

void TrackAhead::start(const QSize& pixels, const QTransform& toPicture, int hints,
                       std::vector<TrackSlot>* segments, QWidget* window) {
    if (m_running)
        return;
    if (m_picture.size() != pixels) {
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_running = m_paging = true;
        m_ready = false;
        QThreadPool::globalInstance()->start([this] {
            m_picture.fill(Qt::transparent);
            m_done.release();
        });
        return;
    }
    (void)m_picture.bits(); // its own pixels, taken here
    m_paging = false;
    m_transform = toPicture;
    m_hints = hints;
    m_cancel = false;
    m_ready = false;
    m_running = true;
    // Let go when the picture is done (or dropped).
    QPointer<FramePacer> pacer = FramePacer::of(window);
    if (pacer)
        pacer->hold();
    QThreadPool::globalInstance()->start([this, segments, pacer] {
        trackpicture::drawAnew(m_picture, m_transform, m_hints, *segments, &m_cancel);
        m_done.release();
        if (!pacer.isNull())
            QMetaObject::invokeMethod(
                qApp,
                [pacer] {
                    if (pacer)
                        pacer->letGo();
                },
                Qt::QueuedConnection);
    });
}

void TrackAhead::finish(bool cancel) {
    // Taking pages reads no slot: waited for only where the picture itself is wanted.
    if (m_running && (!m_paging || m_done.tryAcquire())) {
        if (!m_paging) {
            if (cancel)
                m_cancel = true;
            m_done.acquire();
        }
        m_running = false;
        m_ready = !m_paging && !m_cancel;
    }
    if (cancel)
        m_ready = false;
}

bool TrackAhead::take(QImage& picture, const QTransform& toPicture, const QSize& pixels, int hints) {
    if (!(m_running || m_ready))
        return false;
    finish(false);
    const bool wanted = m_ready && m_transform == toPicture && m_picture.size() == pixels && m_hints == hints;
    m_ready = false;
    if (!wanted)
        return false;
    // The caller's previous image becomes the kept one, so the next start at the same size reuses
    // its pages.
    picture.swap(m_picture);
    return true;
}
