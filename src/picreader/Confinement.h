// What the picture reader may do once it decodes: a decoder taken over by a hostile picture gets
// no more than the decoding needs.
//
// The program starts the reader without new privileges and without its own (an unprivileged
// user where it runs as root, no capabilities), in a process group of its own, with a minimal
// environment and only its picture and memfd descriptors (see PictureReader.h). Here the
// reader loads the image plugins of the formats read, while it may still open files, and then
// installs a system-call filter: memory, the descriptors it holds, threads of its own (Qt
// converts large pictures on several), its end. Starting a process or a program kills it; any
// other call fails with EPERM (opening a file, a socket, a signal to another process), as it
// would where the system refuses it, so that Qt goes on where a call it makes lazily fails.
#pragma once

#include <QString>

namespace picturereader {

// Keeps other processes of the reader's user out of it: none may trace it, read its memory or open
// its descriptors (the picture, which its user may be unable to open by its path) through /proc,
// and no core file of it is left for its user. The reader of a program run as root runs as an
// unprivileged user that other programs may run as too. The program starts it so from its exec on
// (from a copy of it its user may not read); this keeps it so where it runs from a file its user
// may read. Called as the reader starts, and again by confine().
//
// Whether no process traces it: one that attached while it was still dumpable (from its exec,
// where it runs from a file its user may read) stays attached whatever it does now, so the reader
// ends where this is false. False too where it cannot tell (no /proc): the program itself needs
// /proc to watch it. A tracer the system does not name to it (one in a process namespace above the
// one of /proc) goes unseen.
bool keepOthersOut();

// Loads the image plugins and installs the filter; whether it is installed (why not in `why`).
bool confine(QString* why);

} // namespace picturereader
