#include "t_amtView.h"

#include "FormStyles.h"
#include "ui_t_amtView.h"

t_amtView::t_amtView(QWidget* parent) : QWidget(parent), ui(new Ui::t_amtView) {
    ui->setupUi(this);
    // The form names the shared style of each widget; the texts come from the one definition.
    formstyles::applyFormStyles(this);
}

t_amtView::~t_amtView() { delete ui; }
