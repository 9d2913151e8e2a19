// Listening sockets on 127.0.0.1 for the engine hosts of the tests and benchmarks, made with the
// system's calls where Qt offers no way to set what must be set before the socket listens.
#pragma once

#include <QtGlobal>

class QTcpServer;

namespace devsim {

// Binds `fd` to 127.0.0.1 on `port` (0: any free port); the bound port, or 0.
quint16 bindLoopback(int fd, quint16 port);

// Makes `server` listen on 127.0.0.1 (any free port) with a receive buffer of `receiveBuffer`
// bytes (as the system counts them: it doubles the figure for its own bookkeeping) that every
// connection it accepts inherits. So what a connection may hold toward its reader is the host's
// choice: left to the system, a connection whose reader lags grows its buffer up to the system's
// largest (net.ipv4.tcp_rmem, 32 MiB on some machines). False where it cannot listen.
bool listenLoopback(QTcpServer* server, int receiveBuffer);

} // namespace devsim
