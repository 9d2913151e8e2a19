// The picture reader: decodes the floor plan the program opened and checked, given as descriptor
// 3, and writes it into the memfd given as descriptor 4 (see PictureReader.h). It runs under the
// limits the program set before it started and confines itself before it decodes (see
// Confinement.h); it says by its exit code how the reading ended.
#include <QDebug>
#include <QFile>
#include <QStringList>

#include <atomic>
#include <exception>
#include <cstdlib>
#include <new>
#include <sys/prctl.h>
#include <unistd.h>

#include "Confinement.h"
#include "PictureReader.h"
#include "RegularFile.h"

using namespace picturereader;

// A sanitizer's runtime brings a malloc of its own, which the watch's would stand in for (the
// reader of a thread sanitizer's build crashed at its start): the watch is left out of such a
// build (the address sanitizer's, where the program watches the resident size, and the thread
// sanitizer's).
#if !defined(UWB_NO_ALLOCATION_WATCH)
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define UWB_NO_ALLOCATION_WATCH
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define UWB_NO_ALLOCATION_WATCH
#endif
#endif
#endif

#if !defined(UWB_NO_ALLOCATION_WATCH)
// Whether an allocation failed: under the address-space limit a decoder that asks for more gets
// nothing, and libpng, for one, then drops the chunk and reads on. Such a reading took more than
// its budget of memory whatever it made of it. Not in the address sanitizer's build, whose own
// allocator has no such limit (the program watches the resident size there).
namespace {
std::atomic<bool> g_allocationFailed{false};
void* failedUnless(void* p, size_t size) {
    if (!p && size)
        g_allocationFailed = true;
    return p;
}
} // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* malloc(size_t size) { return failedUnless(__libc_malloc(size), size); }
void* calloc(size_t count, size_t size) { return failedUnless(__libc_calloc(count, size), count * size); }
void* realloc(void* p, size_t size) { return failedUnless(__libc_realloc(p, size), size); }
void free(void* p) { __libc_free(p); }
}
#endif

namespace {
// The debug lines of the reading, said by the program.
QStringList g_lines;
void keep(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (g_lines.size() < 64)
        g_lines << text;
}

// Ends here, without the exit handlers: nothing of them is needed, and some (the leak check of
// the address sanitizer's build, which starts a process) make calls the filter forbids.
[[noreturn]] void ended(int code) {
    writeLines(ResultFd, g_lines);
    ::_exit(code);
}
} // namespace

int main(int argc, char** argv) {
    // Its first act. A process that traces it already (one of its user that attached while it was
    // dumpable) would keep it: the picture is then not read.
    if (!keepOthersOut()) {
        g_lines << QStringLiteral(
                       "the picture reader is traced, or cannot tell that it is not, picture not read: ") +
                       (argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("(picture)"));
        ended(ExitUnreadable);
    }
    // Named as its program in the process list: it runs from a copy of it, which the system
    // names otherwise (the copy's descriptor or "memfd:…").
    ::prctl(PR_SET_NAME, "uwb-picreader", 0, 0, 0);
    std::set_new_handler([] { ::_exit(ExitTooMuchMemory); });
#if !defined(UWB_NO_ALLOCATION_WATCH)
    // Qt throws std::bad_alloc itself where its containers get no memory.
    std::set_terminate([] {
        if (g_allocationFailed)
            ::_exit(ExitTooMuchMemory);
        std::abort();
    });
#endif
    qInstallMessageHandler(keep);
    // The path names the picture in debug lines only; the program hands it over in UTF-8, which
    // needs no locale (the reader has none).
    const QString path = argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("(picture)");
    QFile file;
    if (!file.open(PictureFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) || !file.seek(0))
        ended(ExitUnreadable);
    QString why;
    if (!confine(&why)) {
        qDebug().noquote() << "the picture reader cannot confine itself, picture not read:" << why;
        ended(ExitUnreadable);
    }
    regularfile::PictureStatus status = regularfile::PictureStatus::Unreadable;
    const QImage picture = regularfile::readPictureFrom(file, path, &status);
#if !defined(UWB_NO_ALLOCATION_WATCH)
    if (g_allocationFailed)
        ended(ExitTooMuchMemory);
#endif
    if (status != regularfile::PictureStatus::Ok)
        ended(exitCodeFor(status));
    ended(writePicture(ResultFd, picture) ? 0 : ExitUnreadable);
}
