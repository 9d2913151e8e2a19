#include "m_zaraView.h"

m_zaraView::m_zaraView(QWidget* parent)
    : ProductView({QStringLiteral(" Brenlow[ZARAv3.6.3]"), "zara", ProcessDEO_readData, 0,
                   QStringLiteral("./config/mdsto/BasePara_Config.xml"), BaseParaLayout::Distance},
                  parent) {
    setUpThinWindow();
}
