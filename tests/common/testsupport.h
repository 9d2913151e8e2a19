// Helpers shared by the test programs: an isolated working directory per test case,
// a pseudo-terminal pair that QSerialPort opens by path, and a main() that sets both up.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace testsupport {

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
    QByteArray read(int minBytes, int timeoutMs = 3000);
    // Closes the master side: the far end of the link goes away.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1; // kept open so the pair survives until the program opens it
    QString m_slavePath;
};

// Pumps the event loop until pred() holds or timeoutMs passes; returns pred().
template <typename Pred> bool waitFor(Pred pred, int timeoutMs = 3000) {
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

// A local UDP port that nothing listens on right now.
quint16 freeUdpPort();

// Sets the numeric locale to "C" and runs the whole test program in its own working directory.
void prepareProcess();

} // namespace testsupport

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
