#include "Confinement.h"

#include "PictureReader.h"

#include <QBuffer>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace picturereader {

namespace {

// Qt loads an image plugin when a reading first asks for its format, and loading it opens files:
// each format the program reads is asked for once here, before the filter forbids that.
void loadImagePlugins() {
    for (const char* format :
         {"png", "jpeg", "gif", "bmp", "ico", "cur", "pbm", "pgm", "ppm", "xbm", "xpm"}) {
        QBuffer nothing;
        nothing.open(QIODevice::ReadOnly);
        QImageReader reader(&nothing, format);
        reader.setAutoDetectImageFormat(false);
        reader.canRead();
    }
}

// The calls a decoding makes once its plugins are loaded and its descriptors open. Those that can
// act beyond the reader (fcntl, madvise, prlimit64) are allowed below only with the arguments a
// decoding gives them.
const int kAllowed[] = {
    // The picture's and the memfd's descriptors, the debug lines.
    SCMP_SYS(read),
    SCMP_SYS(pread64),
    SCMP_SYS(readv),
    SCMP_SYS(write),
    SCMP_SYS(pwrite64),
    SCMP_SYS(writev),
    SCMP_SYS(lseek),
    SCMP_SYS(fstat),
    SCMP_SYS(close),
    // Memory.
    SCMP_SYS(mmap),
    SCMP_SYS(munmap),
    SCMP_SYS(mremap),
    SCMP_SYS(mprotect),
    SCMP_SYS(brk),
    // Threads of its own, their locks and the wake-up counter Qt gives each thread's events.
    SCMP_SYS(futex),
    SCMP_SYS(eventfd2),
    SCMP_SYS(set_robust_list),
    SCMP_SYS(rseq),
    SCMP_SYS(sched_yield),
    SCMP_SYS(sched_getaffinity),
    SCMP_SYS(sigaltstack),
    SCMP_SYS(getrlimit),
    SCMP_SYS(getcpu),
    // Time, randomness (Qt's hash seed), its own ids.
    SCMP_SYS(clock_gettime),
    SCMP_SYS(gettimeofday),
    SCMP_SYS(nanosleep),
    SCMP_SYS(clock_nanosleep),
    SCMP_SYS(getrandom),
    SCMP_SYS(getpid),
    SCMP_SYS(gettid),
    // Signals to itself (abort) and the end.
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(restart_syscall),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
};

// What the sanitizers' build needs beside: the undefined-behaviour sanitizer tells whether memory
// can be read by writing it into a pipe (its check of an object's type), and names the program
// in its reports from /proc/self/exe (a path, see newfstatat below).
const int kSanitizerCalls[] = {SCMP_SYS(pipe), SCMP_SYS(pipe2), SCMP_SYS(readlink)};

// The commands of fcntl a decoding may give, on its own descriptors: what they are opened for.
// None was seen in a decoding; these two only ask. Anything else acts on the open file the
// reader shares with the program (its flags), or beyond the reader: signals on the picture's
// events to another process (F_SETOWN, F_SETOWN_EX, F_SETSIG), a lease that holds up whoever
// opens the picture to write it and signals the reader (F_SETLEASE), locks, notifications of a
// folder's changes (F_NOTIFY), a pipe's size counted against its user (F_SETPIPE_SZ).
const scmp_datum_t kFcntl[] = {F_GETFD, F_GETFL};

// The advice on memory the allocators give: glibc's malloc gives back the top of a thread's heap
// and a thread's stack with MADV_DONTNEED; Qt gives none. Other advice may act beyond the reader
// (MADV_HWPOISON takes a page of memory from the whole system where the reader has CAP_SYS_ADMIN).
const scmp_datum_t kAdvice[] = {MADV_DONTNEED};
// The sanitizers' runtime beside, as it sets up the shadow of each thread's memory: out of core
// dumps, without huge pages.
const scmp_datum_t kSanitizerAdvice[] = {MADV_DONTDUMP, MADV_NOHUGEPAGE};

// What kills the reader: a process or a program of its own, another process's memory.
const int kKilling[] = {
    SCMP_SYS(fork),
    SCMP_SYS(vfork),
    SCMP_SYS(execve),
    SCMP_SYS(execveat),
    SCMP_SYS(ptrace),
    SCMP_SYS(process_vm_readv),
    SCMP_SYS(process_vm_writev),
};

// Argument `arg` of a call compared with `value` (masked by `mask` for SCMP_CMP_MASKED_EQ).
scmp_arg_cmp argument(unsigned arg, scmp_compare op, scmp_datum_t value, scmp_datum_t mask = 0) {
    return op == SCMP_CMP_MASKED_EQ ? scmp_arg_cmp{arg, op, mask, value} : scmp_arg_cmp{arg, op, value, 0};
}
// An int argument `arg` equal to `value`: its lower 32 bits, all the kernel reads of it, whatever
// the register holds above them (the filter sees the whole register).
scmp_arg_cmp intArgument(unsigned arg, scmp_datum_t value) {
    return argument(arg, SCMP_CMP_MASKED_EQ, value, 0xffffffff);
}

bool installFilter(QString* why) {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter) {
        *why = QStringLiteral("the system-call filter cannot be made");
        return false;
    }
    int failed = seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 1);
    for (int call : kAllowed)
        failed = failed ? failed : seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0);
    if (kSanitizers)
        for (int call : kSanitizerCalls)
            failed = failed ? failed : seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0);
    for (int call : kKilling)
        failed = failed ? failed : seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, call, 0);
    const scmp_datum_t thread = CLONE_THREAD;
    const auto rule = [&](uint32_t action, int call, scmp_arg_cmp compare) {
        failed = failed ? failed : seccomp_rule_add(filter, action, call, 1, compare);
    };
    // A thread shares the process (and its limits); any other clone is a process.
    rule(SCMP_ACT_ALLOW, SCMP_SYS(clone), argument(0, SCMP_CMP_MASKED_EQ, thread, thread));
    rule(SCMP_ACT_KILL_PROCESS, SCMP_SYS(clone), argument(0, SCMP_CMP_MASKED_EQ, 0, thread));
    // Its flags lie in memory, out of the filter's sight: the C library then makes threads by clone.
    failed = failed ? failed : seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    // Signals to its own threads only (abort raises one).
    rule(SCMP_ACT_ALLOW, SCMP_SYS(tgkill), argument(0, SCMP_CMP_EQ, scmp_datum_t(::getpid())));
    // A thread's name; no other setting of the process.
    rule(SCMP_ACT_ALLOW, SCMP_SYS(prctl), argument(0, SCMP_CMP_EQ, PR_SET_NAME));
    for (scmp_datum_t command : kFcntl)
        rule(SCMP_ACT_ALLOW, SCMP_SYS(fcntl), intArgument(1, command));
    for (scmp_datum_t advice : kAdvice)
        rule(SCMP_ACT_ALLOW, SCMP_SYS(madvise), intArgument(2, advice));
    if (kSanitizers)
        for (scmp_datum_t advice : kSanitizerAdvice)
            rule(SCMP_ACT_ALLOW, SCMP_SYS(madvise), intArgument(2, advice));
    // Its own limits (pid 0 or its own id) read, never set: the C library's getrlimit().
    for (scmp_datum_t pid : {scmp_datum_t(0), scmp_datum_t(::getpid())})
        failed = failed ? failed
                        : seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2,
                                           intArgument(0, pid), argument(2, SCMP_CMP_EQ, 0));
    // fstat() as the C library makes it, on a descriptor. The flag does not keep the call from a
    // path: a filter sees the pointer to a path's string, never the string, and so cannot tell
    // "" from "/root/secret" (nor can it for readlink, or for any call that takes a path). What the
    // reader learns of a path, that a file is there and its size, owner and times, is bounded by
    // its user: the program run as root starts the reader as an unprivileged user (see
    // PictureReader.h), which sees no more of the files than any user does.
    rule(SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), argument(3, SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH));
    failed = failed ? failed : seccomp_load(filter);
    seccomp_release(filter);
    if (failed) {
        *why = QStringLiteral("the system-call filter cannot be installed: %1")
                   .arg(QString::fromLocal8Bit(std::strerror(-failed)));
        return false;
    }
    return true;
}

// Whether a process traces this one, as its status in /proc names the tracer ("TracerPid:", 0
// for none); true where that cannot be read. System calls alone: a few hundred bytes read once.
bool traced() {
    const int status = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (status < 0)
        return true;
    char text[4096];
    size_t got = 0;
    ssize_t part = 0;
    while (got < sizeof text - 1 &&
           ((part = ::read(status, text + got, sizeof text - 1 - got)) > 0 || (part < 0 && errno == EINTR)))
        got += size_t(part > 0 ? part : 0);
    ::close(status);
    text[got] = '\0';
    const char* field = std::strstr(text, "\nTracerPid:");
    if (!field)
        return true;
    field += std::strlen("\nTracerPid:");
    while (*field == ' ' || *field == '\t')
        ++field;
    return !(field[0] == '0' && field[1] == '\n');
}

} // namespace

bool keepOthersOut() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    return !traced();
}

bool confine(QString* why) {
    if (!keepOthersOut()) {
        *why = QStringLiteral("a process traces it, or it cannot tell that none does");
        return false;
    }
    loadImagePlugins();
    // Set by the program before the reader started; again here, as the filter needs it.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        *why = QStringLiteral("new privileges cannot be refused: %1")
                   .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return installFilter(why);
}

} // namespace picturereader
