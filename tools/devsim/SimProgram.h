// What the roles of the uwb-devsim program share on their command lines: how long a role plays
// (until it is stopped, unless --timeout gives a time) and how its options read in the help.
#pragma once

#include <QByteArray>
#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QCommandLineParser;

namespace devsim {

class DeviceLink;

// --pty: the role plays on a pseudo-terminal and prints its path, and the line that starts the
// program with it.
QCommandLineOption ptyOption(const QString& description = QStringLiteral("Open a pseudo-terminal; print its path."));
// --pty for a role that plays on nothing else, so that it may be left out.
QCommandLineOption ptyOnlyOption();

// --address <hex>: the device's 64-bit address, the source of its frames.
QCommandLineOption addressOption();

// --device-port <port>: the UDP port a device sends from and listens on, as a real one has its
// configured port, so that a device started again is the one the program knows. `whose` begins
// its description in the help ("The UDP port the device sends from ...").
QCommandLineOption devicePortOption(const QString& whose);
// The device port --device-port gives, else the one after the program's port (the one before for
// 65535); false for anything but a port number.
bool readDevicePort(const QCommandLineParser& parser, quint16 programPort, quint16* port);
// Ends a UDP role whose device cannot have its port: says so on standard error, naming the
// address and the port; the exit status 2.
int devicePortTaken(const QString& address, quint16 port);

// --timeout <s>: the role stops by itself after that many seconds. It has no default: a device
// plays until it is stopped, as a real one does.
QCommandLineOption timeoutOption(const QString& description = QStringLiteral("Stop after this many seconds."));

// --device anchor|tag: which device answers the settings pages, an anchor or a tag.
QCommandLineOption deviceOption(const QString& description);
// Whether --device asks for a tag; false for anything but anchor or tag.
bool readDevice(const QCommandLineParser& parser, bool* tag);

// The seconds --timeout gives, 0 when it is not given; false for anything but a positive whole
// number.
bool readTimeout(const QCommandLineParser& parser, int* seconds);

// Says on standard output how the run ends and, for a time other than 0, ends the run after it
// (leaveLink()), calling onTimeout first and saying that it stopped.
void scheduleStop(int seconds, DeviceLink* link, const std::function<void()>& onTimeout = {});

// How long a device that ends its run waits at most while none of what it sent is read.
constexpr int kLeaveGraceMs = 3000;
// Ends the run once the program can have read what the device sent last: the link takes nothing
// more, and the application quits as soon as none of its bytes is left unread, or once none has
// been read for kLeaveGraceMs (nobody reads). A pseudo-terminal that closed before its last bytes
// were read would take them with it. Without a link the application quits at once.
void leaveLink(DeviceLink* link);

// Reads the arguments (the program's name first) with the role's own options only. False, with a
// message on standard error, when they hold anything else: another role's option, one misspelt, a
// word that is no option's value, a missing value (an option that takes a value followed by
// another option or by nothing). The caller ends with exit status 2.
bool parseRoleArguments(QCommandLineParser& parser, const QStringList& arguments,
                        const QList<QCommandLineOption>& options, const QString& role);

// Prints a command the device got, without its line end: "command: GETVER".
void printCommand(const QByteArray& text);

// The options as the help lists them: one line each, names and value, what it does and its
// default.
QString describeOptions(const QList<QCommandLineOption>& options);

} // namespace devsim
