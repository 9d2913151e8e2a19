#include "m_twrView.h"

m_twrView::m_twrView(QWidget* parent)
    : ProductView({QStringLiteral(" Brenlow[TWRv3.6.3]"), "twr", ProcessTwr_readData,
                   OwnTranslator | AnchorDistanceFrames, QStringLiteral("./config/mtwr/BasePara_Config.xml")},
                  parent) {
    setUpThinWindow();
}
