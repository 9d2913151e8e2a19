// A device at the other end of the links: the one on the serial port, or one UDP client, known
// by the address the UDP link keys it under; either as it is on the link's current opening.
//
// An exchange with a device (a batch of settings commands, the save that follows a write, an
// anchor self-positioning run) is sent to the device it was started for and takes answers from
// that device only, whatever the user picks meanwhile; two devices are the same when they are on
// the same link at the same address during the same opening of that link. Once the port is
// closed, or the UDP server, the device that was on it is gone: whatever comes on the link after
// it opens again (another device plugged in, the same cable moved to another board) is another
// device, and nothing meant for the first reaches it. A UDP device whose address is empty is no
// device: nothing is sent to it, and no datagram, which always names its sender, comes from it.
#pragma once

#include <QString>

struct LinkDevice {
    bool udp = false;    // a UDP client; else the serial port's device
    QString client;      // the UDP client's address (empty for the serial port)
    quint64 session = 0; // the opening of its link it was on (SerialTool/NetworkTool::session())

    static LinkDevice serialPort(quint64 session) { return LinkDevice{false, QString(), session}; }
    static LinkDevice udpClient(const QString& address, quint64 session) {
        return LinkDevice{true, address, session};
    }

    bool operator==(const LinkDevice& other) const {
        return udp == other.udp && client == other.client && session == other.session;
    }
    bool operator!=(const LinkDevice& other) const { return !(*this == other); }
};
