// The receive path of a product view, cut down to what the firmware update needs: the bytes
// of the serial link (or of the replay worker) go through the new-generation decoder, and
// every firmware frame's payload goes to Upgrade's serial responder; datagrams of the UDP link
// go through a decoder per client to the network responder with the frame's source address.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstring>

#include "Command.h"
#include "Loc_CoreLayor.h"
#include "Upgrade.h"

// Connect it with lambdas: connect(tool, &SerialTool::ready_to_readData, ctx,
// [&](QByteArray d) { path.serial_readData(d); }).
class OtaPath {
public:
    int framesSeen = 0;

    void serial_readData(QByteArray data) {
        for (const char byte : data) {
            if (!ProcessTwr_readData(true, uint8_t(byte), m_buf, &m_len, &m_flag))
                continue;
            const int n = m_len & PENDING_LEN_MASK;
            dispatch(false, 0, QString(), reinterpret_cast<const uint8_t*>(m_buf), n);
            m_len = 0;
            std::memset(m_buf, 0, sizeof m_buf);
        }
    }

    void network_readData(QString client, QByteArray data) {
        Client& c = m_clients[client];
        for (const char byte : data) {
            if (!ProcessTwr_readData(true, uint8_t(byte), c.buf, &c.len, &c.flag))
                continue;
            const int n = c.len & PENDING_LEN_MASK;
            const uint8_t* frame = reinterpret_cast<const uint8_t*>(c.buf);
            dispatch(true, frame_source_addr(frame, n), client, frame, n);
            c.len = 0;
            std::memset(c.buf, 0, sizeof c.buf);
        }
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

    struct Client {
        char buf[1024] = {};
        uint16_t len = 0;
        Rx_Uart_Flag_t flag;
    };
    char m_buf[1024] = {};
    uint16_t m_len = 0;
    Rx_Uart_Flag_t m_flag;
    QMap<QString, Client> m_clients;
};
