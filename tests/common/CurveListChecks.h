// The strip chart's curve list as a user reads it, row by row: each curve's name drawn apart
// from its value. Used by the chart's own test and by the views that fill it with their names.
#pragma once

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeWidget>

#include <algorithm>

#include "testsupport.h"

namespace testsupport {

// A wide value a row shows: a measurement of single precision, as the curves' are ('g', 6).
inline QString wideCurveValue() {
    return QStringLiteral("-0.000123457");
}

// What keeps the chart's rows from reading each name apart from its value, one line per fault.
// The name (the curve's name whole, or its beginning elided with "…") is drawn inside its check
// box, its column and what is seen of them, and ends at least a space before the value begins;
// the value shown, and a value as wide as wideCurveValue(), are drawn whole inside their own
// cell and what is seen of it.
inline QStringList curveListFaults(const QWidget* chart, const QStringList& names) {
    const auto* tree = chart->findChild<const QTreeWidget*>(QStringLiteral("treeWidget"));
    if (!tree)
        return {QStringLiteral("no curve list")};
    QStringList faults;
    if (tree->topLevelItemCount() != names.size())
        faults << QStringLiteral("%1 rows for %2 names").arg(tree->topLevelItemCount()).arg(names.size());
    const QWidget* viewport = tree->viewport();
    const QHeaderView* header = tree->header();
    auto columnEnd = [header](int column) {
        return header->sectionViewportPosition(column) + header->sectionSize(column);
    };
    const QChar ellipsis(0x2026);
    for (int row = 0; row < tree->topLevelItemCount() && row < names.size(); ++row) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        const auto* check = qobject_cast<const QCheckBox*>(tree->itemWidget(item, 0));
        const auto* value = qobject_cast<const QLabel*>(tree->itemWidget(item, 1));
        const QString shown = check ? check->text() : QString();
        const QString where = QStringLiteral("row %1 \"%2\"").arg(row).arg(shown);
        if (!check || !value) {
            faults << where + QStringLiteral(": no name and value cells of their own");
            continue;
        }
        const QString& name = names[row];
        if (shown != name && !(shown.endsWith(ellipsis) && name.startsWith(shown.chopped(1))))
            faults << where + QStringLiteral(": neither the name \"%1\" nor its beginning elided").arg(name);

        QStyleOptionButton option;
        option.initFrom(check);
        option.text = shown;
        const QRect text = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
        const int textEnd = text.left() + check->fontMetrics().horizontalAdvance(shown);
        // Where the check box is seen: inside its column, the list and the chart's window.
        const QRect seen = check->visibleRegion().boundingRect();
        if (text.left() < seen.left() || textEnd > seen.right() + 1)
            faults << where + QStringLiteral(": the name spans %1 to %2 of its check box, %3 to %4 is seen")
                                  .arg(text.left())
                                  .arg(textEnd)
                                  .arg(seen.left())
                                  .arg(seen.right() + 1);
        const int nameEnd = check->mapTo(viewport, QPoint(textEnd, 0)).x();
        if (nameEnd > columnEnd(0))
            faults << where + QStringLiteral(": the name ends at %1, its column at %2")
                                  .arg(nameEnd)
                                  .arg(columnEnd(0));
        const QRect valueText = value->contentsRect();
        const int valueStart = value->mapTo(viewport, valueText.topLeft()).x();
        const int space = check->fontMetrics().horizontalAdvance(QLatin1Char(' '));
        if (nameEnd + space > valueStart)
            faults << where + QStringLiteral(": the name ends at %1, its value begins at %2")
                                  .arg(nameEnd)
                                  .arg(valueStart);
        const QRect valueSeen = value->visibleRegion().boundingRect() & valueText;
        const int cellEnd =
            std::min(value->mapTo(viewport, QPoint(valueSeen.right() + 1, 0)).x(), columnEnd(1));
        for (const QString& number : {value->text(), wideCurveValue()}) {
            const int valueEnd = valueStart + value->fontMetrics().horizontalAdvance(number);
            if (valueSeen.isEmpty() || valueSeen.left() > valueText.left() || valueEnd > cellEnd)
                faults << where + QStringLiteral(": the value \"%1\" ends at %2, its cell is seen to %3")
                                      .arg(number)
                                      .arg(valueEnd)
                                      .arg(cellEnd);
        }
    }
    return faults;
}

// Waits for the list to read as curveListFaults() asks (a change of its names or fonts takes
// effect once the chart's layout has run); the faults still seen when the wait ends.
inline QStringList waitCurveListReadable(const QWidget* chart, const QStringList& names) {
    QStringList faults;
    waitFor([&] { return (faults = curveListFaults(chart, names)).isEmpty(); });
    return faults;
}

// With UWB_SHOT_DIR set, saves the widget as drawn to <UWB_SHOT_DIR>/<name>, to look at.
inline bool saveShot(QWidget* widget, const QString& name) {
    const QString dir = qEnvironmentVariable("UWB_SHOT_DIR");
    return dir.isEmpty() || (QDir().mkpath(dir) && widget->grab().save(dir + QLatin1Char('/') + name));
}

} // namespace testsupport
