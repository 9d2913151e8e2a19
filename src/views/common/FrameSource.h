// Where the frame being handled came from, and which device an exchange started now is for.
//
// The receive path opens a FrameSource around every frame it hands on: the device on the links
// that sent it (the serial port's, or a UDP sender), or a log being replayed. What a frame may
// do depends on it: a replayed frame shows on the map, in the tables, curves and logs as a live
// one does, but it is never a device's answer (it settles no command, fills no settings page,
// counts in no measurement run and names no live device); a live reply answers only the device
// an exchange was started for.
//
// GUI thread only; sources nest (the innermost counts).
#pragma once

#include <QString>

#include "LinkDevice.h"

class FrameSource {
public:
    FrameSource(const LinkDevice& device, bool replayed);
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    // The source of the frame in hand; null outside the receive path (a caller handing a reply
    // on by itself).
    static const FrameSource* current();

    const LinkDevice device;
    const bool replayed;

private:
    const FrameSource* m_outer;
};

// The device an exchange started now goes to: the one every send on the Console's active
// transport reaches (the chosen UDP client over the network, else the serial port's device).
LinkDevice chosenDevice();

// Whether the device was on an earlier opening of its link than the one now (the port or the
// UDP server was closed since): whatever is on the link now is another device.
bool ofAnEarlierOpening(const LinkDevice& device);
