#include "PictureLoader.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <vector>

namespace {

// The read threads not yet known to have ended, on the thread that starts them.
std::vector<QThread*>& readThreads() {
    static std::vector<QThread*> threads;
    return threads;
}

int g_waiting = 0;

// Whether a premultiplied ARGB32 picture has a pixel that is not opaque.
bool hasTransparentPixel(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return true;
    }
    return false;
}

// Reads a byte of every page of the picture's pixels. A picture handed back as the picture reader
// made it lies in shared memory, mapped a page at a time as it is first read: unread, the map's
// first paints (and each zoom step, which reaches other rows) mapped it on the GUI thread, 30 to
// 70 ms a paint for a picture of 8192 x 8192.
void mapPages(const QImage& picture) {
    const uchar* bits = picture.constBits();
    uchar seen = 0;
    for (qsizetype at = 0; at < picture.sizeInBytes(); at += 4096)
        seen |= bits[at];
    volatile uchar kept = seen;
    (void)kept;
}

// The picture in the format the screen draws as it is, converted on the read's thread as
// QPixmap::fromImage would have converted it on the GUI thread: RGB32, or premultiplied ARGB32
// where a pixel is not opaque (a picture with an alpha channel and none is drawn as RGB32). One in
// such a format already is kept as it is.
QImage drawnAsIs(QImage picture) {
    if (picture.isNull())
        return picture;
    if (!picture.hasAlphaChannel()) {
        picture = std::move(picture).convertToFormat(QImage::Format_RGB32);
    } else {
        picture = std::move(picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (!hasTransparentPixel(picture))
            picture.reinterpretAsFormat(QImage::Format_RGB32); // every alpha is 255 already
    }
    mapPages(picture);
    return picture;
}

} // namespace

PictureLoader::Decode PictureLoader::s_decode = [](const QString& path, regularfile::PictureStatus* status,
                                                   const std::atomic<bool>* cancel) {
    return regularfile::readPicture(path, status, cancel);
};

struct PictureLoader::Job {
    QString path;
    std::atomic<bool> cancel{false};
    QMutex mutex;
    PictureLoader* loader = nullptr; // who takes the result; null once nobody does
};

PictureLoader::PictureLoader(QObject* parent) : QObject(parent) {}

PictureLoader::~PictureLoader() {
    cancel();
}

void PictureLoader::load(const QString& path, Done done) {
    cancel();
    auto job = std::make_shared<Job>();
    job->path = path;
    job->loader = this;
    m_job = job;
    m_done = std::move(done);
    ++g_waiting;
    const Decode decode = s_decode;
    QThread* thread = QThread::create([job, decode] {
        regularfile::PictureStatus status = regularfile::PictureStatus::Unreadable;
        QImage picture = decode(job->path, &status, &job->cancel);
        if (!job->cancel)
            picture = drawnAsIs(std::move(picture));
        // Posted under the lock that the loader takes to cancel: a loader that goes meanwhile
        // takes the posted call with it.
        QMutexLocker lock(&job->mutex);
        if (PictureLoader* loader = job->loader)
            QMetaObject::invokeMethod(
                loader,
                [loader, job, picture = std::move(picture), status]() mutable {
                    loader->finish(job, std::move(picture), status);
                },
                Qt::QueuedConnection);
    });
    thread->setObjectName(QStringLiteral("picture read"));
    readThreads().push_back(thread);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QObject::destroyed, [thread] {
        std::vector<QThread*>& threads = readThreads();
        threads.erase(std::remove(threads.begin(), threads.end(), thread), threads.end());
    });
    thread->start();
}

void PictureLoader::cancel() {
    if (!m_job)
        return;
    {
        QMutexLocker lock(&m_job->mutex);
        m_job->loader = nullptr;
    }
    m_job->cancel = true;
    // Its reader is killed here and now, not when its thread next looks: a read started next
    // never runs beside it, and its memory is freed at once.
    regularfile::stopReading(&m_job->cancel);
    m_job.reset();
    m_done = nullptr;
    --g_waiting;
}

void PictureLoader::finish(const std::shared_ptr<Job>& job, QImage picture,
                           regularfile::PictureStatus status) {
    if (job == m_job) {
        m_job.reset();
        --g_waiting;
        // Taken first: `done` may start the next read, or end the loader.
        const Done done = std::move(m_done);
        m_done = nullptr;
        if (done)
            done(picture, status);
    }
    // Held by whoever took it by now; a result that came too late is freed here.
    letGo(std::move(picture));
}

int PictureLoader::waiting() {
    return g_waiting;
}

bool PictureLoader::waitForReads(int ms) {
    const QDeadlineTimer deadline(ms);
    const std::vector<QThread*> threads = readThreads();
    for (QThread* thread : threads)
        if (!thread->wait(deadline))
            return false;
    for (QThread* thread : threads)
        delete thread;
    return true;
}

QPixmap PictureLoader::pixmapOf(const QImage& picture) {
    // Its pixels were gone over for transparent ones on the read's thread.
    return QPixmap::fromImage(picture, Qt::NoOpaqueDetection);
}

void PictureLoader::letGo(QImage picture) {
    if (picture.isNull())
        return;
    QThreadPool::globalInstance()->start([picture = std::move(picture)]() mutable { picture = QImage(); });
}
