// A simulated AOA device on the master side of a real pseudo-terminal, for the AOA product
// view on its slave side: the 120° anchor or the 360° product in frames (new protocol), or the
// old-protocol anchor in bare lines.
#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "Aoa360Sim.h"
#include "AoaAnchorSim.h"
#include "AoaOldSim.h"
#include "DeviceSim.h"
#include "Loc_client.h"
#include "SerialTool.h"
#include "ServicesFixture.h"
#include "testsupport.h"

namespace testsupport {

struct AoaDeviceLink {
    static constexpr quint64 kAddress = 0xA0A0A0A0A0A0A0A0ull;

    PtyPair pty;
    devsim::PtyLink link{pty.masterFd()};
    std::unique_ptr<devsim::DeviceSim> sim;
    std::unique_ptr<devsim::AoaOldSim> old;
    devsim::AoaAnchorSim* anchor = nullptr;
    devsim::Aoa360Sim* full = nullptr;

    AoaDeviceLink(bool newVersion, bool fullAngle) {
        if (!newVersion) {
            old = std::make_unique<devsim::AoaOldSim>();
            old->serve(&link);
            anchor = old.get();
            return;
        }
        sim = std::make_unique<devsim::DeviceSim>(&link, kAddress);
        if (fullAngle)
            anchor = full = sim->addRole(std::make_unique<devsim::Aoa360Sim>());
        else
            anchor = sim->addRole(std::make_unique<devsim::AoaAnchorSim>());
        anchor->attach(sim.get());
    }

    // Opens the view for the product and protocol and connects the link; the first tag-list
    // requests are awaited.
    template <class View> bool open(View& view, LocClient* client, const QString& product, bool newVersion) {
        client->_serialtool->addPortName(pty.slavePath());
        client->global_para.app_name = product;
        client->global_para.adp_newVersion = newVersion;
        view.showView();
        return connectSerial(client, view.ui->comboBox_2, view.ui->pushButton_connect, pty.slavePath()) &&
               waitCommands(2);
    }

    bool waitCommands(int n, int ms = kEventWaitMs) {
        return waitFor([&] { return anchor->commands().size() >= n; }, ms);
    }
    int framesReceived() const { return sim ? sim->received().size() : 0; }
    // The frame types of what the device received from frame `from` on.
    QList<int> typesFrom(int from) const {
        QList<int> types;
        if (sim)
            for (int i = from; i < sim->received().size(); ++i)
                types << sim->received().at(i).type;
        return types;
    }
};

} // namespace testsupport
