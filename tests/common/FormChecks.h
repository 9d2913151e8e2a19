// Checks of a form's field against what the form is meant to hold when it is built: range and
// value of spin boxes and sliders, check state, combo index, text, a table's column count.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QApplication>
#include <QtTest>

namespace testsupport {

// A label's text as the user reads it (forms word some labels as rich text).
inline QString plainText(const QLabel* label) {
    return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
}

// Compares what applies to the widget's kind; an invalid value skips the value check of combo
// boxes and labels. Call with QVERIFY(checkField(...)) so a failure stops the test function.
inline bool checkField(QWidget* w, double minimum, double maximum, const QVariant& value) {
    auto same = [](double a, double b) { return qFuzzyCompare(a + 1.0, b + 1.0); };
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        return spin->minimum() == minimum && spin->maximum() == maximum && spin->value() == value.toInt();
    if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w))
        return same(dspin->minimum(), minimum) && same(dspin->maximum(), maximum) &&
               same(dspin->value(), value.toDouble());
    if (auto* slider = qobject_cast<QSlider*>(w))
        return slider->minimum() == minimum && slider->maximum() == maximum && slider->value() == value.toInt();
    if (auto* bar = qobject_cast<QProgressBar*>(w))
        return bar->value() == value.toInt();
    if (auto* check = qobject_cast<QCheckBox*>(w))
        return check->isChecked() == value.toBool();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return !value.isValid() || combo->currentIndex() == value.toInt();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text() == value.toString();
    if (auto* label = qobject_cast<QLabel*>(w))
        return !value.isValid() || plainText(label) == value.toString();
    if (auto* table = qobject_cast<QTableWidget*>(w))
        return table->columnCount() == value.toInt();
    return true;
}

// A table cell's text; "<none>" where the cell has no item.
inline QString cell(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// The first of `cells` ("<column>=<text>") that the table's row does not show, as "column c:
// text shown"; empty when the row shows them all.
inline QString cellMismatch(const QTableWidget* table, int row, const QStringList& cells) {
    for (const QString& c : cells) {
        const int column = c.section(QLatin1Char('='), 0, 0).toInt();
        if (cell(table, row, column) != c.section(QLatin1Char('='), 1))
            return QStringLiteral("column %1: %2").arg(column).arg(cell(table, row, column));
    }
    return QString();
}

// Where a cell's check box is drawn, as the table's delegate finds it.
inline QPoint checkBoxAt(QTableWidget* table, const QTableWidgetItem* item) {
    QStyleOptionViewItem opt;
    opt.initFrom(table->viewport());
    opt.widget = table;
    opt.rect = table->visualItemRect(item);
    opt.features = QStyleOptionViewItem::HasCheckIndicator;
    opt.checkState = item->checkState();
    opt.displayAlignment = Qt::AlignHCenter;
    return table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, table).center();
}

// The program's style sheet on the whole application, as the program applies it at its start,
// for as long as this lives; `applied` false when it cannot be read.
struct ProgramStyle {
    const QString before = qApp->styleSheet();
    bool applied = false;

    ProgramStyle() {
        QFile file(QStringLiteral(":/style.qss"));
        if (file.open(QIODevice::ReadOnly)) {
            qApp->setStyleSheet(QString::fromLatin1(file.readAll()));
            applied = true;
        }
    }
    ~ProgramStyle() { qApp->setStyleSheet(before); }
};

// Whether a line edit, drawn at its size, shows `text` whole: a text wider than the line
// scrolls, its start then left of where the cursor of an empty line stands. The line keeps its
// text.
inline bool showsWhole(QLineEdit* line, const QString& text) {
    const QString kept = line->text();
    const auto cursorX = [line] {
        line->grab(); // the scroll is worked out as the line is drawn
        return line->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    };
    line->clear();
    const int start = cursorX();
    line->setText(text);
    const int end = cursorX();
    line->setText(kept);
    return end - start >= line->fontMetrics().horizontalAdvance(text);
}

} // namespace testsupport
