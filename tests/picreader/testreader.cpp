// A picture reader for tests: started by the program as its reader is (given the "picture" as
// descriptor 3 and the memfd as 4), it does what the picture file says, a command a line (or,
// where its working folder has one, what the file testreader.script says: a picture that the
// program's own walks pass can then be read), and says what it found in debug lines, which the
// program repeats where the reading was not stopped:
//
//   confine          confines itself as the real reader does before it decodes
//   fork FILE        starts a process that waits for ever; its id in FILE (or says why not)
//   tell FILE        its own id in FILE
//   ignore-signals   ignores every signal it can
//   sleep            waits for ever
//   touch MIB        takes MIB MiB of resident memory
//   reserve MIB      asks for MIB MiB of address space, says whether it got it
//   alone FILE       says whether the process whose id is in FILE is gone
//   say-descriptors  says each open descriptor and what it is
//   say-environment  says each variable of its environment
//   say-process      says its group, its session and whether it may gain privileges
//   exit CODE        ends with CODE (the end of the file: 10, not read)
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "Confinement.h"
#include "PictureReader.h"

extern char** environ;

using namespace picturereader;

namespace {

QStringList g_said;

[[noreturn]] void end(int code) {
    writeLines(ResultFd, g_said);
    ::_exit(code);
}

// Written whole or not at all, for a test that waits for the file.
void writeAtOnce(const QString& name, const QByteArray& content) {
    QFile part(name + QStringLiteral(".part"));
    if (part.open(QIODevice::WriteOnly) && part.write(content) == content.size()) {
        part.close();
        ::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(name).constData());
    }
}

QByteArray script() {
    QFile beside(QStringLiteral("testreader.script"));
    if (beside.open(QIODevice::ReadOnly))
        return beside.readAll();
    QByteArray all;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::pread(PictureFd, buffer, sizeof buffer, all.size())) > 0)
        all.append(buffer, int(got));
    return all;
}

} // namespace

int main() {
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
        } else if (command == "tell") {
            writeAtOnce(argument, QByteArray::number(::getpid()));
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
            QFile other(argument);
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
            g_said << QStringLiteral("group %1 of %2").arg(::getpgrp()).arg(::getpid());
            QFile status(QStringLiteral("/proc/self/status"));
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray& field : status.readAll().split('\n'))
                    if (field.startsWith("NoNewPrivs:"))
                        g_said << QString::fromLatin1(field.simplified());
        } else if (command == "exit") {
            end(argument.toInt());
        }
    }
    end(ExitUnreadable);
}
