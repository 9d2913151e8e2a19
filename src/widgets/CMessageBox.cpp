#include "CMessageBox.h"
#include "ui_CMessageBox.h"

#include <QDebug>

CMessageBox::CMessageBox(QString title, QString text, QWidget* parent) : QWidget(parent), ui(new Ui::CMessageBox) {
    ui->setupUi(this);
    // A message left open must never keep the program running once the last view is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->label_4->setText(title);
    // Named in the task bar as in its header.
    setWindowTitle(title.trimmed());
    ui->label_5->setText(text);
    show();
    activateWindow();
}

CMessageBox::~CMessageBox() {
    qDebug() << "析构";
    delete ui;
}

void CMessageBox::on_pushButton_2_clicked() {
    close();
}

void CMessageBox::on_pushButton_clicked() {
    close();
}
