// A device at the other end of the links: the one on the serial port, or one UDP client, known
// by the address the UDP link keys it under.
//
// An exchange with a device (a batch of settings commands, the save that follows a write) is
// sent to the device it was started for and takes answers from that device only, whatever the
// user picks meanwhile; two devices are the same when they are on the same link at the same
// address. A UDP device whose address is empty is no device: nothing is sent to it, and no
// datagram, which always names its sender, comes from it.
#pragma once

#include <QString>

struct LinkDevice {
    bool udp = false; // a UDP client; else the serial port's device
    QString client;   // the UDP client's address (empty for the serial port)

    static LinkDevice serial() { return LinkDevice(); }
    static LinkDevice udpClient(const QString& address) { return LinkDevice{true, address}; }
    // The device a frame came from, by the sender the receive path names: a UDP sender's address,
    // empty for the serial link.
    static LinkDevice sender(const QString& client) {
        return client.isEmpty() ? serial() : udpClient(client);
    }

    bool operator==(const LinkDevice& other) const { return udp == other.udp && client == other.client; }
    bool operator!=(const LinkDevice& other) const { return !(*this == other); }
};
