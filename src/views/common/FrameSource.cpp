/*
 * Keeps a stack of nested scoped sources for the frame being handled, and asks the Console for the
 * chosen device and the link's current session.
 */
#include "FrameSource.h"

#include "Console.h"
#include "Loc_CoreLayor.h"

namespace {

const FrameSource* g_current = nullptr; // GUI thread only

} // namespace

// Each source remembers the one it covers and puts it back when destroyed, so sources must end in
// the reverse order of their creation, as scoped locals do.
FrameSource::FrameSource(const LinkDevice& device, bool replayed)
    : device(device), replayed(replayed), m_outer(g_current) {
    g_current = this;
}

FrameSource::~FrameSource() {
    g_current = m_outer;
}

const FrameSource* FrameSource::current() {
    return g_current;
}

LinkDevice chosenDevice() {
    const Console* console = Loc_CoreLayor::console();
    return console ? console->chosenDevice() : LinkDevice();
}

bool ofAnEarlierOpening(const LinkDevice& device) {
    return device.session != Console::sessionOf(device.udp);
}
