/*
 * Builds a product tree from one table in the interface language and turns a chosen tree path or
 * stored short name back into a product. A single click writes the item's path into the label. A
 * double click, or checking the box, passes a path to product_openView; an English path is first
 * mapped to its Chinese form. product_openView matches the path against kProducts, stores the
 * product's short name and app_auto, shows its view through the registry accessors and closes this
 * window. At start-up, openView feeds the remembered short name through the same method.
 */
#include "SelectView.h"
#include "ui_SelectView.h"

#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "UiLanguage.h"
#include "m_aoaView.h"
#include "m_twrView.h"
#include "m_zaraView.h"
#include "s_aoaView.h"
#include "s_twrView.h"
#include "s_zaraView.h"
#include "t_deoView.h"

#include <QDebug>
#include <QTreeWidgetItem>

namespace {

// Which registry view a product opens; several table rows share one view.
enum class ProductView { MTwr, MAoa, MZara, STwr, SAoa, SZara, TDeo };

// One selectable product: where it sits in the tree (Chinese and English texts), the short
// name stored in app_name (the views compare app_name with these literals) and its view.
struct Product {
    const char* group;
    const char* series; // empty for the modules, which hang directly under their group
    const char* model;
    const char* groupEn;
    const char* seriesEn;
    const char* modelEn;
    const char* shortName;
    ProductView view;
};

// Order matters: buildTree opens a new group or series node whenever the text differs from the
// previous row, so rows of one group and series must stay adjacent or a duplicate node appears;
// lookups take the first matching row.
const Product kProducts[] = {
    {"UWB模组", "", "TWR应用", "UWB Modules", "", "TWR Application", "Dask模组:TWR应用", ProductView::MTwr},
    {"UWB模组", "", "AOA应用", "UWB Modules", "", "AOA Application", "Dask模组:AOA应用", ProductView::MAoa},
    {"UWB模组", "", "ZARA应用", "UWB Modules", "", "ZARA Application", "Dask模组:ZARA应用", ProductView::MZara},
    {"UWB产品", "TWR系列", "Kestro系列(开发板)", "UWB Products", "TWR Series", "Kestro Series (Development Board)",
     "TWR系列:Kestro系列(开发板)", ProductView::STwr},
    {"UWB产品", "TWR系列", "Kestro系列(高性能产品)", "UWB Products", "TWR Series",
     "Kestro Series (High Performance Product)", "TWR系列:Kestro系列(高性能产品)", ProductView::STwr},
    {"UWB产品", "TWR系列", "Varn系列(消费级产品)", "UWB Products", "TWR Series", "Varn Series (Consumer Product)",
     "TWR系列:Varn系列(消费级产品)", ProductView::STwr},
    {"UWB产品", "AOA系列", "开发板(验证级产品)", "UWB Products", "AOA Series",
     "Development Board (Validation Product)", "AOA系列:开发板(验证级产品)", ProductView::SAoa},
    {"UWB产品", "AOA系列", "Lumo系列(消费级产品)", "UWB Products", "AOA Series", "Lumo Series (Consumer Product)",
     "AOA系列:Lumo系列(消费级产品)", ProductView::SAoa},
    {"UWB产品", "AOA系列", "Fenra系列(消费级产品)", "UWB Products", "AOA Series", "Fenra Series (Consumer Product)",
     "AOA系列:Fenra系列(消费级产品)", ProductView::SAoa},
    {"UWB产品", "DEO系列", "Kestro系列(开发板)", "UWB Products", "DEO Series", "Kestro Series (Development Board)",
     "DEO系列:Kestro系列(开发板)", ProductView::TDeo},
    {"UWB产品", "DEO系列", "Kestro系列(高性能产品)", "UWB Products", "DEO Series",
     "Kestro Series (High Performance Product)", "DEO系列:Kestro系列(高性能产品)", ProductView::TDeo},
    {"UWB产品", "DEO系列", "Varn系列(消费级产品)", "UWB Products", "DEO Series", "Varn Series (Consumer Product)",
     "DEO系列:Varn系列(消费级产品)", ProductView::TDeo},
    {"UWB产品", "ZARA系列", "Dask系列", "UWB Products", "ZARA Series", "Dask Series", "ZARA系列:Dask系列",
     ProductView::SZara},
};

// RTK devices appear in the tree but are not products: they open nothing, and an English text
// naming their group maps to kRtkFlag, which product_openView rejects.
const char* const kRtkGroup = "RTK产品";
const char* const kRtkGroupEn = "RTK Products";
const char* const kRtkDevices[] = {"RTK产品-Pirel", "RTK产品-Sovan", "RTK产品-Tresk", "RTK产品-Welby"};
const char* const kRtkDevicesEn[] = {"Device-Pirel", "Device-Sovan", "Device-Tresk", "Device-Welby"};
const char* const kRtkNotice = "请联系我们,下载RTK专用版本!";
const char* const kRtkNoticeEn = "Please contact us to download the RTK dedicated version!";
const char* const kRtkFlag = "RTK_SPECIAL_FLAG";

QString u(const char* text) {
    return QString::fromUtf8(text);
}

bool english() { return interfaceIsEnglish(); }

// With an empty series the path has two parts, e.g. "UWB模组:TWR应用"; this is the form a Chinese
// double click builds.
QString chinesePath(const Product& p) {
    return *p.series ? u(p.group) + ':' + u(p.series) + ':' + u(p.model) : u(p.group) + ':' + u(p.model);
}

// For example "UWB Products:TWR Series:Varn Series (Consumer Product)", as the English tree's
// three levels joined by ':'.
QString englishPath(const Product& p) {
    return *p.seriesEn ? u(p.groupEn) + ':' + u(p.seriesEn) + ':' + u(p.modelEn) : u(p.groupEn) + ':' + u(p.modelEn);
}

// A view missing from the registry is skipped silently; the caller still reports success and
// closes the selection.
void showProductView(ProductView view) {
    switch (view) {
    case ProductView::MTwr:
        if (auto* v = Loc_CoreLayor::mtwrView())
            v->showView();
        break;
    case ProductView::MAoa:
        if (auto* v = Loc_CoreLayor::maoaView())
            v->showView();
        break;
    case ProductView::MZara:
        if (auto* v = Loc_CoreLayor::mdstoView())
            v->showView();
        break;
    case ProductView::STwr:
        if (auto* v = Loc_CoreLayor::stwrView())
            v->showView();
        break;
    case ProductView::SAoa:
        if (auto* v = Loc_CoreLayor::saoaView())
            v->showView();
        break;
    case ProductView::SZara:
        if (auto* v = Loc_CoreLayor::sdstoView())
            v->showView();
        break;
    case ProductView::TDeo:
        if (auto* v = Loc_CoreLayor::tdeoView())
            v->showView();
        break;
    }
}

// Builds the product tree in one language: groups, their items and series, the series' models.
void buildTree(QTreeWidget* tree, bool en) {
    auto child = [](QTreeWidgetItem* parent, const QString& text) {
        auto* item = new QTreeWidgetItem(parent);
        item->setText(0, text);
        return item;
    };
    QTreeWidgetItem* group = nullptr;
    QTreeWidgetItem* series = nullptr;
    QString groupText, seriesText;
    for (const Product& p : kProducts) {
        const QString g = u(en ? p.groupEn : p.group);
        const QString s = u(en ? p.seriesEn : p.series);
        // A new group also resets the series, so a series name repeated under another group gets
        // its own node.
        if (!group || g != groupText) {
            group = new QTreeWidgetItem(tree);
            group->setText(0, g);
            groupText = g;
            series = nullptr;
            seriesText.clear();
        }
        QTreeWidgetItem* parent = group;
        // Rows with no series hang their model directly under the group.
        if (!s.isEmpty()) {
            if (!series || s != seriesText) {
                series = child(group, s);
                seriesText = s;
            }
            parent = series;
        }
        child(parent, u(en ? p.modelEn : p.model));
    }
    // Appended after every product, with the four devices of the two RTK arrays.
    QTreeWidgetItem* rtk = new QTreeWidgetItem(tree);
    rtk->setText(0, u(en ? kRtkGroupEn : kRtkGroup));
    for (int i = 0; i < 4; ++i)
        child(rtk, u(en ? kRtkDevicesEn[i] : kRtkDevices[i]));
}

} // namespace

SelectView::SelectView(QWidget* parent) : QWidget(parent), ui(new Ui::SelectView) {
    ui->setupUi(this);
    setAttribute(Qt::WA_QuitOnClose, true);
    updateUIText();
}

SelectView::~SelectView() {
    delete ui;
}

// app_auto with an unknown name falls through to showing the window.
void SelectView::openView() {
    const global_para_t& g = Loc_CoreLayor::locClient()->global_para;
    if (g.app_auto) {
        if (product_openView(g.app_name, true))
            return;
        // A remembered name that denotes no product (an edited settings file): ask the user
        // instead of running without any window.
        qDebug() << "app_name names no product:" << g.app_name;
    }
    show();
}

bool SelectView::product_openView(QString product_name, bool app_auto) {
    if (product_name == QLatin1String(kRtkFlag))
        return false;

    const Product* found = nullptr;
    const QString modules = QStringLiteral("UWB模组:");
    const QString products = QStringLiteral("UWB产品:");
    // contains and remove act anywhere in the text, not only at its start, and remove strips every
    // occurrence.
    if (product_name.contains(modules)) {
        const QString rest = QString(product_name).remove(modules);
        for (const Product& p : kProducts) {
            // Only module rows (no series, group "UWB模组") qualify: "UWB模组:AOA应用" leaves "AOA应用"
            // and selects the MAoa row.
            if (!*p.series && u(p.group) + ':' == modules && rest == u(p.model)) {
                found = &p;
                break;
            }
        }
    } else if (product_name.contains(products)) {
        QString rest = QString(product_name).remove(products);
        // The first series contained in the rest decides; for example "UWB产品:TWR系列:Varn系列(消费级产品)"
        // leaves "Varn系列(消费级产品)" after "TWR系列:" is removed.
        static const char* const seriesOrder[] = {"TWR系列", "AOA系列", "DEO系列", "ZARA系列"};
        for (const char* series : seriesOrder) {
            const QString prefix = u(series) + ':';
            if (!rest.contains(prefix))
                continue;
            rest.remove(prefix);
            for (const Product& p : kProducts) {
                if (u(p.series) == u(series) && rest == u(p.model)) {
                    found = &p;
                    break;
                }
            }
            break; // the first series named decides; no other is tried
        }
    }
    // A short name such as "Dask模组:TWR应用" contains neither prefix and is matched only here.
    if (!found) {
        // A stored short name, as the remembered product at start-up.
        for (const Product& p : kProducts) {
            if (product_name == u(p.shortName)) {
                found = &p;
                break;
            }
        }
    }
    if (!found)
        return false;

    global_para_t& g = Loc_CoreLayor::locClient()->global_para;
    g.app_auto = app_auto;
    // The short name is stored whatever form of name came in, so the next start-up matches it
    // through the fallback above.
    g.app_name = u(found->shortName);
    showProductView(found->view);
    // The view is shown before this window closes, so closing it does not leave the application
    // without a visible window.
    close();
    return true;
}

void SelectView::refreshLanguage() {
    updateUIText();
}

// The Chinese tree is rebuilt expanded; the English one is rebuilt collapsed by
// updateTreeWidgetText.
void SelectView::updateUIText() {
    if (english()) {
        ui->checkBox->setText(QStringLiteral("Remember Selection / Open"));
        updateTreeWidgetText();
    } else {
        ui->checkBox->setText(QStringLiteral("记住选择/打开"));
        ui->treeWidget->clear();
        buildTree(ui->treeWidget, false);
        ui->treeWidget->expandAll();
    }
}

void SelectView::updateTreeWidgetText() {
    if (!english())
        return;
    ui->treeWidget->clear();
    buildTree(ui->treeWidget, true);
    ui->treeWidget->collapseAll();
}

// Maps a displayed English path to the Chinese path that product_openView parses; in Chinese mode
// the text passes through unchanged.
QString SelectView::getChineseProductName(const QString& displayText) {
    if (!english())
        return displayText;
    for (const Product& p : kProducts) {
        if (displayText == englishPath(p))
            return chinesePath(p);
    }
    // Any English text naming the RTK group, device or not, becomes the flag that opens nothing.
    if (displayText.contains(QLatin1String(kRtkGroupEn)))
        return QLatin1String(kRtkFlag);
    // A bare group name maps to its Chinese group, which product_openView then rejects as naming
    // no product.
    if (displayText == QLatin1String("UWB Modules"))
        return QStringLiteral("UWB模组");
    if (displayText == QLatin1String("UWB Products"))
        return QStringLiteral("UWB产品");
    return displayText;
}

// Only leaves set the label: a module or RTK device under a top-level group, or a model three
// levels down under UWB Products; series items and group items leave it as it was.
void SelectView::on_treeWidget_itemClicked(QTreeWidgetItem* item, int column) {
    if (!item || !item->parent())
        return;
    const bool en = english();
    QTreeWidgetItem* parent = item->parent();
    if (!parent->parent()) {
        const QString group = parent->text(column);
        if (group == u(en ? "UWB Modules" : "UWB模组"))
            ui->label->setText(QStringLiteral("%1:%2").arg(group, item->text(column)));
        else if (group == u(en ? kRtkGroupEn : kRtkGroup))
            ui->label->setText(u(en ? kRtkNoticeEn : kRtkNotice));
        return;
    }
    QTreeWidgetItem* group = parent->parent();
    if (!group->parent() && group->text(column) == u(en ? "UWB Products" : "UWB产品"))
        ui->label->setText(QStringLiteral("%1:%2:%3").arg(group->text(column), parent->text(column), item->text(column)));
}

void SelectView::on_treeWidget_itemDoubleClicked(QTreeWidgetItem* item, int column) {
    if (!item || !item->parent())
        return;
    QTreeWidgetItem* parent = item->parent();
    QString path;
    // An item under a top-level group builds a two-part path; a series item double-clicked under
    // UWB Products gives e.g. "UWB产品:TWR系列", which matches no product, so nothing opens.
    if (!parent->parent()) {
        // Either language's RTK group name stops here, since the English path would otherwise map
        // to the flag anyway.
        if (parent->text(column) == QLatin1String(kRtkGroupEn) || parent->text(column) == u(kRtkGroup))
            return;
        path = QStringLiteral("%1:%2").arg(parent->text(column), item->text(column));
    } else {
        path = QStringLiteral("%1:%2:%3").arg(parent->parent()->text(column), parent->text(column), item->text(column));
    }
    if (english())
        path = getChineseProductName(path);
    product_openView(path, false);
}

// Only checking acts; the label holds the path from the last single click, and an empty or
// unmatched label opens nothing while the box stays checked.
void SelectView::on_checkBox_clicked() {
    if (!ui->checkBox->isChecked())
        return;
    const bool en = english();
    QString text = ui->label->text();
    if (text.contains(u(en ? kRtkNoticeEn : kRtkNotice)))
        return;
    if (en)
        text = getChineseProductName(text);
    product_openView(text, true);
}
