#include "s_zaraView.h"

s_zaraView::s_zaraView(QWidget* parent)
    : ProductView({QStringLiteral(" Brenlow[ZARAv3.6.3]"), "zara", ProcessDEO_readData, 0,
                   QStringLiteral("./config/zara/BasePara_Config.xml"), BaseParaLayout::Distance},
                  parent) {
    setUpThinWindow();
}
