/*
 * Builds and fills a distance view's device table. setUpColumns lays out the headers, appendDevice
 * adds a device's row together with its map label, and fillDevice later writes each report into
 * that row through the three text helpers. The caller keeps each row number and label paired;
 * nothing here remembers them. Word columns may be widened but are never narrowed.
 */
#include "DeoDeviceTable.h"

#include <QFontMetrics>
#include <QGraphicsSimpleTextItem>
#include <QStringList>
#include <QTableWidget>

#include "ViewItems.h"

namespace deotable {

void setUpColumns(QTableWidget* table) {
    if (!table)
        return;
    viewitems::setColumns(table,
                          {QStringLiteral("设备ID"), QStringLiteral("设备距离(m)"), QStringLiteral("设备类型"),
                           QStringLiteral("设备模式"), QStringLiteral("设备\n 电量值(V)"),
                           QStringLiteral("设备\n 充电状态")},
                          {100, 100, 60, 60, 70, 70});
    // The guard restricts the hide call to a column the table actually has, since only six headers
    // and six widths are handed over above.
    if (table->columnCount() > ColumnIDr)
        table->setColumnHidden(ColumnIDr, true);
}

int appendDevice(QTableWidget* table, QGraphicsScene* scene, const QString& name, QGraphicsSimpleTextItem** label) {
    using viewitems::Cell;
    const int row = viewitems::appendRow(table, {
                                                    {name, false, Cell::Checked},
                                                    {QString(), false, Cell::NoCheck},
                                                    {QString(), false, Cell::NoCheck},
                                                    {QString(), false, Cell::NoCheck},
                                                    {QString(), false, Cell::NoCheck},
                                                    {QStringLiteral("-"), false, Cell::NoCheck},
                                                });
    // The label is made hidden (false) and is made even when the caller passes no pointer to
    // receive it.
    QGraphicsSimpleTextItem* made = viewitems::makeLabel(scene, name, false);
    if (label)
        *label = made;
    return row;
}

// Any value other than 0 or 1, negative ones included, falls to the last text: typeText(7, true)
// gives "Remote Control".
QString typeText(int devType, bool english) {
    switch (devType) {
    case 0:
        return english ? QStringLiteral("Learning Board") : QStringLiteral("学习板");
    case 1:
        return english ? QStringLiteral("Wristband") : QStringLiteral("手环");
    default:
        return english ? QStringLiteral("Remote Control") : QStringLiteral("遥控器");
    }
}

QString modeText(int devMode, bool english) {
    if (devMode == 1)
        return english ? QStringLiteral("Anchor") : QStringLiteral("基站");
    return english ? QStringLiteral("Tag") : QStringLiteral("标签");
}

// As with the type, every state other than 0 or 1 reads as fully charged.
QString chargeText(int chargeState, bool english) {
    switch (chargeState) {
    case 0:
        return english ? QStringLiteral("Not Charging") : QStringLiteral("未充电");
    case 1:
        return english ? QStringLiteral("Charging") : QStringLiteral("正在充电");
    default:
        return english ? QStringLiteral("Fully Charged") : QStringLiteral("充满电");
    }
}

namespace {

// The narrow kind, mode and charge columns are made for the Chinese texts; a longer text (the
// English ones) widens its column so that it is read whole.
void setWordCell(QTableWidget* table, int row, int column, const QString& text) {
    if (!viewitems::setCellText(table, row, column, text))
        return;
    // The text's width plus 20 pixels of room. A text 90 pixels wide needs 110, so a 60-pixel
    // column grows to 110. A wider column keeps its width, so switching back to Chinese never
    // shrinks it.
    const int needed = table->fontMetrics().horizontalAdvance(text) + 20;
    if (table->columnWidth(column) < needed)
        table->setColumnWidth(column, needed);
}

} // namespace

void fillDevice(QTableWidget* table, int row, double distance, int devType, int devMode, double batteryVolts,
                int chargeState, bool english) {
    // Distance gets two decimals (3.14159 gives "3.14") and voltage three (3.7 gives "3.700");
    // these numeric columns are not widened.
    viewitems::setCellText(table, row, ColumnOtherDist, QString::number(distance, 'f', 2));
    setWordCell(table, row, ColumnOtherType, typeText(devType, english));
    setWordCell(table, row, ColumnOtherMode, modeText(devMode, english));
    viewitems::setCellText(table, row, ColumnOtherBattery, QString::number(batteryVolts, 'f', 3));
    setWordCell(table, row, ColumnOtherCHRG, chargeText(chargeState, english));
}

} // namespace deotable
