/*
 * Keeps the shared widget style sheets in one table that pairs each Style with the name a form
 * writes in its "formStyle" property and with the sheet text. styleSheet, styleName and
 * styleFromName look that table up by enum or by name, and give an empty string or false when
 * nothing matches. applyFormStyles walks a widget tree after its form is set up and reads each
 * widget's property. It turns the name into a Style and the Style into text, and sets that text as
 * the widget's own sheet. It then re-polishes inner parts that were already polished, so they take
 * the new rules.
 */
#include "FormStyles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace formstyles {

// The dynamic property that applyFormStyles reads; a widget that lacks it is left alone.
const char* const StyleProperty = "formStyle";

namespace {

// One entry of kStyles: the enum value, the name a form writes for it and the sheet text, all
// pointing at string literals that live for the whole program.
struct NamedStyle {
    Style style;
    const char* name;
    const char* text;
};

// Each rule once: a later declaration of the same property would win anyway, and selectors of
// objects that no form has would never apply.
const NamedStyle kStyles[] = {
    {Style::Tab, "tab", R"qss(QTabWidget::pane{
	border: none;
	border-top: 3px solid rgb(0, 78, 161);
	background: rgb(187, 212, 238);
}
QTabWidget#tabWidget::pane{
	border: 1px solid rgb(111, 156, 207);
	background: rgb(232, 241, 252);
	margin-top: -1px;
}
QTabBar{
	border: none;
}
QTabBar::tab{
	border: none;
	border-top-left-radius: 4px;
	border-top-right-radius: 4px;
	color: rgb(255, 255, 255);
	background: rgb(120, 170, 220);
	height: 28px;
	font-weight: normal;
	min-width: 85px;
	margin-right: 5px;
	padding-left: 5px;
	padding-right: 5px;
}
QTabBar::tab:hover{
	background: rgb(80, 130, 180);
}
QTabBar::tab:selected{
	background: rgb(80, 130, 180);
	font-weight: bold;
})qss"},
    {Style::IconButton, "iconButton", R"qss(QPushButton{
	background-color: rgb(120, 170, 220);
	border: none;
}
QPushButton:disabled{
	background-color: rgb(210, 210, 210);
}
QPushButton:hover{
	background-color: rgb(110, 160, 200);
}
QPushButton:pressed{
	background-color: rgb(100, 150, 180);
}
QPushButton::menu-indicator{
	image: none;
})qss"},
    {Style::GroupBox, "groupBox", R"qss(QGroupBox{
	padding-top: 15px;
	border: 1px solid rgb(77, 123, 255);
	border-radius: 15px;
}
QGroupBox::title{
	font-weight: bold;
	font-size: 13px;
	padding: -5px 5px 0px 5px;
})qss"},
    {Style::PushButton, "pushButton", R"qss(QPushButton{
	color: rgb(255, 255, 255);
	font: 11pt "微软雅黑";
	background-color: rgb(0, 170, 255);
	border-top-left-radius: 10px;
	border-top-right-radius: 10px;
	border-bottom-left-radius: 10px;
	border-bottom-right-radius: 10px;
	border: none;
}
QPushButton:disabled{
	background-color: rgb(210, 210, 210);
}
QPushButton:hover{
	background-color: rgb(0, 150, 235);
}
QPushButton:pressed{
	background-color: rgb(0, 130, 210);
}
QPushButton::menu-indicator{
	image: none;
})qss"},
    {Style::PlainPushButton, "plainPushButton", R"qss(QPushButton{
	color: rgb(255, 255, 255);
	font: 11pt "Microsoft YaHei";
	background-color: rgb(0, 170, 255);
	border-top-left-radius: 10px;
	border-top-right-radius: 10px;
	border-bottom-left-radius: 10px;
	border-bottom-right-radius: 10px;
	border: none;
}
QPushButton:hover{
	background-color: rgb(0, 150, 235);
}
QPushButton:pressed{
	background-color: rgb(0, 130, 210);
}
QPushButton::menu-indicator{
	image: none;
})qss"},
    {Style::CheckBox, "checkBox", R"qss(QCheckBox{
	border: none;
}
QCheckBox::indicator{
	width: 20px;
	height: 20px;
}
QCheckBox::indicator:unchecked{
	image: url(:/pic/checkbox_unselected3.png);
}
QCheckBox::indicator:unchecked:pressed{
	image: url(:/pic/checkbox_selected4.png);
}
QCheckBox::indicator:checked{
	image: url(:/pic/checkbox_selected4.png);
}
QCheckBox::indicator:checked:pressed{
	image: url(:/pic/checkbox_unselected3.png);
}
QCheckBox::indicator:disabled{
	image: url(:/pic/checkbox_unenable.png);
})qss"},
    {Style::PlainCheckBox, "plainCheckBox", R"qss(QCheckBox{
	border: none;
}
QCheckBox::indicator{
	width: 20px;
	height: 20px;
}
QCheckBox::indicator:unchecked{
	image: url(:/pic/checkbox_unselected3.png);
}
QCheckBox::indicator:unchecked:pressed{
	image: url(:/pic/checkbox_selected4.png);
}
QCheckBox::indicator:checked{
	image: url(:/pic/checkbox_selected4.png);
}
QCheckBox::indicator:checked:pressed{
	image: url(:/pic/checkbox_unselected3.png);
})qss"},
    {Style::RedCheckBox, "redCheckBox", R"qss(QCheckBox{
	border: none;
	color: rgb(255, 0, 0);
}
QCheckBox::indicator{
	width: 20px;
	height: 20px;
}
QCheckBox::indicator:unchecked{
	image: url(:/pic/checkbox_unselected3.png);
}
QCheckBox::indicator:unchecked:pressed{
	image: url(:/pic/checkbox_selected4.png);
}
QCheckBox::indicator:checked{
	image: url(:/pic/checkbox_selected4.png);
}
QCheckBox::indicator:checked:pressed{
	image: url(:/pic/checkbox_unselected3.png);
}
QCheckBox::indicator:disabled{
	image: url(:/pic/checkbox_unenable.png);
})qss"},
    {Style::SpinBox, "spinBox", R"qss(QSpinBox{
	background-color: rgb(237, 242, 255);
	padding: 1px 2px 1px 2px;
	padding-left: 2px;
	border: 2px solid rgb(77, 123, 255);
	border-radius: 5px;
	font: 9pt;
}
QSpinBox:disabled{
	background-color: rgb(210, 210, 210);
}
QSpinBox::up-button{
	image: url(:/pic/up2.png);
}
QSpinBox::down-button{
	image: url(:/pic/down2.png);
})qss"},
    {Style::DoubleSpinBox, "doubleSpinBox", R"qss(QDoubleSpinBox{
	background-color: rgb(237, 242, 255);
	padding: 1px 2px 1px 2px;
	border: 2px solid rgb(77, 123, 255);
	border-radius: 5px;
	font: 9pt;
}
QDoubleSpinBox::up-button{
	image: url(:/pic/up2.png);
}
QDoubleSpinBox::down-button{
	image: url(:/pic/down2.png);
})qss"},
    {Style::Table, "table", R"qss(QHeaderView{
	border: none;
	border-bottom: 2px solid rgb(77, 123, 255);
	background: transparent;
	min-height: 30px;
}
QHeaderView::section:horizontal{
	border: none;
	color: rgb(2, 65, 132);
	background: transparent;
	padding-left: 5px;
}
QHeaderView::section:horizontal:hover{
	color: white;
	background: rgb(0, 78, 161);
}
QHeaderView::section:horizontal:pressed{
	color: white;
	background: rgb(6, 94, 187);
}
QTableView, QTableWidget{
	border: 1px solid rgb(111, 156, 207);
	background: rgb(224, 238, 255);
	gridline-color: rgb(111, 156, 207);
}
QTableView::item, QTableWidget::item{
	padding-left: 5px;
	padding-right: 5px;
	border: none;
	background: white;
}
QTableView::item:selected, QTableWidget::item:selected, QTableView::item:hover, QTableWidget::item:hover{
	color: #FFFFFF;
	background: #4B4B4D;
}
QTableView::indicator, QTableWidget::indicator{
	width: 20px;
	height: 20px;
}
QTableView::indicator:unchecked, QTableWidget::indicator:unchecked{
	image: url(:/pic/checkbox_unselected3.png);
}
QTableView::indicator:unchecked:pressed, QTableWidget::indicator:unchecked:pressed{
	image: url(:/pic/checkbox_selected4.png);
}
QTableView::indicator:checked, QTableWidget::indicator:checked{
	image: url(:/pic/checkbox_selected4.png);
}
QTableView::indicator:checked:pressed, QTableWidget::indicator:checked:pressed{
	image: url(:/pic/checkbox_unselected3.png);
}
QScrollBar:horizontal{
	height: 20px;
	background: transparent;
	margin: 3px 15px 3px 15px;
}
QScrollBar:vertical{
	width: 20px;
	background: transparent;
	margin: 15px 3px 15px 3px;
}
QScrollBar::handle:horizontal{
	background: rgb(170, 200, 230);
	min-width: 30px;
}
QScrollBar::handle:vertical{
	background: rgb(170, 200, 230);
	min-height: 30px;
}
QScrollBar::handle:hover{
	background: rgb(150, 180, 210);
}
QScrollBar::handle:pressed{
	background: rgb(130, 160, 190);
}
QScrollBar::add-page, QScrollBar::sub-page{
	background: transparent;
}
QScrollBar::sub-line:horizontal{
	width: 15px;
	subcontrol-origin: margin;
	subcontrol-position: left;
	image: url(:/pic/left.png);
}
QScrollBar::add-line:horizontal{
	width: 15px;
	subcontrol-origin: margin;
	subcontrol-position: right;
	image: url(:/pic/right.png);
}
QScrollBar::sub-line:vertical{
	height: 15px;
	subcontrol-origin: margin;
	subcontrol-position: top;
	image: url(:/pic/up2.png);
}
QScrollBar::add-line:vertical{
	height: 15px;
	subcontrol-origin: margin;
	subcontrol-position: bottom;
	image: url(:/pic/down2.png);
}
QScrollBar::sub-line:hover, QScrollBar::add-line:hover{
	background: rgb(170, 200, 230);
})qss"},
};

// Linear search over the table that returns the first entry whose enum matches; null for a value
// with no entry, which the callers turn into an empty string.
const NamedStyle* find(Style style) {
    for (const NamedStyle& s : kStyles)
        if (s.style == style)
            return &s;
    return nullptr;
}

} // namespace

// An empty QString when the style has no entry; the text is read as UTF-8 because the sheet texts
// are not limited to ASCII.
QString styleSheet(Style style) {
    const NamedStyle* s = find(style);
    return s ? QString::fromUtf8(s->text) : QString();
}

// The names are plain ASCII literals, so a Latin-1 read gives them unchanged; empty when the style
// has no entry.
QString styleName(Style style) {
    const NamedStyle* s = find(style);
    return s ? QString::fromLatin1(s->name) : QString();
}

// Exact, case-sensitive comparison against each name in table order, so "IconButton" or an empty
// string matches nothing and returns false. `style` may be null to only test whether a name is
// known; it is written only on success, so on false it keeps what it held.
bool styleFromName(const QString& name, Style* style) {
    for (const NamedStyle& s : kStyles) {
        if (name == QLatin1String(s.name)) {
            if (style)
                *style = s.style;
            return true;
        }
    }
    return false;
}

// Returns how many widgets had their sheet set; unknown names are not counted. Example: a root
// holding one widget named "table" and one named "tabs" gives 1, and the second is reported and
// skipped.
int applyFormStyles(QWidget* root) {
    // A null root styles nothing.
    if (!root)
        return 0;
    // findChildren searches all descendants, not just direct children; the root goes in front so
    // that a form's top widget may carry a style too.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    int styled = 0;
    for (QWidget* w : widgets) {
        const QVariant named = w->property(StyleProperty);
        // A widget whose property was never set yields an invalid QVariant and is skipped without
        // a message.
        if (!named.isValid())
            continue;
        Style style;
        // An unknown name leaves the widget's current sheet untouched.
        if (!styleFromName(named.toString(), &style)) {
            qDebug() << "未知的控件样式" << w->objectName() << named.toString();
            continue;
        }
        // Replaces any sheet the widget already had; Qt applies a widget's sheet to its
        // descendants as well, so a style set on a container reaches the matching widgets inside
        // it.
        w->setStyleSheet(styleSheet(style));
        // setupUi has already polished some of the widget's inner parts (a table's header, for
        // one), and those keep the rules they resolved before the widget had a sheet; polishing
        // them again makes them take the new rules, as if the sheet had been there from the start.
        for (QWidget* part : w->findChildren<QWidget*>()) {
            // A part not yet polished takes the sheet when it is first polished, so only parts
            // polished before this sheet was set need redoing.
            if (!part->testAttribute(Qt::WA_WState_Polished))
                continue;
            QStyle* partStyle = part->style();
            // Unpolish comes before polish so that the style drops what it set up under the old
            // rules before it sets up the new ones.
            partStyle->unpolish(part);
            partStyle->polish(part);
            // The StyleChange event lets the part react to the new rules as it does to any change
            // of style.
            QEvent changed(QEvent::StyleChange);
            QCoreApplication::sendEvent(part, &changed);
        }
        // Counted once per widget, however many inner parts were re-polished.
        ++styled;
    }
    return styled;
}

} // namespace formstyles
