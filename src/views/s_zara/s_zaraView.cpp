/*
 * Passes ZaraView the product name, settings file path and ZARA keyword table, then builds its
 * generated form and hands it over.
 */
#include "s_zaraView.h"

#include "ui_s_zaraView.h"

namespace {

// The product view's reply keywords: the ZARA table.
const char* const (&m_zara_cmd)[ZaraKeywordCount] = zara_cmd_keywords;

} // namespace

s_zaraView::s_zaraView(QWidget* parent)
    : ZaraView(QStringLiteral("ZARA系列:Dask系列"), QStringLiteral("./config/zara/BasePara_Config.xml"), m_zara_cmd,
               parent) {}

s_zaraView::~s_zaraView() = default;

void s_zaraView::buildForm() {
    // setupUi runs first so the widgets exist before setUpZara receives them.
    ui->setupUi(this);
    setUpZara(zaraFormOf(ui.get()));
}
