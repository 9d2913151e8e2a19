// The link group of a view's top bar: the serial row (Console button, port list, connect
// button) and the UDP server row (Console button, local port field, open button). The panel
// drives the one serial link and the one UDP link of the application's client; the bytes they
// receive stay the view's business. Every widget is optional: a view passes the ones its form
// has.
#pragma once

#include <QObject>
#include <QString>

#include "struct_def.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

class LinkPanel : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        QPushButton* serialConsole = nullptr; // opens the Console in serial mode
        QComboBox* portCombo = nullptr;       // port names
        QPushButton* serialConnect = nullptr; // opens or closes the chosen port
        QWidget* serialFrame = nullptr;       // the serial row, shown while the view uses serial
        QPushButton* udpConsole = nullptr;    // opens the Console in network mode
        QLineEdit* udpPort = nullptr;         // local UDP port, decimal
        QPushButton* udpOpen = nullptr;       // opens or closes the UDP server
        QWidget* networkFrame = nullptr;      // the UDP row, shown while the view uses UDP
        QLineEdit* linkKind = nullptr;        // names the link in use ("TTL通信" / "网络通信")
        // The view's form binds the buttons by name to slots of the view, which call the panel's
        // toggleSerial(), toggleUdp() and openConsole(): the panel then connects no click itself,
        // and the view's link-state slots pass the states on to the panel.
        bool clicksBoundByName = false;
    };

    // Connects the given buttons to the panel and sets the serial buttons' tool tips. No link
    // is wired yet. Unless the form binds the clicks by name (see Widgets), a button passed here
    // belongs to the panel: the view then gives it no click slot of its own (an
    // on_<button>_clicked slot would be connected by name as well and undo the toggle).
    explicit LinkPanel(const Widgets& widgets, QObject* parent = nullptr);

    // The view talks over serial: the port list and the connect state follow the serial link,
    // the serial row is shown and the UDP row hidden, the link kind reads "TTL通信", and the
    // ports are enumerated, which fills the port list at once.
    void attachSerial();
    // The view talks over UDP: the open state follows the UDP link, the UDP row is shown and
    // the serial row hidden, the link kind reads "网络通信".
    // A sender the UDP link's full client table turned away is named in the link-kind line,
    // where the user of the view looks, besides the Console's list, until the server closes
    // or opens again (which empties the table) or the view changes its link.
    void attachNetwork();

    const Widgets& widgets() const { return m_w; }

public slots:
    // Opens the port named in the port list while the serial link is down, closes it otherwise.
    void toggleSerial();
    // Opens the UDP server on the field's port while it is closed, closes it otherwise. A port
    // that is not 1 to 65535 opens nothing: a warning says so.
    void toggleUdp();
    // Shows the Console in serial (true) or network (false) mode, which makes that the transport.
    void openConsole(bool serial);

    // Connected: stop icon, port list locked on the port that is open, whichever window opened
    // it; otherwise start icon, port list usable.
    void serial_connectState(ConnectionState state);
    // Refills the port list from the serial link's last enumeration, naming the open port.
    void serial_portFresh();
    // Connected: stop icon, port field locked and showing the port the server listens on,
    // whichever window opened it; otherwise start icon, port field usable.
    void network_openState(ConnectionState state);
    void network_clientRefused(QString addr, int cap);
    // The server closed or opened: the refusals named in the link-kind line are over.
    void network_refusalsOver();

signals:
    // After the panel has shown a new link state; views that act on link-up or link-down
    // (first requests, polls) hook in here.
    void serialStateShown(ConnectionState state);
    void networkStateShown(ConnectionState state);

private:
    // Gives the link-kind line back its own text and tool tip after a refusal was shown.
    void clearRefusal();

    Widgets m_w;
    bool m_refusedShown = false;
    QString m_kindToolTip; // the line's tool tip before a refusal replaced it
};
