// Decoding a floor plan in a process of its own, the picture reader (uwb-picreader, beside the
// program), within budgets of memory and time that the decoder cannot pass.
//
// No header walk can bound all a decoder does: libpng inflates every compressed text chunk (100
// of them took 3.9 GB), libjpeg goes over all comment segments before the frame again for each
// (83 s for 256 Ki empty ones), a GIF's codes and a PNG's pixel stream may go on long after the
// last pixel. So the reader, started for each reading with the file the program opened and
// checked, decodes it under limits set before it runs: its processor time (RLIMIT_CPU), its
// address space (RLIMIT_AS, where the build allows it), and from here its resident size and the
// time on the clock from before it is made, past which it is killed. A reading that is cancelled
// is killed at once. One reader runs at a time in the whole program: a reading waits for its turn
// (cancellable meanwhile), so that the budgets bound the program plus one reader.
//
// The reader is confined: held by a process descriptor from its making (killed and waited for
// through it, never by an id that may have become another process's), in a process group of its
// own that is killed with it, without new privileges, with a minimal environment and only its
// picture and memfd descriptors (besides /dev/null as its standard ones), and under a system-call
// filter that it installs before it decodes (see src/picreader/Confinement.h). It holds nothing of
// the program's privileges, given up before it starts: where the program runs as root, it runs
// as an unprivileged user and group (nobody, nogroup) without other groups, else as the program's
// own user; it has no capability in any set. It is started from a copy of its program that no
// user may read (so the kernel keeps every other process out of it from its exec on) and in the
// root folder, so that a program in a folder only root may enter starts it all the same. A reader
// that ends but cannot be reaped (a tracer holds it) holds its turn no longer than its budget.
//
// The picture comes back through a memfd made here (see PictureHandoff.h): the reader writes the
// picture into it and the program maps the pixels as the picture, without a copy and without
// draining a pipe while it watches the reader.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>

#include "PictureHandoff.h"
#include "RegularFile.h"

class QFile;

namespace picturereader {

// How the reader ends: 0 with the picture in the memfd, else one of these.
enum ExitCode {
    ExitUnreadable = 10,
    ExitTooLarge = 11,
    ExitTooMuchMemory = 12,
    ExitTooLong = 13,
    ExitTooManyScans = 14,
    ExitNotStarted = 127, // the reader program could not be run
};
// The descriptors the reader gets: the picture file and the memfd.
constexpr int PictureFd = 3;
constexpr int ResultFd = 4;
// Before the reader starts, in the new process: where it says why it did not, and the reader
// program, started from this descriptor.
constexpr int StartedFd = 5;
constexpr int ProgramFd = 6;

// Whether this build has a sanitizer (the address sanitizer, or the thread sanitizer), whose
// shadow memory takes far more address space than any limit that bounds a decoding: there the
// resident size alone is watched, and the reader keeps the sanitizers' options and reports.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizers = true;
#else
constexpr bool kSanitizers = false;
#endif
#else
constexpr bool kSanitizers = false;
#endif

// The reader's exit code for a reading that ended with `status`.
int exitCodeFor(regularfile::PictureStatus status);

// For tests: the reader program that readings started from now on run; empty, the one beside
// the program again. The program itself never names another.
void useReaderForTests(const QString& program);
// The readings waiting for their turn: one reader runs at a time in the whole program.
int readingsWaiting();

// In the program: decodes the picture in `file` (opened, its headers walked) in a reader within
// regularfile::readBudgets(); the picture, or a null image with the reason in `status` and in a
// debug line.
QImage readInChild(QFile& file, const QString& path, regularfile::PictureStatus& status,
                   const std::atomic<bool>* cancel);

} // namespace picturereader
