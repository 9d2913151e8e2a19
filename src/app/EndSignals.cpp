#include "EndSignals.h"

#include <QApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is read on the GUI thread, [1] written by the handler.
int g_pair[2] = {-1, -1};

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Async-signal-safe: one non-blocking write, errno kept for the interrupted code. A full socket
// (signals faster than the loop reads them) drops the byte; one waiting byte is enough.
extern "C" void onEndSignal(int signo) {
    const int saved = errno;
    const char byte = char(signo);
    const ssize_t written = ::write(g_pair[1], &byte, 1);
    (void)written;
    errno = saved;
}

bool setFlags(int fd) {
    const int fdFlags = ::fcntl(fd, F_GETFD);
    const int flFlags = ::fcntl(fd, F_GETFL);
    return fdFlags >= 0 && flFlags >= 0 && ::fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC) == 0 &&
           ::fcntl(fd, F_SETFL, flFlags | O_NONBLOCK) == 0;
}

} // namespace

bool EndSignals::catchSignals() {
    if (g_pair[0] >= 0)
        return true;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return false;
    if (!setFlags(pair[0]) || !setFlags(pair[1])) {
        ::close(pair[0]);
        ::close(pair[1]);
        return false;
    }
    g_pair[0] = pair[0];
    g_pair[1] = pair[1];
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool all = true;
    for (int s : kSignals) {
        // A signal ignored when the program starts (nohup, a background job of a shell) stays
        // ignored: whoever started the program asked for that.
        struct sigaction before = {};
        if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        all = ::sigaction(s, &action, nullptr) == 0 && all;
    }
    return all;
}

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    if (g_pair[0] < 0)
        return;
    m_notifier = new QSocketNotifier(g_pair[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::caught);
}

void EndSignals::caught() {
    char bytes[16];
    ssize_t got = 0;
    while ((got = ::read(g_pair[0], bytes, sizeof bytes)) > 0) {
    }
    // Once is enough: the program is on its way out.
    m_notifier->setEnabled(false);
    qDebug() << "ending on a signal";
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}
