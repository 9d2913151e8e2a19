// Minimal version of the replay worker; see the header.
#include "Pthread_ReplayLog.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

Pthread_ReplayLog::Pthread_ReplayLog(QObject* parent) : QObject(parent) { qDebug() << "日志回放线程/构造函数"; }

void Pthread_ReplayLog::setReplayPosition(int position) {
    if (position < 0 || position >= m_totalLines)
        return;
    m_currentLine = position;
    m_manualSeek = true;
    m_autoPlayMode = false;
}

QByteArray Pthread_ReplayLog::lineBytes(const QString& line) {
    const int marker = line.indexOf(QLatin1String("data:"));
    if (marker < 0)
        return QByteArray();
    return QByteArray::fromHex(line.mid(marker + 5).toLatin1());
}

void Pthread_ReplayLog::ReplayLog_loopdevnt(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "回放线程: 无法打开日志文件";
        return;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    qint64 total = 0;
    while (!in.atEnd()) {
        in.readLine();
        ++total;
    }
    m_totalLines = total;
    emit progressChanged(0, int(total));
    in.seek(0);
    m_currentLine = 0;
    m_replay = true;
    while (!in.atEnd() && m_replay) {
        const QString line = in.readLine();
        const qint64 current = ++m_currentLine;
        emit progressChanged(int(current), int(total));
        emit Signal_add_log_msg(lineBytes(line));
    }
    file.close();
}
