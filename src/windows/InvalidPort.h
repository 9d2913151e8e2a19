// The warning shown when a port the user typed is refused.
#pragma once

#include <QString>

// Tells the user, in the interface's language, that `text` is no port from 1 to 65535.
void warnInvalidPort(const QString& text);
