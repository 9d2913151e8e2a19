// The application's shared services for a test of a window or a view: the settings and log
// client with its links, and the tool windows the views reach through the accessors. The
// fixture installs what it builds behind Loc_CoreLayor's accessors and, on destruction, deletes
// it in the application's order and empties the registry.
#pragma once

#include <QList>

#include "testsupport.h"

class AnchPos;
class CMessageBox;
class QAbstractButton;
class QComboBox;
class Console;
class Guide;
class LocClient;
class Upgrade;

namespace testsupport {

class ServicesFixture {
public:
    enum Part {
        Client = 1,
        ConsoleWindow = 2,
        UpgradeWindow = 4,
        AnchPosWindow = 8,
        GuideWindow = 16,
        All = 31
    };
    explicit ServicesFixture(int parts = All);
    ~ServicesFixture();
    ServicesFixture(const ServicesFixture&) = delete;
    ServicesFixture& operator=(const ServicesFixture&) = delete;

    LocClient* client = nullptr;
    Console* console = nullptr;
    Upgrade* upgrade = nullptr;
    AnchPos* anchPos = nullptr;
    Guide* guide = nullptr;
};

// Picks the serial port `path` in a view's port list and clicks the view's connect button, as a
// user opening the link does; whether the client's serial link is connected then. The port must
// have been added to the client's list before the view was shown.
bool connectSerial(LocClient* client, QComboBox* ports, QAbstractButton* connect, const QString& path);

// What a view test sets up around each case: a fresh working directory, the services with the
// Chinese interface, and at the end no message box left open.
class ViewCase {
public:
    ViewCase();
    ~ViewCase();
    ViewCase(const ViewCase&) = delete;
    ViewCase& operator=(const ViewCase&) = delete;

    // Deletes the message boxes that are open (they delete themselves only when closed).
    static void closeMessageBoxes();
    // The message boxes open now, shown or not yet deleted.
    static QList<CMessageBox*> messageBoxes();
    // The texts of the message boxes shown now.
    static QStringList messageTexts();

    TempWorkDir dir;
    ServicesFixture services;
};

} // namespace testsupport
