// Help window: six pages chosen by a row of radio buttons. One instance lives for the whole
// run; closing it only hides it, so it reopens on the page last chosen.
#pragma once

#include <QWidget>

namespace Ui {
class Guide;
}

class Guide : public QWidget {
    Q_OBJECT

public:
    explicit Guide(QWidget* parent = nullptr);
    ~Guide() override;

private slots:
    void on_radioButton_clicked();
    void on_radioButton_2_clicked();
    void on_radioButton_3_clicked();
    void on_radioButton_4_clicked();
    void on_radioButton_5_clicked();
    void on_radioButton_6_clicked();

private:
    Ui::Guide* ui;
};
