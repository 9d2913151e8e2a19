/*
 * Gives the shared ZaraView this module's product title, settings file and ZARA keyword table, and
 * binds its own generated form in buildForm.
 */
#include "m_zaraView.h"

#include "ui_m_zaraView.h"

namespace {

// The module view's reply keywords: the ZARA table.
const char* const (&s_zara_cmd)[ZaraKeywordCount] = zara_cmd_keywords;

} // namespace

m_zaraView::m_zaraView(QWidget* parent)
    : ZaraView(QStringLiteral("Dask模组:ZARA应用"), QStringLiteral("./config/mdsto/BasePara_Config.xml"), s_zara_cmd,
               parent) {}

m_zaraView::~m_zaraView() = default;

void m_zaraView::buildForm() {
    ui->setupUi(this);
    setUpZara(zaraFormOf(ui.get()));
}
