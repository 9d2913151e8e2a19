#include "s_twrView.h"

s_twrView::s_twrView(QWidget* parent)
    : ProductView({QStringLiteral(" Brenlow[TWRv3.6.3]"), "twr", ProcessTwr_readData,
                   ProtocolFromSettings | OwnTranslator | AnchorDistanceFrames,
                   QStringLiteral("./config/twr/BasePara_Config.xml")},
                  parent) {
    setUpThinWindow();
}
