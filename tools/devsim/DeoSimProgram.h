// The DEO device of the uwb-devsim program:
//
//   uwb-devsim --deo anchor|tag|high [--peers 5] [--interval 500] [--address hex] [--timeout S]
//       opens a pseudo-terminal and prints the path of the side the program opens as its serial
//       port; then answers the DEO settings commands (as an anchor, or as a tag), printing each
//       command it gets, and reports its peers every interval, moving them slowly: full reports
//       of 100 slots, or high-rate reports of 20 entries for "high" (the high-performance
//       product, answering as an anchor), until it is stopped or the --timeout given has passed.
#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QStringList>

class QCoreApplication;

namespace devsim {

// Whether the command line asks for the DEO device.
bool wantsDeoDevice(const QStringList& arguments);
// Its options.
QList<QCommandLineOption> deoDeviceOptions();
// Plays the DEO device until it is stopped; the exit status (2 for bad arguments or no link).
int runDeoDevice(QCoreApplication& app);

} // namespace devsim
