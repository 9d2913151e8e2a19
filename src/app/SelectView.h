// Product selection window: a tree of product families and models. Choosing a product stores
// its short name (app_name) and app_auto in the global settings, opens its view and closes
// the selection for good.
#pragma once

#include <QString>
#include <QWidget>

class QTreeWidgetItem;

namespace Ui {
class SelectView;
}

class SelectView : public QWidget {
    Q_OBJECT

public:
    explicit SelectView(QWidget* parent = nullptr);
    ~SelectView() override;

    // At start-up: opens the remembered product when app_auto is set, else shows the window.
    void openView();
    // Opens the product that product_name denotes (a tree path or a stored short name) and
    // stores app_auto; names that denote no product change nothing.
    // Returns whether a product was opened.
    bool product_openView(QString product_name, bool app_auto);
    void refreshLanguage();

private slots:
    void on_treeWidget_itemClicked(QTreeWidgetItem* item, int column);
    void on_treeWidget_itemDoubleClicked(QTreeWidgetItem* item, int column);
    void on_checkBox_clicked();

private:
    void updateUIText();
    void updateTreeWidgetText();
    QString getChineseProductName(const QString& displayText);

    Ui::SelectView* ui;
};
