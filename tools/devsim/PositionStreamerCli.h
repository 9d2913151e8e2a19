// The position streamer as a mode of the uwb-devsim program:
//
//   uwb-devsim --positions product|module|old (--pty | --udp PORT [--device-port PORT])
//       [--anchors "x,y,z;x,y,z;..."] [--tags N] [--rate HZ] [--noise M] [--dropout P]
//       [--dropout-keeps-bit] [--seed S] [--wrong-check] [--rounds N] [--device anchor|tag]
//       [--timeout S]
//
// streams the position frames of N tags (addresses 1 to N) walking circles inside the anchor
// layout (default: four anchors at the corners of a 10 x 8 m room, 2.5 m high). --pty prints the
// path of the pseudo-terminal the program opens as its serial port, and now and then, while no
// program has it open, that the frames go nowhere; --udp sends to the program's UDP port on
// 127.0.0.1 from one loopback address per anchor (127.0.0.2, .3, ...), each from the device port.
// The devices answer the settings commands of the TWR views meanwhile, printing each command
// they get. It runs until it is stopped, or for the --rounds or --timeout given. --wrong-check
// spoils the check byte of every position frame, so the program drops them all (a test of how it
// bears a device that sends nothing but bad frames).
#pragma once

#include <QCommandLineOption>
#include <QList>

namespace devsim {

// True when the arguments ask for the position streamer.
bool positionStreamerRequested(int argc, char** argv);
// Its options.
QList<QCommandLineOption> positionStreamerOptions();
// Runs it; the exit status of the program (0 done, 2 bad arguments or no link).
int runPositionStreamer(int argc, char** argv);

} // namespace devsim
