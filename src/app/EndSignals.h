// The signals that end a session from outside the window (a kill, Ctrl+C in the terminal that
// started the program, the end of the desktop session: SIGTERM, SIGINT, SIGHUP) end the program
// the way closing its window does: the event loop returns and the application object, on its way
// out, saves the settings, flushes the logs and closes the links. Their default action would end
// the process on the spot and lose all of that.
//
// A signal handler may do next to nothing safely, so it only writes one byte into a socket pair;
// the GUI thread watches the other end and quits from its event loop.
#pragma once

#include <QObject>

class QSocketNotifier;

class EndSignals : public QObject {
    Q_OBJECT

public:
    // Catches the three signals from now on, before any window can be shown; a signal caught
    // before an EndSignals object watches waits for it. A signal that is ignored at this point
    // stays ignored. Returns false when the socket pair or a handler could not be set up (the
    // signals then keep their default action).
    static bool catchSignals();

    // On the GUI thread, once the application object exists: the first caught signal closes
    // every window and quits the event loop.
    explicit EndSignals(QObject* parent = nullptr);

private:
    void caught();

    QSocketNotifier* m_notifier = nullptr;
};
