#include <clocale>

#include "Loc_CoreLayor.h"

int main(int argc, char* argv[]) {
    // Device replies are parsed and logs written with C-style formats: keep the numeric locale "C"
    // (the application object sets it again after QApplication has read the environment).
    std::setlocale(LC_NUMERIC, "C");
    Loc_CoreLayor app(argc, argv);
    return app.exec();
}
