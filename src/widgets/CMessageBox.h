// Small frameless message window: a title on a blue strip, one text, a close and a confirm
// button. It shows itself from the constructor, never blocks and deletes itself on close.
#pragma once

#include <QWidget>

namespace Ui {
class CMessageBox;
}

class CMessageBox : public QWidget {
    Q_OBJECT

public:
    CMessageBox(QString title, QString text, QWidget* parent = nullptr);
    ~CMessageBox() override;

private slots:
    void on_pushButton_2_clicked();
    void on_pushButton_clicked();

private:
    Ui::CMessageBox* ui;
};
