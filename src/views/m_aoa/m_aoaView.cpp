#include "m_aoaView.h"

m_aoaView::m_aoaView(QWidget* parent)
    : ProductView({QStringLiteral(" Brenlow [AOAv3.6.3]"), "aoa", ProcessAOA_readData, 0,
                   QStringLiteral("./config/aoa/BasePara_Config.xml"), BaseParaLayout::Aoa},
                  parent) {
    setUpThinWindow();
}
