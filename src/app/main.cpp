#include <QDebug>
#include <QElapsedTimer>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "EndSignals.h"
#include "Loc_CoreLayor.h"
#include "PictureLoader.h"

namespace {

// How long the end may take, from the end of the event loop, before picture reads still running
// are no longer waited for.
constexpr qint64 kEndMs = 2000;

} // namespace

int main(int argc, char* argv[]) {
    // SIGCHLD at its default, whatever it was when the program started: ignored (inherited from
    // what started it), the system would reap the picture readers itself, and a reading could
    // never learn how its reader ended. Nothing else here waits for a child but by its own
    // descriptor or id.
    struct sigaction childDefault = {};
    childDefault.sa_handler = SIG_DFL;
    sigemptyset(&childDefault.sa_mask);
    ::sigaction(SIGCHLD, &childDefault, nullptr);
    // Device replies are parsed and logs written with C-style formats: keep the numeric locale "C"
    // (the application object sets it again after QApplication has read the environment).
    std::setlocale(LC_NUMERIC, "C");
    // Before the first window shows: from then on a kill or Ctrl+C ends the run like closing it.
    EndSignals::catchSignals();
    int code = 0;
    QElapsedTimer ending;
    {
        Loc_CoreLayor app(argc, argv);
        EndSignals endSignals;
        code = app.exec();
        ending.start();
    } // settings saved, logs flushed, links closed
    // Every loader went with its window and killed its picture reader: their threads end as soon
    // as they have reaped them. Only a read thread still in the walks over its file's headers
    // (which stop at their next block) could still run: one that does after a short wait is left
    // to end with the process, which ends here without the exit handlers that it would race with.
    if (!PictureLoader::waitForReads(int(qBound<qint64>(0, kEndMs - ending.elapsed(), kEndMs)))) {
        qDebug() << "a picture is still being read: the program ends without waiting for it";
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
