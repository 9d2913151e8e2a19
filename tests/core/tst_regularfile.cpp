// Opening a file by its name for reading: nothing but the regular file looked at is ever opened,
// even when the name is switched for a FIFO or a device at the last moment (a watch on what is
// switched in sees every opening of it).
#include <QtTest>

#include <QFile>

#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "RegularFile.h"
#include "testsupport.h"

namespace {

// Done once right before a file is opened for reading (not only found, as O_PATH does): what
// another process may do meanwhile.
std::function<void()> g_beforeOpening;

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    static const auto real = reinterpret_cast<int (*)(const char*, int, ...)>(::dlsym(RTLD_NEXT, "open"));
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
    va_end(args);
    if (g_beforeOpening && !(flags & O_PATH) && (flags & O_ACCMODE) == O_RDONLY) {
        const std::function<void()> act = std::move(g_beforeOpening);
        g_beforeOpening = nullptr;
        act();
    }
    return real(path, flags, mode);
}

class TestRegularFile : public QObject {
    Q_OBJECT

private slots:
    void init() { m_dir.reset(new testsupport::TempWorkDir); }
    void cleanup() { m_dir.reset(); }

    void switchedBeforeItIsOpened_data() {
        QTest::addColumn<bool>("device");
        QTest::newRow("a FIFO") << false;
        // A device was opened 3 times in 300,000 tries before it was refused; a serial port
        // resets the board as it is opened.
        QTest::newRow("a character device") << true;
    }
    // The name is switched from the regular file, once looked at, to a FIFO or a device just
    // before the file is opened: the file looked at is read, and what stands at the name now is
    // never opened.
    void switchedBeforeItIsOpened() {
        QFETCH(bool, device);
        QFile plan(QStringLiteral("plan.png"));
        QVERIFY(plan.open(QIODevice::WriteOnly));
        QCOMPARE(plan.write("the file looked at"), qint64(18));
        plan.close();
        if (device) {
            if (::geteuid() != 0)
                QSKIP("only root may make a device");
            QCOMPARE(::mknod("other", S_IFCHR | 0666, makedev(1, 3)), 0); // as /dev/null
        } else {
            QCOMPARE(::mkfifo("other", 0666), 0);
        }
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, "other", IN_OPEN) >= 0);
        g_beforeOpening = [] { ::rename("other", "plan.png"); };

        QFile file;
        const regularfile::OpenResult opened = regularfile::openForReading(file, QStringLiteral("plan.png"));
        const bool switched = !g_beforeOpening;
        g_beforeOpening = nullptr;
        char events[4096];
        const ssize_t n = ::read(watch, events, sizeof events);
        const int error = errno;
        ::close(watch);
        QVERIFY(switched);
        QCOMPARE(n, ssize_t(-1));
        QCOMPARE(error, EAGAIN);
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        QCOMPARE(file.readAll(), QByteArray("the file looked at"));
        struct stat st {};
        QCOMPARE(::lstat("plan.png", &st), 0);
        QVERIFY(device ? S_ISCHR(st.st_mode) : S_ISFIFO(st.st_mode));
    }

private:
    QScopedPointer<testsupport::TempWorkDir> m_dir;
};

UWB_TEST_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
