/*
 * Frameless About window that deletes itself on close; both buttons only close it.
 */
#include "About.h"
#include "ui_About.h"

About::About(QWidget* parent) : QWidget(parent), ui(new Ui::About) {
    ui->setupUi(this);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // Named in the task bar as in its header.
    setWindowTitle(ui->label_4->text().trimmed());
    // The version label is set in code, replacing the form's text.
    ui->label_6->setText(QStringLiteral("v3.6.3"));
}

About::~About() {
    delete ui;
}

void About::on_pushButton_clicked() {
    close();
}

void About::on_pushButton_2_clicked() {
    close();
}
