// Opening a file by its name for reading: nothing but the regular file looked at is ever opened,
// even when the name is switched for a FIFO or a device at the last moment (a watch on what is
// switched in sees every opening of it); a regular file whose reads would wait is read without
// waiting, as unreadable; and root follows another user's link only to what that user could read.
#include <QtTest>

#include <QDir>
#include <QDomDocument>
#include <QFile>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BoundedXml.h"
#include "RegularFile.h"
#include "testsupport.h"

namespace {

// Done once right before a file is opened for reading (not only found, as O_PATH does): what
// another process may do meanwhile.
std::function<void()> g_beforeOpening;

// The user who runs the program with sudo (what testsupport::OrdinaryUser acts as); a group, and
// a user of the same number that no user list knows.
constexpr uid_t kUser = 65534;
constexpr uid_t kTeam = 4343;

// What a reading in a child process found; kept apart from its exit codes of its own.
enum Found : int { Expected = 0, Other = 1, CannotSetUp = 77 };

// Runs `read` in a child process of its own mount namespace, where a trace file system is mounted
// with an instance of its own, given the path of that instance's trace pipe: a regular file
// whose reads wait until something is traced, which nothing is. Its exit code (Found), or -1
// where it did not end within the generous wait (the reading waited); `why` says why it could
// not be set up.
int readTracePipe(const std::function<bool(const QByteArray&)>& read, QString* why) {
    const QByteArray mount = QFile::encodeName(QDir::current().absoluteFilePath(QStringLiteral("trace")));
    const QByteArray instance = mount + "/instances/uwb-test-" + QByteArray::number(::getpid());
    QDir().mkpath(QFile::decodeName(mount));
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return *why = QStringLiteral("pipe"), CannotSetUp;
    // Mounted in a namespace of its own: the mount goes with the process.
    const auto mounted = [&mount](int fd) {
        const char* failed =
            ::unshare(CLONE_NEWNS) != 0                                         ? "unshare"
            : ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ? "private mounts"
            : ::mount("nodev", mount.constData(), "tracefs", 0, nullptr) != 0   ? "mount tracefs"
                                                                                : nullptr;
        if (failed) {
            const ssize_t told =
                ::write(fd, failed, std::strlen(failed)); // -1 for a cleaner that tells nothing
            static_cast<void>(told);
        }
        return !failed;
    };
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (!mounted(report[1]))
            ::_exit(CannotSetUp);
        if (::mkdir(instance.constData(), 0700) != 0) {
            const char why[] = "an instance of its own";
            const ssize_t told = ::write(report[1], why, sizeof why - 1);
            static_cast<void>(told);
            ::_exit(CannotSetUp);
        }
        const bool expected = read(instance + "/trace_pipe");
        ::rmdir(instance.constData());
        ::_exit(expected ? Expected : Other);
    }
    ::close(report[1]);
    int status = 0;
    const bool ended =
        testsupport::waitFor([child, &status] { return ::waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        // Its instance goes, as the reading that held it has.
        const pid_t cleaner = ::fork();
        if (cleaner == 0)
            ::_exit(mounted(-1) && ::rmdir(instance.constData()) == 0 ? 0 : 1);
        ::waitpid(cleaner, nullptr, 0);
    }
    char text[256] = {};
    const ssize_t n = ::read(report[0], text, sizeof text - 1);
    ::close(report[0]);
    if (n > 0)
        *why = QStringLiteral("a trace file system cannot be mounted here (%1: needs root)")
                   .arg(QString::fromLatin1(text));
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), qint64(content.size()));
}

bool changeOwner(const QString& path, uid_t owner, gid_t group) {
    return ::lchown(QFile::encodeName(path).constData(), owner, group) == 0;
}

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

    void readsThatWouldWait_data() {
        QTest::addColumn<bool>("settings"); // read as a settings file; else as a firmware image is
        QTest::addColumn<bool>("throughLink");
        // The program never showed its window, and ignored the end signal until killed.
        QTest::newRow("a settings file, a link to it") << true << true;
        // Choosing it froze the window.
        QTest::newRow("a firmware image") << false << false;
        QTest::newRow("a firmware image, a link to it") << false << true;
    }
    // A regular file whose reads wait for what comes (a kernel's trace pipe, its log) is read
    // without waiting, and what gives nothing is unreadable: the reading dropped O_NONBLOCK and
    // asked for the file's size and one byte more, and waited for ever.
    void readsThatWouldWait() {
        QFETCH(bool, settings);
        QFETCH(bool, throughLink);
        if (::geteuid() != 0)
            QSKIP("only root may mount a trace file system");
        QString why;
        const int found = readTracePipe(
            [settings, throughLink](const QByteArray& pipe) {
                const QString name = QStringLiteral("config/global_Config.xml");
                QDir().mkpath(QStringLiteral("config"));
                const QString path = throughLink && QFile::link(QFile::decodeName(pipe), name)
                                         ? name
                                         : QFile::decodeName(pipe);
                if (settings) {
                    QDomDocument doc;
                    return boundedxml::readFile(path, &doc).status == boundedxml::ReadStatus::NoFile;
                }
                QFile file;
                QByteArray bytes;
                QString error;
                return regularfile::openForReading(file, path).ok() &&
                       regularfile::readAtMost(file, file.size() + 1, &bytes, &error) ==
                           regularfile::Reading::WouldWait &&
                       bytes.isEmpty();
            },
            &why);
        if (found == CannotSetUp)
            QSKIP(qPrintable(why));
        QVERIFY2(found != -1, "the reading waited");
        QCOMPARE(found, int(Expected));
    }

    void othersLinksForReading_data() {
        QTest::addColumn<QString>("linkAt"); // the link: the file read, or a folder of its path
        QTest::addColumn<QString>("linkTo");
        QTest::addColumn<uint>("linkOwner");
        QTest::addColumn<bool>("root"); // who reads: root, or the user
        QTest::addColumn<bool>("read");
        const QString file = QStringLiteral("config/global_Config.xml");
        const QString above = QStringLiteral("config");
        // A run as root parsed root's file as its settings, and wrote its values to the debug log,
        // which is the user's file.
        QTest::newRow("a user's link to a root-only file")
            << file << "etc/secret.xml" << uint(kUser) << true << false;
        QTest::newRow("a user's link above, to a root-only folder")
            << above << "etc" << uint(kUser) << true << false;
        QTest::newRow("a user's link to a file open to all, where the user cannot reach")
            << file << "hidden/open.xml" << uint(kUser) << true << false;
        QTest::newRow("a link of a user the system does not know, to a file of its link's group")
            << file << "teamed/global_Config.xml" << uint(kTeam) << true << false;
        QTest::newRow("a user's link to a file the user may read")
            << file << "mine/global_Config.xml" << uint(kUser) << true << true;
        QTest::newRow("root's own link to a root-only file")
            << file << "etc/secret.xml" << 0u << true << true;
        // An ordinary user reads as the system lets it, whoever made the link.
        QTest::newRow("root's link, followed by the user")
            << file << "mine/global_Config.xml" << 0u << false << true;
    }
    // Root follows a link of anyone else's only to what its owner could read: search each folder
    // above, and read the file, as the system answers that user.
    void othersLinksForReading() {
        QFETCH(QString, linkAt);
        QFETCH(QString, linkTo);
        QFETCH(uint, linkOwner);
        QFETCH(bool, root);
        QFETCH(bool, read);
        if (::geteuid() != 0)
            QSKIP("only root may set up the files and links of other users");
        for (const QString& folder : {QStringLiteral("etc"), QStringLiteral("hidden"),
                                      QStringLiteral("teamed"), QStringLiteral("mine")})
            writeFile(folder + (folder == QLatin1String("hidden") ? QStringLiteral("/open.xml")
                                : folder == QLatin1String("etc")  ? QStringLiteral("/secret.xml")
                                                                  : QStringLiteral("/global_Config.xml")),
                      "<config/>\n");
        QFile::link(QStringLiteral("secret.xml"), QStringLiteral("etc/global_Config.xml"));
        QCOMPARE(::chmod("etc", 0700), 0);
        QCOMPARE(::chmod("etc/secret.xml", 0600), 0);
        QCOMPARE(::chmod("hidden", 0700), 0);
        QVERIFY(changeOwner(QStringLiteral("teamed"), 0, kTeam) &&
                changeOwner(QStringLiteral("teamed/global_Config.xml"), 0, kTeam));
        QCOMPARE(::chmod("teamed/global_Config.xml", 0640), 0);
        QVERIFY(QDir().mkpath(QFileInfo(linkAt).path()));
        QVERIFY(QFile::link(QDir::current().absoluteFilePath(linkTo), linkAt));
        for (const char* users : {".", "config", "mine", "mine/global_Config.xml"})
            QVERIFY(!QFileInfo::exists(users) || changeOwner(users, kUser, kUser));
        QVERIFY(changeOwner(linkAt, linkOwner, linkOwner));

        UWB_AS_ORDINARY_USER(user, !root);
        QFile in;
        const regularfile::OpenResult opened =
            regularfile::openForReading(in, QStringLiteral("config/global_Config.xml"));
        QCOMPARE(opened.ok(), read);
        if (read)
            QCOMPARE(in.readAll(), QByteArray("<config/>\n"));
        else
            QCOMPARE(opened.status, regularfile::Status::Unopenable);
    }

    void neverOpened_data() {
        QTest::addColumn<int>("kind"); // SpecialFile
        QTest::addColumn<bool>("root");
        for (const bool root : {true, false}) {
            const char* who = root ? "root" : "the user";
            QTest::addRow("a device named, %s", who) << int(testsupport::SpecialFile::LinkToDevice) << root;
            QTest::addRow("a FIFO named, %s", who) << int(testsupport::SpecialFile::Fifo) << root;
        }
    }
    // What is not a regular file is refused as it is found, never opened: a device named
    // directly was opened once, and then refused.
    void neverOpened() {
        QFETCH(int, kind);
        QFETCH(bool, root);
        const QString path = QStringLiteral("config/global_Config.xml");
        UWB_MAKE_SPECIAL_FILE(testsupport::SpecialFile(kind), path);
        // The node itself, named directly.
        const QString node = testsupport::SpecialFile(kind) == testsupport::SpecialFile::Fifo
                                 ? path
                                 : path + QStringLiteral(".node");
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(node).constData(), IN_OPEN) >= 0);
        QCOMPARE(::chmod("config", 0777), 0);
        regularfile::OpenResult opened;
        {
            UWB_AS_ORDINARY_USER(user, !root);
            QFile file;
            opened = regularfile::openForReading(file, node);
        }
        char events[4096];
        const ssize_t n = ::read(watch, events, sizeof events);
        const int error = errno;
        ::close(watch);
        QCOMPARE(opened.status, regularfile::Status::NotRegular);
        QCOMPARE(n, ssize_t(-1));
        QCOMPARE(error, EAGAIN);
    }

private:
    QScopedPointer<testsupport::TempWorkDir> m_dir;
};

UWB_TEST_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
