// Reads a picture file away from the GUI thread.
//
// A picture within every bound of RegularFile.h can still take long to decode: a large
// progressive JPEG seconds, a hostile one up to the reading's budget. Read on the GUI thread, it
// kept the window from showing, from answering and the program from ending. Here each read runs
// on a thread of its own, which watches the picture reader that decodes it, and hands its picture
// (a QImage: a QPixmap is made only on the GUI thread) back through the loader's event loop, in the
// format the screen draws as it is: what showing it leaves to the GUI thread takes no time with
// the picture's size (converting an 8192 x 8192 palette picture there kept the window from
// answering for a second).
//
// A loader delivers only its newest read: a new read, cancel() and the loader's end cancel the one
// it runs, whose result is then never delivered; its reader is killed at once and its thread
// ends as soon as it has reaped it, so at most one read of a loader runs. Nothing waits for a
// read thread but waitForReads(), which the program calls at its end with a short limit.
#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "RegularFile.h"

class PictureLoader : public QObject {
    Q_OBJECT

public:
    // What a read hands back: the picture, null with the reason when the file holds none. The
    // picture is RGB32, or premultiplied ARGB32 where some pixel is not opaque, its pixels those
    // that QPixmap::fromImage would have shown of the picture decoded.
    using Done = std::function<void(const QImage& picture, regularfile::PictureStatus status)>;
    // What a read runs on its thread: regularfile::readPicture, or what a test puts here (taken
    // when a read starts).
    using Decode = std::function<QImage(const QString& path, regularfile::PictureStatus* status,
                                        const std::atomic<bool>* cancel)>;
    static Decode s_decode;

    explicit PictureLoader(QObject* parent = nullptr);
    // Cancels the read it runs, without waiting for its thread.
    ~PictureLoader() override;

    // Starts reading the picture at `path`, cancelling the read that runs. `done` is called on
    // the loader's thread from its event loop when the read ends, unless the read was cancelled
    // meanwhile.
    void load(const QString& path, Done done);
    // Cancels the read that runs, if any.
    void cancel();
    // Whether a read runs whose result is still to be delivered.
    bool busy() const { return m_job != nullptr; }

    // Reads of every loader whose result is still to be delivered.
    static int waiting();
    // Waits at most `ms` milliseconds for the threads of every read started so far, cancelled
    // ones too, to end; whether they all did. Only on the thread that starts the reads.
    static bool waitForReads(int ms);

    // The pixmap of a picture a read handed back, sharing its pixels: neither converted nor gone
    // over. Only on the GUI thread.
    static QPixmap pixmapOf(const QImage& picture);
    // Lets go of a picture on another thread: the last reference to a large one, let go on the GUI
    // thread, kept the window from answering while its memory went back to the system (0.07 to
    // 0.2 s for 256 MiB on a busy machine).
    static void letGo(QImage picture);

private:
    struct Job;
    void finish(const std::shared_ptr<Job>& job, QImage picture, regularfile::PictureStatus status);

    std::shared_ptr<Job> m_job;
    Done m_done;
};
