// Helpers shared by the test programs: an isolated working directory per test case,
// a pseudo-terminal pair that QSerialPort opens by path, waiting for events on a machine that
// may be busy, and a main() that sets it up.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <initializer_list>
#include <optional>

namespace testsupport {

// How long a test waits for something that is to happen: long enough for a loaded machine
// running the sanitizer build, since only a fault makes the wait run out. A check that
// something does NOT happen waits briefly instead, after a positive event where it can. A minute:
// the sanitizer build with every core also running a CPU hog took more than 20 s to cut 60
// rounds of position frames.
constexpr int kEventWaitMs = 60000;
// For what is made of many such events (a whole firmware update, thousands of frames).
constexpr int kLongEventWaitMs = 3 * kEventWaitMs;

// Makes a fresh temporary directory the process's working directory for the
// lifetime of the object (the program reads and writes ./config, ./Logs and
// ./transport relative to it) and restores the previous one afterwards.
class TempWorkDir {
public:
    TempWorkDir();
    ~TempWorkDir();
    QString path() const { return m_dir.path(); }
    // Copies the compiled translations into ./transport so start-up finds them.
    void installTranslations() const;
    // Lets any user make files here: the picture reader of a program run as root runs as an
    // unprivileged user, and the test reader writes what it tells beside its picture.
    void openToReaders() const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// A pseudo-terminal pair in raw mode. The slave side is opened by path with
// QSerialPort (the program's side); the test plays the device on the master side.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }
    // Writes all bytes to the master side (the device sending to the program).
    bool write(const QByteArray& bytes);
    // Reads what the program sent, waiting up to timeoutMs for at least minBytes;
    // keeps processing Qt events meanwhile so the program's side runs.
    QByteArray read(int minBytes, int timeoutMs = kEventWaitMs);
    // Closes the master side: the far end of the link goes away.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1; // kept open so the pair survives until the program opens it
    QString m_slavePath;
};

// Pumps the event loop until pred() holds or timeoutMs passes; returns pred().
template <typename Pred> bool waitFor(Pred pred, int timeoutMs = kEventWaitMs) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(1);
    }
    return true;
}

// Waits, with the generous limit, until the window is shown on the screen.
inline bool waitExposed(QWidget* window) { return QTest::qWaitForWindowExposed(window, kEventWaitMs); }

// The debug lines written while it lives (on the GUI thread).
class DebugLines {
public:
    DebugLines() {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&DebugLines::handler);
    }
    ~DebugLines() {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList& lines() const { return m_lines; }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& msg) {
        if (s_lines)
            s_lines->append(msg);
    }
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

// The program bounds the debug lines it writes once per frame, datagram or report to a few of a
// kind a second (LineLimiter). A test sends far faster than any device, so in a test program
// every reading of the limiters' clock comes a second after the one before, and every line is
// written, as a test that looks for a line expects. While one of these lives, the clock stands
// still instead, and moves only when stepped: the tests of the bound. Each one starts an hour
// after the last stood, so that no second of an earlier one is still running.
class SteppedLineClock {
public:
    SteppedLineClock();
    ~SteppedLineClock();
    static qint64 now();
    static void step(qint64 ms);
};

// The list without immediate repeats (A A B A -> A B A). The command queue sends a command
// again when its reply is not in after one tick, which a busy machine can make happen with an
// answering device too; compared this way, what the device got still shows a wrong, missing
// or reordered command, but not a legitimate resend.
template <typename T> QList<T> withoutRepeats(const QList<T>& list) {
    QList<T> out;
    for (const T& item : list)
        if (out.isEmpty() || !(out.last() == item))
            out << item;
    return out;
}

// A table of test rows split among several test functions, each adding the rows of one part.
// Qt Test gives a test function five minutes for all its rows together, so a table whose rows
// open views or run a device's batches is split so that each function stays well within that on
// a busy machine. The `_data` function of each part builds the whole table through newRow() below,
// naming the part before the rows of each part; only the rows of the part it was made for are
// added, the others are dropped; with no part given, every row is added.
template <typename Part> class TablePart {
public:
    explicit TablePart(std::optional<Part> wanted = std::nullopt) : m_wanted(wanted) {}
    // The rows added from now on belong to this part.
    void part(Part current) { m_current = current; }

    // QTest::newRow() for a row of the wanted part; for a row of another part the data given to
    // it go nowhere.
    class Row {
    public:
        explicit Row(QTestData* data) : m_data(data) {}
        template <typename T> Row& operator<<(const T& value) {
            if (m_data)
                *m_data << value;
            return *this;
        }

    private:
        QTestData* m_data;
    };
    Row newRow(const char* name) const {
        return Row(!m_wanted || m_current == *m_wanted ? &QTest::newRow(name) : nullptr);
    }

private:
    std::optional<Part> m_wanted;
    Part m_current{};
};

// The interface languages as test rows: a QString column "translation" holding the built
// translation file to install, empty for the Chinese source texts.
void addLanguageRows();

// Installs the translation file (none for an empty path) until destroyed or removed; forms
// built meanwhile take its texts.
class InstalledTranslation {
public:
    explicit InstalledTranslation(const QString& file);
    ~InstalledTranslation() { remove(); }
    bool isValid() const { return m_valid; }
    void remove() { QCoreApplication::removeTranslator(&m_translator); }

private:
    QTranslator m_translator;
    bool m_valid = true;
};

// What can stand at a path the program reads or writes instead of a regular file, set up as a
// user or anyone with write access to the folder can.
enum class SpecialFile {
    Fifo,         // a FIFO: opening it for reading waits for a writer
    LinkToDevice, // a link to a character device that reads as endless zeros
    LinkToFifo,   // a link to a FIFO beside it
    Folder,       // a folder
};

// Sets one up at `path`, making its folder. What a link leads to stands beside it as
// "<path>.node"; the device is a node of the test's own, made with mknod (the system's devices
// are never at stake), which only root may make. False, with the reason in *why, when it cannot.
bool makeSpecialFile(SpecialFile kind, const QString& path, QString* why);
// Whether what makeSpecialFile set up at `path` stands there still, of the same kind.
bool specialFileIntact(SpecialFile kind, const QString& path);
// Writes a blank picture of this size as a PNG file of one bit a pixel, which stays small on
// the disk whatever its size (30000 x 30000 pixels: about 100 kB); false when it cannot.
bool writeBlankPicture(const QString& path, int width, int height);

// Whether the process is gone or on its way: reaped (its files gone, or empty once it went while
// they were read), ended, ending, or with a kill pending that it cannot escape. A process killed
// by what returned just now may not have run since.
bool killedOrGone(int pid);
// The whole content of a file; empty when it cannot be read.
QByteArray fileContent(const QString& path);

// Test rows of these kinds in a column "kind", each named as its kind ("FIFO", "link to a
// device", ...).
void addSpecialFileRows(std::initializer_list<SpecialFile> kinds);

// Makes the whole test program act as an ordinary user while it lives, where it runs as root,
// who may write a read-only file or into any folder: the real and effective user and group are
// those of `nobody` (65534, needed in no user list), the supplementary groups `groups` (none by
// default), and the working directory is handed to that user first. Root comes back at the end:
// the saved user stays root's. Where the program does not run as root it already is an ordinary
// user, and nothing changes; nor when `act` is false. Not valid (the reason in why()) when the
// switch cannot be made.
class OrdinaryUser {
public:
    explicit OrdinaryUser(bool act = true, const QList<unsigned>& groups = {});
    ~OrdinaryUser();
    bool isValid() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }

private:
    bool m_switched = false;
    QList<unsigned> m_groups;
    QString m_why;
};

// A local UDP port that nothing listens on right now.
quint16 freeUdpPort();

// Opens a UDP server on a port that nothing else holds. `open` does what the user does (types
// the port into the field, presses the open button) and tells whether the link is open then. A
// port free a moment ago may be taken by another program before the server binds it, so an open
// refused because the address is in use is tried again on another port. The port the server
// opened on, or 0.
quint16 openOnFreeUdpPort(const std::function<bool(quint16)>& open);

// While one lives, the ports freeUdpPort() picks are taken at once by sockets of its own (the
// first `count` picks), as another program on the machine may take them before the test binds
// them.
class UdpPortThief {
public:
    explicit UdpPortThief(int count = 1);
    ~UdpPortThief();
    // The ports taken so far.
    QList<quint16> taken() const { return m_taken; }
    // Called by freeUdpPort() with each port it picks.
    static void picked(quint16 port);

private:
    int m_left;
    QList<quint16> m_taken;
    QList<QObject*> m_sockets;
};

// Sets the numeric locale to "C" and lets every debug line through (see SteppedLineClock).
void prepareProcess();

} // namespace testsupport

Q_DECLARE_METATYPE(testsupport::SpecialFile)

// Sets up a SpecialFile at a path, or skips the test row with the reason it cannot be made.
#define UWB_MAKE_SPECIAL_FILE(kind, path)                                                                     \
    do {                                                                                                     \
        QString why_;                                                                                        \
        if (!testsupport::makeSpecialFile(kind, path, &why_))                                                \
            QSKIP(qPrintable(why_));                                                                         \
    } while (false)

// Acts as an ordinary user (testsupport::OrdinaryUser named `user`) for the rest of the scope
// when `when` holds, or skips the test with the reason the switch cannot be made.
#define UWB_AS_ORDINARY_USER(user, when)                                                                     \
    testsupport::OrdinaryUser user(when);                                                                    \
    if (!user.isValid())                                                                                     \
    QSKIP(qPrintable(user.why()))

// QTRY_VERIFY and QTRY_COMPARE with the generous limit instead of Qt's 5 s.
#define UWB_TRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, testsupport::kEventWaitMs)
#define UWB_TRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, testsupport::kEventWaitMs)

// Like QTEST_MAIN, with a QApplication, the C locale and a private working directory.
#define UWB_TEST_MAIN(TestObject)                                                                            \
    int main(int argc, char* argv[]) {                                                                       \
        testsupport::prepareProcess();                                                                       \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        testsupport::TempWorkDir workDir;                                                                    \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
