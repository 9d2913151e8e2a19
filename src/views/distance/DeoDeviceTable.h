// The device table of a distance view: one row per device with its name (and a ticked check
// box), its distance, kind, mode, battery voltage and charge state, and the device's name label
// made on the map with the row.
#pragma once

#include <QString>

class QGraphicsScene;
class QGraphicsSimpleTextItem;
class QTableWidget;

namespace deotable {

enum Column {
    ColumnID = 0,
    ColumnOtherDist = 1,
    ColumnOtherType = 2,
    ColumnOtherMode = 3,
    ColumnOtherBattery = 4,
    ColumnOtherCHRG = 5,
    ColumnIDr = 6,
    ColumnCount = 7,
};

// The header texts (Chinese only) and widths; the last column is hidden.
void setUpColumns(QTableWidget* table);

// Appends a device's row (its name with a ticked check box, empty cells, "-" as charge state;
// cells can be neither edited nor selected) and makes its name label on the map, transparent
// until the device is reported. Returns the row; the label comes back in `label`.
int appendDevice(QTableWidget* table, QGraphicsScene* scene, const QString& name, QGraphicsSimpleTextItem** label);

// The texts of a device's kind, mode and charge state, in English or Chinese.
QString typeText(int devType, bool english);
QString modeText(int devMode, bool english);
QString chargeText(int chargeState, bool english);

// Writes a reported device into its row: distance (2 decimals), kind, mode, battery voltage
// (3 decimals) and charge state. A row the table lacks is skipped.
void fillDevice(QTableWidget* table, int row, double distance, int devType, int devMode, double batteryVolts,
                int chargeState, bool english);

} // namespace deotable
