// Picture reads that a test holds: while it lives, PictureLoader's reads of the files named by
// hold() wait on their threads until release(), as a decode that takes long and cannot be stopped
// would (they do not look at their cancel flag meanwhile); every other file is read as usual.
// Only the test releases a read held on a read thread, however slow the machine; a read that runs
// on the GUI thread, where nothing could release it, goes on after the generous limit instead,
// and says so. It records which files' reads began. A file's read can hand back a
// picture of the test's (handBack()) instead of what the file holds. At its end it releases
// everything and waits for every read thread to end.
#pragma once

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "PictureLoader.h"
#include "testsupport.h"

namespace testsupport {

// How long a test waits for a picture's reading to end: as long as the reading may take on the
// clock before it is stopped, twice (one reader runs at a time in the program, so a reading may
// wait for another's turn: another map's, say), and the generous limit beside (a reader of the
// sanitizer build starting on a busy machine).
inline int pictureReadWaitMs() {
    return 2 * regularfile::readBudgets().wallSeconds * 1000 + kEventWaitMs;
}

class HeldPictures {
public:
    HeldPictures() : m_state(std::make_shared<State>()), m_previous(PictureLoader::s_decode) {
        std::shared_ptr<State> state = m_state;
        PictureLoader::s_decode = [state](const QString& path, regularfile::PictureStatus* status,
                                          const std::atomic<bool>* cancel) {
            const QString file = QFileInfo(path).absoluteFilePath();
            {
                std::unique_lock<std::mutex> lock(state->mutex);
                state->started << file;
                const bool onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
                if (onGuiThread)
                    state->onGuiThread << file;
                state->changed.notify_all();
                const auto released = [&] { return !state->held.contains(file); };
                // A hold that ran out by the clock let a read go on while a slow view was still
                // opening, before the test meant it to.
                if (onGuiThread)
                    state->changed.wait_for(lock, std::chrono::milliseconds(kEventWaitMs), released);
                else
                    state->changed.wait(lock, released);
                if (cancel && cancel->load())
                    state->cancelled << file;
                if (state->handed.contains(file)) {
                    *status = regularfile::PictureStatus::Ok;
                    return state->handed.take(file); // not kept here: whoever reads it holds it alone
                }
            }
            return regularfile::readPicture(path, status, cancel);
        };
    }
    ~HeldPictures() {
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->held.clear();
            m_state->changed.notify_all();
        }
        PictureLoader::waitForReads(pictureReadWaitMs());
        PictureLoader::s_decode = m_previous;
    }
    HeldPictures(const HeldPictures&) = delete;
    HeldPictures& operator=(const HeldPictures&) = delete;

    void hold(const QString& path) {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->held << QFileInfo(path).absoluteFilePath();
    }
    // The next read of `path` hands back `picture` instead of what the file holds.
    void handBack(const QString& path, QImage picture) {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->handed.insert(QFileInfo(path).absoluteFilePath(), std::move(picture));
    }
    void release(const QString& path) {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->held.removeAll(QFileInfo(path).absoluteFilePath());
        m_state->changed.notify_all();
    }
    // The files whose reading began, in that order, by their full paths.
    QStringList started() const {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->started;
    }
    bool began(const QString& path) const { return started().contains(QFileInfo(path).absoluteFilePath()); }
    // The files read on the GUI thread.
    QStringList onGuiThread() const {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->onGuiThread;
    }
    // Whether a read of the file found itself cancelled when it was released.
    bool cancelled(const QString& path) const {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->cancelled.contains(QFileInfo(path).absoluteFilePath());
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        QStringList held;
        QStringList started;
        QStringList onGuiThread;
        QStringList cancelled;
        QHash<QString, QImage> handed;
    };
    std::shared_ptr<State> m_state;
    PictureLoader::Decode m_previous;
};

// Pixels that tell where they are freed: a picture over a buffer of the test's, a copy of `like`
// (its format, pixels and colour table), whose last holder, letting go of it, notes its thread.
// Its picture is made once and not kept here.
class TracedPixels {
public:
    explicit TracedPixels(const QImage& like) : m_state(std::make_shared<State>()) {
        m_state->buffer.assign(like.constBits(), like.constBits() + like.sizeInBytes());
        m_picture = QImage(m_state->buffer.data(), like.width(), like.height(), like.bytesPerLine(),
                           like.format(), &TracedPixels::freed, new std::shared_ptr<State>(m_state));
        if (like.colorCount() > 0)
            m_picture.setColorTable(like.colorTable());
    }
    TracedPixels(const TracedPixels&) = delete;
    TracedPixels& operator=(const TracedPixels&) = delete;

    QImage take() { return std::move(m_picture); }
    const uchar* bits() const { return m_state->buffer.data(); }
    bool isFreed() const { return m_state->freed; }
    // Whether they were freed, and on another thread than the GUI thread.
    bool freedOffGuiThread() const {
        return m_state->freed && m_state->freedOn != QCoreApplication::instance()->thread();
    }

private:
    struct State {
        std::vector<uchar> buffer;
        std::atomic<bool> freed{false};
        std::atomic<QThread*> freedOn{nullptr};
    };
    static void freed(void* info) {
        auto* state = static_cast<std::shared_ptr<State>*>(info);
        (*state)->freedOn = QThread::currentThread();
        (*state)->freed = true;
        delete state;
    }
    // Held by the picture as well: the buffer stays while either needs it.
    std::shared_ptr<State> m_state;
    QImage m_picture;
};

} // namespace testsupport
