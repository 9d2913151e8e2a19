// The one service object: global settings, the shared links, the replay worker and the debug logs.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdio>
#include <functional>

class SerialTool;
class NetworkTool;
class Pthread_ReplayLog;
class QThread;

// The global settings, kept in "./config/global_Config.xml".
struct global_para_t {
    bool app_auto = false;       // open the remembered product at start-up
    QString app_name;            // the remembered product, short form
    bool adp_newVersion = true;  // true = new framed device protocol
    bool serial = true;          // never loaded or saved
    QString language;            // "Chinese", "English" or empty
};

class LocClient : public QObject {
    Q_OBJECT

public:
    explicit LocClient(QObject* parent = nullptr);
    ~LocClient() override;

    // The global settings file, "./config/global_Config.xml".
    static QString configFilePath();
    void loadConfigFile();
    void saveConfigFile();
    void loadGlobalPara_ConfigFile(QString filename);
    void saveGlobalPara_ConfigFile(QString filename);

    // Creates the replay worker on a thread of its own (stopped and, unless it fails to stop
    // within a moment, joined in the destructor).
    void pThread_RePlayData_Init();

    // Debug logs under ./Logs. The family name is "twr", "aoa", "deo" or "zara".
    void _dbg_generateLogs(const char* name);
    // Whether the position and frame logs of the last _dbg_generateLogs() are open: both could
    // be made.
    bool logsOpen() const { return m_positionLog && m_frameLog; }
    // Position log: "打印时间:yyyy-MM-dd hh:mm:ss,<message>" (message cut at 1023 bytes,
    // the caller ends it with "\r\n"); also written to the debug output.
    void _dbg_printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Frame log: "打印时间:yyyy-MM-dd hh:mm:ss.zzz,<message>\n", the whole message.
    void _dbg_printfQT(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Replay copy log, opened at every replay start.
    void _dbg_log2logCreate();
    void _dbg_log2logClose();
    void _dbg_log2logPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The clock the logs read (names and time stamps). An empty function restores the system clock.
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);
    static QDateTime currentTime();

    bool log2log_flag = false;
    global_para_t global_para;
    SerialTool* _serialtool = nullptr;
    NetworkTool* _networktool = nullptr;
    Pthread_ReplayLog* t_ReplayLog = nullptr;

signals:
    void Start_ReplayLog(QString filePath);

private:
    // A new log in ./Logs, named by `pattern` from the family name and the minute; null where
    // none can be made.
    static FILE* openLog(const char* pattern, const char* name);
    static void writeLine(FILE* file, const QByteArray& line);

    QThread* m_replayThread = nullptr;
    FILE* m_positionLog = nullptr;
    FILE* m_frameLog = nullptr;
    FILE* m_log2Log = nullptr;
};
