// What closing and opening the UDP server leaves behind in the windows that show its state: the
// TWR UDP product's view and the Serial/Network Assistant, both shown and painted, see the server
// opened and closed again and again; each state change sets the start or stop icon of their
// buttons. Measured: the resident memory before and after the cycles, and after the pixmap cache
// is cleared at the end (what the cache held of the icons' pixmaps).
//
// Plain program, loopback only; run under a display (xvfb-run). An optional argument gives the
// number of cycles (default 1300).
#include <QApplication>
#include <QPixmapCache>

#include <algorithm>
#include <cstdio>

#include "Console.h"
#include "NetworkTool.h"
#include "UdpProductRun.h"
#include "s_twrView.h"

namespace {

// Paints every shown window now, as the event loop would after a state change.
void paintAll() {
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->repaint();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1300;
    benchrun::UdpProductRun run;
    if (!run.isValid())
        return 2;
    NetworkTool* tool = run.client->_networktool;
    Console console;
    Loc_CoreLayor::registry().console = &console;

    s_twrView view;
    view.showView();
    console.Console_openView(false);
    paintAll();

    // A few cycles first, so that what is made once for the run is there before the count starts.
    for (int c = 0; c < 3; ++c) {
        tool->openNetworkPort(0);
        paintAll();
        tool->openNetworkPort(0);
        paintAll();
    }
    const qint64 before = benchrun::rssKb();
    for (int c = 0; c < cycles; ++c) {
        tool->openNetworkPort(0);
        if (tool->localPort() == 0)
            return 2;
        paintAll();
        tool->openNetworkPort(0); // closes
        paintAll();
    }
    const qint64 after = benchrun::rssKb();
    QPixmapCache::clear();
    const qint64 cleared = benchrun::rssKb();
    std::printf("%d server cycles: RSS %lld kB before, %lld kB after (%+lld kB, %+.2f kB a cycle); "
                "%lld kB after clearing the pixmap cache (%+lld kB)\n",
                cycles, (long long)before, (long long)after, (long long)(after - before),
                double(after - before) / cycles, (long long)cleared, (long long)(cleared - after));
    Loc_CoreLayor::registry().console = nullptr;
    return 0;
}
