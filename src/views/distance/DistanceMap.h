// The distance map and the device table of the views whose device reports its distance to each
// of its peers (the DEO and ZARA views).
//
// The reporting device stands at the origin of a metre map, drawn as the anchor picture; each
// peer is a circle about the origin whose radius is the peer's distance, with the peer's name
// on the circle, and a row of the device table (name, distance, type, mode, battery, charge).
// The map page has two buttons (back to the centre square, clear); the console page has three
// groups of display settings, each taken by its own button. The settings live in the view's
// base settings (grid, Coordinate, origin, show) and in the view's working fields
// (DistanceMapFields), which the view inherits so that they are its own members.
//
// A view describes its widgets once (Widgets), keeps its peer records itself, and hands the
// map each peer's label and circle. Every map item is made without parent and belongs to the
// scene; a hidden item is transparent (opacity 0), never removed; a peer's circle is made at its
// first report and follows its distance from then on.
#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "struct_def.h"

class GraphicsView;
class QCheckBox;
class QDoubleSpinBox;
class QGraphicsEllipseItem;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class QTableWidget;

namespace distance {

// The columns of the device table.
enum Column {
    ColumnID = 0,           // the peer's name, with a check box
    ColumnOtherDist = 1,    // distance, metres, two decimals
    ColumnOtherType = 2,    // device type
    ColumnOtherMode = 3,    // anchor or tag
    ColumnOtherBattery = 4, // battery, volts, three decimals
    ColumnOtherCHRG = 5,    // charge state
    ColumnIDr = 6,          // hidden, never filled
    ColumnCount = 7,
};

// The cell texts of a peer, in the interface language at the call (English exactly when the
// configured language is "English").
QString typeText(int devType);     // 0 learning board, 1 wristband, any other remote control
QString modeText(int devMode);     // 1 anchor, any other tag
QString chargeText(int state);     // 0 not charging, 1 charging, any other fully charged
// The device table's column titles, in the same language.
QStringList peerTableHeaders();
QString distanceText(double metres);
QString batteryText(double volts);

// One report of a peer, as its row and circle show it.
struct PeerReport {
    double distance = 0.0; // metres: the circle's radius
    int devType = 0;
    int devMode = 0;
    double battery = 0.0;  // volts
    int chargeState = 0;
};

// A peer's map items, as its record holds them.
struct PeerItems {
    QGraphicsSimpleTextItem* label = nullptr;
    QGraphicsEllipseItem* circle = nullptr;
};

} // namespace distance

// The display settings of a distance view as its own fields, copied from the base settings when
// they are loaded and by the display buttons.
struct DistanceMapFields {
    double m_grid_width = 1.0;    // grid cell width, metres
    double m_grid_height = 1.0;   // grid cell height, metres
    bool m_grid_show = true;
    double m_coord_height = 20.0; // side of the centre square: twice the radius setting
    bool m_orgin_show = true;
    bool m_show_anchIcon = true;
    bool m_show_tagName = true;
    QGraphicsScene* m_Positon_scene = nullptr; // the map scene, made once

    // The square the map is fitted to: side m_coord_height, centred on the origin.
    QRectF mapSquare() const;
};

class DistanceMap {
public:
    struct Widgets {
        GraphicsView* map = nullptr;           // graphicsView
        QTableWidget* table = nullptr;         // tableWidget_tagTable
        QDoubleSpinBox* radius = nullptr;      // doubleSpinBox_7, "半径(米)："
        QCheckBox* origin = nullptr;           // checkBox_10, "原点显示："
        QCheckBox* anchorIcon = nullptr;       // checkBox, "基站图标显示："
        QCheckBox* tagName = nullptr;          // checkBox_3, "标签名称显示："
        QDoubleSpinBox* gridWidth = nullptr;   // doubleSpinBox_9, "栅格宽度(米)："
        QDoubleSpinBox* gridHeight = nullptr;  // doubleSpinBox_10, "栅格高度(米)："
        QCheckBox* gridShow = nullptr;         // checkBox_12, "栅格显示："
    };
    // Fits the map to a rectangle: the view emits its centerRect signal with it.
    using FitMap = std::function<void(const QRectF&)>;

    // `fields` and `para` (the view's base settings) must outlive the map.
    DistanceMap(DistanceMapFields& fields, s_twr_para_t& para);

    void setWidgets(const Widgets& widgets) { m_w = widgets; }
    void setFitMap(FitMap fit) { m_fit = std::move(fit); }
    const Widgets& widgets() const { return m_w; }

    // Copies the loaded base settings into the view's fields and the map widget's display
    // fields (grid, origin).
    void takeLoadedSettings();
    // Makes the scene with the anchor picture at the origin, shown as the anchor icon setting
    // says, and gives it to the map widget. Only once: later calls return the same scene.
    QGraphicsScene* makeScene();
    // Fits the map to the centre square.
    void fitToSquare();
    // Puts the base settings into the display widgets.
    void showSettings();
    // The table's header texts and the widths of its first columns, each widened where its header
    // or one of its type, mode or charge texts would not fit; the hidden column stays hidden.
    void setUpTable(const QStringList& headers, const QVector<int>& widths);

    // Appends the row of a newly seen peer (its name with a ticked check box, empty cells, "-" in
    // the charge column; no cell editable or selectable) and makes its label, hidden until the
    // peer's first report. Returns the row.
    int insertPeerRow(const QString& name, QGraphicsSimpleTextItem** label);
    // Shows a report of the peer in `row`: the row's texts, the label on top of the circle
    // (shown as the name setting says) and the circle, made at the first report, shown with the
    // reported radius.
    void showPeer(int row, QGraphicsSimpleTextItem* label, QGraphicsEllipseItem*& circle,
                  const distance::PeerReport& report);

    // The buttons; the three settings buttons first show their confirmation window.
    // Back to the centre square.
    void showRectClicked() { fitToSquare(); }
    // Hides the circle and label of every peer that has a circle; the next report shows it again.
    void clearTrackClicked(const QVector<distance::PeerItems>& peers);
    // Radius and origin: the map is fitted to the new square.
    void coordClicked();
    // Anchor icon and names: names switched off hide every label at once; switched on, each
    // label comes back with its peer's next report. The anchor picture keeps its opacity until
    // the next start.
    void showClicked(const QVector<distance::PeerItems>& peers);
    // Grid width, height and switch; the map shows them at its next repaint.
    void gridClicked();

private:
    static void confirm(const QString& text);

    DistanceMapFields& m_f;
    s_twr_para_t& m_para;
    Widgets m_w;
    FitMap m_fit;
};
