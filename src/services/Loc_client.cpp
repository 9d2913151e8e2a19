#include "Loc_client.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QThread>

#include <cstdarg>
#include <limits>
#include <unistd.h>

#include "AtomicSave.h"
#include "BoundedXml.h"
#include "LineLimiter.h"
#include "NetworkTool.h"
#include "Pthread_ReplayLog.h"
#include "SavePlace.h"
#include "SerialTool.h"

namespace {

const char kGlobalConfigFile[] = "./config/global_Config.xml";
const char kLogDir[] = "./Logs";
// The position log keeps its message limit: at most 1023 bytes of message.
constexpr int kPositionMessageMax = 1024;
// Longest wait at exit for the replay worker to stop.
constexpr unsigned long kReplayStopWaitMs = 3000;
// Logs of one kind started within the same minute; beyond this many no further one is made.
constexpr int kMaxLogsPerName = 1000;

LocClient::Clock& clockFunction() {
    static LocClient::Clock clock;
    return clock;
}

// The whole printf-style message, however long.
QByteArray formatMessage(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0)
        return QByteArray();
    QByteArray out(needed + 1, '\0');
    std::vsnprintf(out.data(), size_t(out.size()), format, args);
    out.chop(1);
    return out;
}

} // namespace

LocClient::LocClient(QObject* parent) : QObject(parent) {
    qDebug() << "Location示例初始化 构造函数";
    _serialtool = new SerialTool();
    _networktool = new NetworkTool();
    loadConfigFile();
    pThread_RePlayData_Init();
}

LocClient::~LocClient() {
    qDebug() << "Location示例初始化 析构函数";
    saveConfigFile();

    // Stop the replay worker and join its thread before anything it talks to goes away. The
    // running replay ends and the requests queued behind it are dropped: the thread's event
    // loop would otherwise play each of them in full before it sees the quit.
    // The worker looks at its stop flag between any two pieces it reads; should it still not
    // be back after a moment (a file system that does not answer), it is left to the end of
    // the process rather than holding up the end of the program and the saving of the views.
    if (m_replayThread) {
        if (t_ReplayLog)
            t_ReplayLog->stopAll();
        m_replayThread->quit();
        if (m_replayThread->wait(kReplayStopWaitMs)) {
            delete t_ReplayLog;
            delete m_replayThread;
        } else {
            qDebug() << "回放线程未及时结束, 不再等待";
        }
        t_ReplayLog = nullptr;
        m_replayThread = nullptr;
    }
    // Close the links (their ports and sockets close with them).
    delete _serialtool;
    _serialtool = nullptr;
    delete _networktool;
    _networktool = nullptr;

    for (FILE** log : {&m_positionLog, &m_frameLog, &m_log2Log}) {
        if (*log)
            std::fclose(*log);
        *log = nullptr;
    }
}

QString LocClient::configFilePath() { return QString::fromLatin1(kGlobalConfigFile); }

void LocClient::loadConfigFile() {
    loadGlobalPara_ConfigFile(configFilePath());
    qDebug() << "读取配置文件" << global_para.app_auto << global_para.app_name;
}

void LocClient::saveConfigFile() { saveGlobalPara_ConfigFile(configFilePath()); }

void LocClient::loadGlobalPara_ConfigFile(QString filename) {
    // Read within the bounds of every settings file: a hostile file is refused, not parsed.
    QDomDocument doc;
    const boundedxml::ReadResult read = boundedxml::readFile(filename, &doc);
    if (read.status == boundedxml::ReadStatus::NoFile || read.status == boundedxml::ReadStatus::NotRegular) {
        qDebug() << "【逻辑层】/读取配置文件/(全局)参数文件 错误\n" << read.error;
        return;
    }
    if (!read.ok()) {
        qDebug() << "文件(基础参数文件)错误 !!!" << read.error << read.line << read.column;
        return;
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() == QLatin1String("config")) {
        for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
            const QDomElement e = node.toElement();
            if (e.isNull() || e.tagName() != QLatin1String("global_cfg"))
                continue;
            global_para.app_auto = e.attribute(QStringLiteral("app_auto")).toInt() != 0;
            global_para.app_name = e.attribute(QStringLiteral("app_name"));
            global_para.adp_newVersion = e.attribute(QStringLiteral("adp_newVersion")).toInt() != 0;
            global_para.language = e.attribute(QStringLiteral("language"));
        }
    }
    qDebug() << "/读取配置文件/(全局)参数文件 成功";
}

void LocClient::saveGlobalPara_ConfigFile(QString filename) {
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("config"));
    doc.appendChild(root);
    QDomElement cfg = doc.createElement(QStringLiteral("global_cfg"));
    // The texts as XML can hold them: the document writes any character it is given, and one
    // that XML cannot hold would make the whole file unreadable at the next start.
    cfg.setAttribute(QStringLiteral("app_auto"), global_para.app_auto ? QStringLiteral("1") : QStringLiteral("0"));
    cfg.setAttribute(QStringLiteral("app_name"), boundedxml::writableText(global_para.app_name));
    cfg.setAttribute(QStringLiteral("adp_newVersion"),
                     global_para.adp_newVersion ? QStringLiteral("1") : QStringLiteral("0"));
    cfg.setAttribute(QStringLiteral("language"), boundedxml::writableText(global_para.language));
    root.appendChild(cfg);
    // A file there that does not read as these settings may hold the user's choices in a form
    // this program does not read (cut short, past the bounds): it is kept beside the new one, as
    // the views keep theirs, and stays as it is when it cannot be copied.
    QDomDocument previous;
    const boundedxml::ReadResult read = boundedxml::readFile(filename, &previous);
    const bool readable = read.ok() && previous.documentElement().tagName() == QLatin1String("config");
    if (!readable && !keepUnreadableCopy(filename)) {
        qDebug() << "【逻辑层】/写入配置文件/(全局)参数文件\n";
        return;
    }
    // Creates the directory on first save, so the first run's choices are kept; a failed
    // save leaves the previous file whole.
    if (!saveFileAtomically(filename, doc.toByteArray(1))) {
        qDebug() << "【逻辑层】/写入配置文件/(全局)参数文件\n";
        return;
    }
    qDebug() << "保存/(全局)参数文件";
}

void LocClient::pThread_RePlayData_Init() {
    if (m_replayThread)
        return;
    m_replayThread = new QThread();
    t_ReplayLog = new Pthread_ReplayLog();
    t_ReplayLog->moveToThread(m_replayThread);
    m_replayThread->start(QThread::InheritPriority);
    connect(this, &LocClient::Start_ReplayLog, t_ReplayLog, &Pthread_ReplayLog::ReplayLog_loopdevnt,
            Qt::QueuedConnection);
}

void LocClient::setClock(Clock clock) { clockFunction() = std::move(clock); }

namespace {

// The local time now. Asking the C library for local time re-reads the time zone file's state
// at every call, and the logs ask for every frame; the offset from UTC is taken again once a
// second instead, which also follows a change of summer time within a second.
QDateTime localNow() {
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    thread_local qint64 offsetSecond = std::numeric_limits<qint64>::min();
    thread_local int offset = 0;
    if (second != offsetSecond) {
        offset = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
        offsetSecond = second;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
}

} // namespace

QDateTime LocClient::currentTime() {
    const Clock& clock = clockFunction();
    return clock ? clock() : localNow();
}

FILE* LocClient::openLog(const char* pattern, const char* name) {
    const QString stamp = currentTime().toString(QStringLiteral("yyyy-MM-dd hh.mm"));
    const QString base = QString::asprintf(pattern, name, stamp.toUtf8().constData());
    const QString folder = QString::fromLatin1(kLogDir);
    // The folder and the logs are made as the settings saves make theirs: a run as root (sudo,
    // to reach a serial port) in a user's folder leaves them to the folder's owner, and follows
    // the user's link at ./Logs only to where that user could make them.
    const saveplace::NewFilesFolder logs(QFile::encodeName(folder));
    // An existing log is never emptied: a second start within the same minute writes to the
    // next free name, with a counter before the extension (twr(2024-05-01 14.03)_2.log).
    // The file is created exclusively, so the name is free at the moment it is taken.
    const QString suffix = QStringLiteral(".log");
    const QString stem = base.endsWith(suffix) ? base.left(base.size() - suffix.size()) : base;
    for (int n = 1; n <= kMaxLogsPerName; ++n) {
        const QString file = n == 1 ? base : stem + QStringLiteral("_%1").arg(n) + suffix;
        saveplace::MakeProblem problem = saveplace::MakeProblem::None;
        const int fd = logs.createFile(QFile::encodeName(file), &problem);
        FILE* log = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
        if (log) {
            qDebug() << folder + QLatin1Char('/') + file;
            return log;
        }
        if (fd >= 0)
            ::close(fd);
        if (problem != saveplace::MakeProblem::Exists)
            break;
    }
    qDebug() << "日志文件打开失败" << folder + QLatin1Char('/') + base;
    return nullptr;
}

void LocClient::writeLine(FILE* file, const QByteArray& line) {
    if (!file)
        return;
    std::fwrite(line.constData(), 1, size_t(line.size()), file);
    std::fflush(file);
}

void LocClient::_dbg_generateLogs(const char* name) {
    if (!name)
        return;
    if (m_positionLog)
        std::fclose(m_positionLog);
    m_positionLog = openLog("%s(%s).log", name);
    if (m_frameLog)
        std::fclose(m_frameLog);
    m_frameLog = openLog("QtDebug_%s(%s).log", name);
}

void LocClient::_dbg_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    QByteArray message = formatMessage(format, args);
    va_end(args);
    if (message.size() > kPositionMessageMax - 1)
        message.truncate(kPositionMessageMax - 1);
    const QByteArray stamp = currentTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
    const QByteArray line = QByteArray("打印时间:") + stamp + ',' + message;
    // The position log keeps every line; the debug output gets a few a second.
    static LineLimiter echoed("position log line");
    if (echoed.admit())
        qDebug().noquote() << QString::fromUtf8(line);
    writeLine(m_positionLog, line);
}

void LocClient::_dbg_printfQT(const char* format, ...) {
    if (!m_frameLog)
        return;
    va_list args;
    va_start(args, format);
    const QByteArray message = formatMessage(format, args);
    va_end(args);
    const QByteArray stamp = currentTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
    writeLine(m_frameLog, QByteArray("打印时间:") + stamp + ',' + message + '\n');
}

void LocClient::_dbg_log2logCreate() {
    // A fresh copy log at every replay start; the previous one is closed first.
    if (m_log2Log)
        std::fclose(m_log2Log);
    m_log2Log = openLog("%s(%s).log", "log2log");
    log2log_flag = true;
}

void LocClient::_dbg_log2logClose() {
    log2log_flag = false;
    if (m_log2Log)
        std::fclose(m_log2Log);
    m_log2Log = nullptr;
}

void LocClient::_dbg_log2logPrintf(const char* format, ...) {
    if (!log2log_flag || !m_log2Log)
        return;
    va_list args;
    va_start(args, format);
    const QByteArray message = formatMessage(format, args);
    va_end(args);
    const QByteArray stamp = currentTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
    writeLine(m_log2Log, QByteArray("打印时间:") + stamp + ',' + message + '\n');
}
