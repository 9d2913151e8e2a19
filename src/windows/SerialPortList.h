// The port list of a serial row, the Assistant's or a view's. Every row drives the one serial
// link: while a port is open, each list names that port, so that closing and opening again
// from any row reopens the port that was open.
#pragma once

#include "struct_def.h"

class QComboBox;
class SerialTool;

namespace portlist {

// Refills the list with the ports of the link's last enumeration, in their order; while a port
// is open the list names it.
void refill(QComboBox* list, SerialTool* tool);
// Shows a new state of the link: while a port is open the list names it and is locked; otherwise
// the list is usable and keeps naming the port it named.
void showState(QComboBox* list, SerialTool* tool, ConnectionState state);

} // namespace portlist
