#include "testsupport.h"

#include <QUdpSocket>

#include <QDir>
#include <QFile>

#include <clocale>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

quint16 freeUdpPort() {
    QUdpSocket probe;
    if (!probe.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return 0;
    return probe.localPort();
}


TempWorkDir::TempWorkDir() : m_previous(QDir::currentPath()) {
    QDir::setCurrent(m_dir.path());
}

TempWorkDir::~TempWorkDir() { QDir::setCurrent(m_previous); }

void TempWorkDir::installTranslations() const {
    QDir(m_dir.path()).mkpath(QStringLiteral("transport"));
    for (const char* name : {"ch.qm", "en.qm"}) {
        const QString src = QStringLiteral(UWB_QM_DIR "/") + QLatin1String(name);
        QFile::copy(src, m_dir.path() + QStringLiteral("/transport/") + QLatin1String(name));
    }
}

PtyPair::PtyPair() {
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    termios tio{};
    tcgetattr(m_slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(m_slave, TCSANOW, &tio);
    tcgetattr(m_master, &tio);
    cfmakeraw(&tio);
    tcsetattr(m_master, TCSANOW, &tio);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slavePath = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair() {
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PtyPair::write(const QByteArray& bytes) {
    qsizetype done = 0;
    QElapsedTimer t;
    t.start();
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            if (t.elapsed() > kEventWaitMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    return done == bytes.size();
}

QByteArray PtyPair::read(int minBytes, int timeoutMs) {
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (m_master >= 0 && out.size() < minBytes && t.elapsed() <= timeoutMs) {
        char buf[4096];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, int(n));
            continue;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{m_master, POLLIN, 0};
        ::poll(&p, 1, 2);
    }
    return out;
}

void PtyPair::closeMaster() {
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

void prepareProcess() {
    qputenv("LC_NUMERIC", "C");
    std::setlocale(LC_NUMERIC, "C");
}

void addLanguageRows() {
    QTest::addColumn<QString>("translation");
    QTest::newRow("Chinese") << QString();
    QTest::newRow("English") << QStringLiteral(UWB_QM_DIR "/en.qm");
}

InstalledTranslation::InstalledTranslation(const QString& file) {
    if (file.isEmpty())
        return;
    m_valid = m_translator.load(file) && QCoreApplication::installTranslator(&m_translator);
}

} // namespace testsupport
