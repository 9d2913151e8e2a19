// A picture reader for tests: started by the program as its reader is (given the "picture" as
// descriptor 3 and the memfd as 4), it does what the picture file says, a command a line (or,
// where the picture's folder has one, what the file testreader.script there says: a picture that
// the program's own walks pass can then be read), and says what it found in debug lines, which
// the program repeats where the reading was not stopped. A FILE named without a folder lies in
// the picture's folder (the reader's working folder is not the program's):
//
//   confine          confines itself as the real reader does before it decodes
//   fork FILE        starts a process that waits for ever; its id in FILE (or says why not)
//   tell FILE        its own id in FILE
//   try CALL WHAT    makes a call that acts beyond the reader (see tryCall()), says "try CALL
//                    WHAT: done" or the error's name ("try fcntl F_SETOWN: EPERM"); WHAT is a
//                    FILE for newfstatat
//   ignore-signals   ignores every signal it can
//   sleep            waits for ever
//   touch MIB        takes MIB MiB of resident memory
//   reserve MIB      asks for MIB MiB of address space, says whether it got it
//   alone FILE       says whether the process whose id is in FILE is gone
//   say-descriptors  says each open descriptor and what it is
//   say-environment  says each variable of its environment
//   say-process      says its group, whether it may gain privileges, its working folder
//   say-limits       says its limits of processor time, address space and core files
//   say-dumpable     says whether it is dumpable ("dumpable 0" or "dumpable 1")
//   wait FILE        waits until FILE is there (a test's go-ahead)
//   exit CODE        ends with CODE (the end of the file: 10, not read)
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <map>
#include <type_traits>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Confinement.h"
#include "PictureReader.h"

extern char** environ;

using namespace picturereader;

namespace {

QStringList g_said;
// The folder of the picture, where the files the script names lie.
QString g_folder;
// The program, and the last process it started (getppid() is refused once it is confined).
pid_t g_parent = -1;
pid_t g_child = -1;

[[noreturn]] void end(int code) {
    writeLines(ResultFd, g_said);
    ::_exit(code);
}

QString inFolder(const QString& name) {
    return QDir(g_folder).filePath(name);
}

// Written whole or not at all, for a test that waits for the file.
void writeAtOnce(const QString& name, const QByteArray& content) {
    QFile part(inFolder(name) + QStringLiteral(".part"));
    if (part.open(QIODevice::WriteOnly) && part.write(content) == content.size()) {
        part.close();
        ::rename(QFile::encodeName(part.fileName()).constData(),
                 QFile::encodeName(inFolder(name)).constData());
    }
}

QByteArray script() {
    QFile beside(inFolder(QStringLiteral("testreader.script")));
    if (beside.open(QIODevice::ReadOnly))
        return beside.readAll();
    QByteArray all;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::pread(PictureFd, buffer, sizeof buffer, all.size())) > 0)
        all.append(buffer, int(got));
    return all;
}

// The calls `try` makes, each as a hijacked decoder would: on the picture's descriptor, on
// another process, on memory; what the system call returned. Each is made by its number, as the
// filter sees it, not through what the C library makes of it.
long tryCall(const QByteArray& call, const QByteArray& what) {
    flock lock{};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    const f_owner_ex owner{F_OWNER_PID, g_parent};
    // Every argument in a whole register, as the C library gives them.
    const auto onPicture = [](long command, auto argument) {
        if constexpr (std::is_pointer_v<decltype(argument)>)
            return ::syscall(SYS_fcntl, long(PictureFd), command, argument);
        else
            return ::syscall(SYS_fcntl, long(PictureFd), command, long(argument));
    };
    const std::map<QByteArray, std::function<long()>> fcntls{
        {"F_GETFL", [&] { return onPicture(F_GETFL, 0); }},
        {"F_GETFD", [&] { return onPicture(F_GETFD, 0); }},
        {"F_SETFL", [&] { return onPicture(F_SETFL, O_RDONLY | O_NONBLOCK); }},
        {"F_DUPFD", [&] { return onPicture(F_DUPFD, 0); }},
        // Signals on the picture's events (SIGKILL): to the program.
        {"F_SETOWN", [&] { return onPicture(F_SETOWN, g_parent); }},
        {"F_SETOWN_EX", [&] { return onPicture(F_SETOWN_EX, &owner); }},
        {"F_SETSIG", [&] { return onPicture(F_SETSIG, SIGKILL); }},
        // Told when anyone opens the picture to write it, that writer held meanwhile.
        {"F_SETLEASE", [&] { return onPicture(F_SETLEASE, F_RDLCK); }},
        {"F_NOTIFY", [&] { return onPicture(F_NOTIFY, DN_MODIFY); }},
        {"F_SETPIPE_SZ", [&] { return onPicture(F_SETPIPE_SZ, 1 << 20); }},
        {"F_SETLK", [&] { return onPicture(F_SETLK, &lock); }},
        {"F_SETLKW", [&] { return onPicture(F_SETLKW, &lock); }},
        {"F_GETLK", [&] { return onPicture(F_GETLK, &lock); }},
        {"F_OFD_SETLK", [&] { return onPicture(F_OFD_SETLK, &lock); }},
        {"F_OFD_GETLK", [&] { return onPicture(F_OFD_GETLK, &lock); }},
    };
    if (call == "fcntl" && fcntls.count(what))
        return fcntls.at(what)();
    if (call == "madvise") {
        // Its own page, or a page no process maps (the second of the address space): poisoning it
        // fails whatever the filter does, where poisoning a page of its own would take the memory
        // from the whole system.
        const long page = ::sysconf(_SC_PAGESIZE);
        void* own = ::mmap(nullptr, size_t(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        const std::map<QByteArray, std::pair<int, void*>> advice{
            {"MADV_DONTNEED", {MADV_DONTNEED, own}},
            {"MADV_WILLNEED", {MADV_WILLNEED, own}},
            {"MADV_HWPOISON", {MADV_HWPOISON, reinterpret_cast<void*>(page)}},
        };
        if (own == MAP_FAILED || !advice.count(what))
            return -1;
        return ::syscall(SYS_madvise, advice.at(what).second, page, long(advice.at(what).first));
    }
    if (call == "prlimit64") {
        // Read, or set to what it is (any process may lower its own limits).
        rlimit limit{};
        const std::map<QByteArray, std::pair<pid_t, bool>> whose{
            {"self", {0, false}},          {"own-id", {::getpid(), false}}, {"self-set", {0, true}},
            {"parent", {g_parent, false}}, {"child", {g_child, false}},
        };
        if (!whose.count(what) || ::getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return -1;
        const auto [pid, set] = whose.at(what);
        return ::syscall(SYS_prlimit64, long(pid), long(RLIMIT_NOFILE), set ? &limit : nullptr,
                         set ? nullptr : &limit);
    }
    char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
    if (call == "fork") {
        const long made = ::syscall(SYS_fork);
        if (made == 0)
            ::_exit(0);
        return made;
    }
    if (call == "execve")
        return ::syscall(SYS_execve, "/bin/true", argv, environ);
    if (call == "execveat")
        return ::syscall(SYS_execveat, AT_FDCWD, "/bin/true", argv, environ, 0);
    if (call == "open")
        return ::syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDONLY);
    // A path's file looked at, as fstat() looks at a descriptor's (the filter cannot tell them apart).
    if (call == "newfstatat") {
        struct stat st {};
        const QByteArray path = QFile::encodeName(inFolder(QString::fromUtf8(what)));
        return ::syscall(SYS_newfstatat, long(AT_FDCWD), path.constData(), &st, long(AT_EMPTY_PATH));
    }
    errno = EINVAL;
    return -1;
}

} // namespace

int main() {
    // The folder of the picture, found before it may be confined.
    g_folder =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(PictureFd))).absolutePath();
    g_parent = ::getppid();
    for (const QByteArray& line : script().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        const QByteArray command = words.value(0);
        const QString argument = QString::fromUtf8(words.value(1));
        if (command == "confine") {
            QString why;
            if (!confine(&why))
                g_said << QStringLiteral("not confined: ") + why;
        } else if (command == "fork") {
            const pid_t child = ::fork();
            if (child == 0)
                for (;;)
                    ::pause();
            if (child < 0)
                g_said << QStringLiteral("fork failed: ") + QString::fromLocal8Bit(std::strerror(errno));
            else
                writeAtOnce(argument, QByteArray::number(child));
            g_child = child;
        } else if (command == "tell") {
            writeAtOnce(argument, QByteArray::number(::getpid()));
        } else if (command == "try") {
            errno = 0;
            const long result = tryCall(words.value(1), words.value(2));
            const char* error = result < 0 ? ::strerrorname_np(errno) : nullptr;
            g_said << QStringLiteral("try %1: %2")
                          .arg(QString::fromUtf8(words.mid(1).join(' ')),
                               error ? QLatin1String(error) : QLatin1String("done"));
        } else if (command == "ignore-signals") {
            for (int s = 1; s < NSIG; ++s)
                std::signal(s, SIG_IGN);
        } else if (command == "sleep") {
            for (;;)
                ::pause();
        } else if (command == "touch" || command == "reserve") {
            const size_t bytes = size_t(argument.toLongLong()) << 20;
            const int protection = command == "touch" ? PROT_READ | PROT_WRITE : PROT_NONE;
            void* at = ::mmap(nullptr, bytes, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (at == MAP_FAILED) {
                g_said << QStringLiteral("%1 MiB refused").arg(argument);
            } else {
                if (command == "touch")
                    std::memset(at, 1, bytes);
                g_said << QStringLiteral("%1 MiB given").arg(argument);
            }
        } else if (command == "alone") {
            QFile other(inFolder(argument));
            const QByteArray pid = other.open(QIODevice::ReadOnly) ? other.readAll().trimmed() : QByteArray();
            g_said << (QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid))
                           ? QStringLiteral("not alone")
                           : QStringLiteral("alone"));
        } else if (command == "say-descriptors") {
            const QStringList fds = QDir(QStringLiteral("/proc/self/fd"))
                                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
            for (const QString& fd : fds) {
                const QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd);
                // The listing's own descriptor is gone by now.
                if (!target.isEmpty())
                    g_said << QStringLiteral("descriptor %1 %2").arg(fd, target);
            }
        } else if (command == "say-environment") {
            for (char** variable = environ; *variable; ++variable)
                g_said << QStringLiteral("variable ") + QString::fromLocal8Bit(*variable);
        } else if (command == "say-process") {
            g_said << QStringLiteral("process group %1 of %2").arg(::getpgrp()).arg(::getpid());
            QFile status(QStringLiteral("/proc/self/status"));
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray& field : status.readAll().split('\n'))
                    if (field.startsWith("NoNewPrivs:"))
                        g_said << QStringLiteral("process ") + QString::fromLatin1(field.simplified());
            g_said << QStringLiteral("process working folder ") +
                          QFile::symLinkTarget(QStringLiteral("/proc/self/cwd"));
        } else if (command == "say-limits") {
            for (const auto& [name, resource] : {std::pair<const char*, int>{"processor", RLIMIT_CPU},
                                                 {"address space", RLIMIT_AS},
                                                 {"core", RLIMIT_CORE}}) {
                rlimit limit{};
                ::getrlimit(resource, &limit);
                const auto number = [](rlim_t value) {
                    return value == RLIM_INFINITY ? QStringLiteral("unlimited") : QString::number(value);
                };
                g_said << QStringLiteral("limit %1 %2 %3")
                              .arg(QLatin1String(name), number(limit.rlim_cur), number(limit.rlim_max));
            }
        } else if (command == "say-dumpable") {
            g_said << QStringLiteral("dumpable %1").arg(::prctl(PR_GET_DUMPABLE));
        } else if (command == "wait") {
            const timespec look{0, 1000000};
            while (!QFileInfo::exists(inFolder(argument)))
                ::nanosleep(&look, nullptr);
        } else if (command == "exit") {
            end(argument.toInt());
        }
    }
    end(ExitUnreadable);
}
