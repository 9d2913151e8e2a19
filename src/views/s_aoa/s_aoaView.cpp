#include "s_aoaView.h"

s_aoaView::s_aoaView(QWidget* parent)
    : ProductView({QStringLiteral(" Brenlow [AOAv3.6.3]"), "aoa", ProcessAOA_readData, ProtocolFromSettings,
                   QStringLiteral("./config/maoa/BasePara_Config.xml"), BaseParaLayout::Aoa},
                  parent) {
    setUpThinWindow();
}
