// What the UDP product's benchmarks stand on: the process's resident memory, and the program's
// settings client for the UDP product in a working folder of its own, installed behind the
// accessors, with the debug lines silenced (a line for every datagram or state change would be
// measured too). Header only; each benchmark includes it.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "Loc_CoreLayor.h"
#include "Loc_client.h"

namespace benchrun {

// The resident memory of this process, in kB (0 when it cannot be read).
inline qint64 rssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

inline void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Made after the application object; isValid() tells whether the folder could be made and entered
// (without it there is no client).
class UdpProductRun {
public:
    UdpProductRun() {
        if (!m_dir.isValid() || !QDir::setCurrent(m_dir.path()))
            return;
        qInstallMessageHandler(quiet);
        // Made in the working folder: its settings file goes there.
        client = std::make_unique<LocClient>();
        Loc_CoreLayor::registry().locClient = client.get();
        client->global_para.app_name = QStringLiteral("TWR系列:Varn系列(消费级产品)");
    }
    // The client goes (writing its settings file) while its folder is still there.
    ~UdpProductRun() {
        Loc_CoreLayor::registry().locClient = nullptr;
        client.reset();
    }
    UdpProductRun(const UdpProductRun&) = delete;
    UdpProductRun& operator=(const UdpProductRun&) = delete;

    bool isValid() const { return client != nullptr; }

    std::unique_ptr<LocClient> client;

private:
    QTemporaryDir m_dir;
};

} // namespace benchrun
