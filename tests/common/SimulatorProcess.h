// The device simulator program (uwb-devsim) as a child process of a test, with what it printed
// so far, line by line.
#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include "testsupport.h"

namespace testsupport {

inline QString simulatorProgram() { return QStringLiteral(UWB_BINARY_DIR "/bin/uwb-devsim"); }

class Simulator {
public:
    // Its standard error goes to the test's, or is kept for errorText().
    explicit Simulator(const QStringList& arguments,
                       QProcess::ProcessChannelMode errors = QProcess::ForwardedErrorChannel) {
        m_process.setProcessChannelMode(errors);
        m_process.start(simulatorProgram(), arguments);
    }
    ~Simulator() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QProcess& process() { return m_process; }
    const QStringList& lines() {
        while (m_process.canReadLine())
            m_lines << QString::fromLocal8Bit(m_process.readLine()).trimmed();
        return m_lines;
    }
    // Waits until it printed this line.
    bool waitForLine(const QString& line) {
        return waitFor([&] { return lines().contains(line); });
    }
    // The pseudo-terminal it opened: the first line it prints.
    QString ptyPath() {
        if (!waitFor([&] { return !lines().isEmpty(); }))
            return QString();
        return m_lines.first();
    }
    bool finished() const { return m_process.state() == QProcess::NotRunning; }
    QString errorText() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    QStringList m_lines;
};

} // namespace testsupport
