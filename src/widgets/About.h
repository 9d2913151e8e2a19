// The About box: maker, software version and web-site line. Made per click, frameless,
// deletes itself on close and never keeps the application running.
#pragma once

#include <QWidget>

namespace Ui {
class About;
}

class About : public QWidget {
    Q_OBJECT

public:
    explicit About(QWidget* parent = nullptr);
    ~About() override;

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    Ui::About* ui;
};
