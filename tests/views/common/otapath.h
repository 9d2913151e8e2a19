// The receive path of a product view, cut down to what the firmware update needs: the bytes
// of the serial link (or of the replay worker) go through the new-generation decoder, and
// every firmware frame's payload goes to Upgrade's serial responder; datagrams of the UDP link
// go through a decoder per client to the network responder with the frame's source address.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include "Command.h"
#include "Loc_CoreLayor.h"
#include "Upgrade.h"
#include "ViewSupport.h"

// Connect it with lambdas: connect(tool, &SerialTool::ready_to_readData, ctx,
// [&](QByteArray d) { path.serial_readData(d); }).
class OtaPath {
public:
    int framesSeen = 0;

    void serial_readData(QByteArray data) {
        viewsupport::feedBytes(m_rx, data, true, ProcessTwr_readData, [this](const CommunicationData_t& f) {
            dispatch(false, 0, QString(), reinterpret_cast<const uint8_t*>(f.buf), f.len);
        });
    }

    void network_readData(QString client, QByteArray data) {
        viewsupport::feedBytes(m_clients[client], data, true, ProcessTwr_readData,
                               [&](const CommunicationData_t& f) {
                                   const uint8_t* frame = reinterpret_cast<const uint8_t*>(f.buf);
                                   dispatch(true, frame_source_addr(frame, f.len), client, frame, f.len);
                               });
    }

private:
    void dispatch(bool network, quint64 source, const QString& client, const uint8_t* frame, int n) {
        ++framesSeen;
        const int type = frame_type(frame, n);
        if (type != Cmd_Type_uwb_Firmware_update && type != Cmd_Type_cloud_Firmware_update)
            return;
        Upgrade* upgrade = Loc_CoreLayor::upgrade();
        if (!upgrade)
            return;
        const int len = frame_payload_len(frame, n);
        if (network)
            upgrade->processOTAData(source, client, frame_payload(frame), len, type);
        else
            upgrade->processOTAData(frame_payload(frame), len, type);
    }

    viewsupport::RxState m_rx;
    QMap<QString, viewsupport::RxState> m_clients;
};
