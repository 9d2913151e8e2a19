#include "t_amtView.h"

#include "ui_t_amtView.h"

t_amtView::t_amtView(QWidget* parent) : QWidget(parent), ui(new Ui::t_amtView) { ui->setupUi(this); }

t_amtView::~t_amtView() { delete ui; }
