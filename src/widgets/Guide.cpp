/*
 * Builds the help window from its designer form and switches its stacked pages: the first radio
 * button's click shows page 0, and so on through the sixth, which shows page 5.
 */
#include "Guide.h"
#include "ui_Guide.h"

Guide::Guide(QWidget* parent) : QWidget(parent), ui(new Ui::Guide) {
    ui->setupUi(this);
    // Opens on the page that the first radio button selects.
    ui->stackedWidget->setCurrentIndex(0);
}

Guide::~Guide() {
    // The form is created in the constructor and owned here.
    delete ui;
}

void Guide::on_radioButton_clicked() {
    ui->stackedWidget->setCurrentIndex(0);
}

void Guide::on_radioButton_2_clicked() {
    ui->stackedWidget->setCurrentIndex(1);
}

void Guide::on_radioButton_3_clicked() {
    ui->stackedWidget->setCurrentIndex(2);
}

void Guide::on_radioButton_4_clicked() {
    ui->stackedWidget->setCurrentIndex(3);
}

void Guide::on_radioButton_5_clicked() {
    ui->stackedWidget->setCurrentIndex(4);
}

void Guide::on_radioButton_6_clicked() {
    ui->stackedWidget->setCurrentIndex(5);
}
