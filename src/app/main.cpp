#include <clocale>

#include "EndSignals.h"
#include "Loc_CoreLayor.h"

int main(int argc, char* argv[]) {
    // Device replies are parsed and logs written with C-style formats: keep the numeric locale "C"
    // (the application object sets it again after QApplication has read the environment).
    std::setlocale(LC_NUMERIC, "C");
    // Before the first window shows: from then on a kill or Ctrl+C ends the run like closing it.
    EndSignals::catchSignals();
    Loc_CoreLayor app(argc, argv);
    EndSignals endSignals;
    return app.exec();
}
