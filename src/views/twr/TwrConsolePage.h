// The console settings page that both TWR views share: seven groups of fields (coordinate
// rectangle, floor plan, display switches, grid, tracks, positioning engine, positioning
// algorithm), each with its apply button. The page fills the fields from the base settings when
// the view opens; an apply button reads its group back into the base settings, and the view then
// carries the values on into its map fields, the map and the scene items (functions below).
// Nothing reaches the settings file until the view saves it.
#pragma once

#include <functional>

#include <QImage>
#include <QMap>
#include <QString>

#include "PictureLoader.h"
#include "RegularFile.h"
#include "struct_def.h"
#include "view_def.h"

template <class Form> class ViewForm;
class GraphicsView;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;
struct TwrMapFields;

// The page's fields, by the object names both forms give them.
struct TwrConsoleWidgets {
    // coordinate rectangle
    QDoubleSpinBox* coordX = nullptr;     // doubleSpinBox_4
    QDoubleSpinBox* coordY = nullptr;     // doubleSpinBox_3
    QDoubleSpinBox* coordW = nullptr;     // doubleSpinBox_8
    QDoubleSpinBox* coordH = nullptr;     // doubleSpinBox_7
    QCheckBox* coordShow = nullptr;       // checkBox_8
    QCheckBox* originShow = nullptr;      // checkBox_10
    // floor plan
    QLabel* mapLabel = nullptr;           // label_map
    QSpinBox* mapXOffset = nullptr;       // floorplanXOff_sb_
    QSpinBox* mapYOffset = nullptr;       // floorplanYOff_sb_
    QDoubleSpinBox* mapXScale = nullptr;  // floorplanXScale_sb_
    QDoubleSpinBox* mapYScale = nullptr;  // floorplanYScale_sb_
    QCheckBox* mapXTurn = nullptr;        // checkBox_6
    QCheckBox* mapYTurn = nullptr;        // checkBox_7
    // display switches
    QCheckBox* showAncIco = nullptr;      // checkBox
    QCheckBox* showAncName = nullptr;     // checkBox_2
    QCheckBox* showTagName = nullptr;     // checkBox_3
    QCheckBox* showAncDist = nullptr;     // checkBox_4
    // grid
    QDoubleSpinBox* gridW = nullptr;      // doubleSpinBox_9
    QDoubleSpinBox* gridH = nullptr;      // doubleSpinBox_10
    QCheckBox* gridShow = nullptr;        // checkBox_12
    // tracks
    QSpinBox* trackNum = nullptr;         // spinBox_3
    QCheckBox* trackShow = nullptr;       // checkBox_5
    // positioning engine
    QLineEdit* engineIP = nullptr;        // lineEdit_thirdIP
    QLineEdit* enginePort = nullptr;      // lineEdit_thirdPort
    QCheckBox* engineAuto = nullptr;      // checkBox_9
    QLabel* engineState = nullptr;        // label_32
    // positioning algorithm
    QDoubleSpinBox* paraA = nullptr;      // doubleSpinBox_22
    QDoubleSpinBox* paraB = nullptr;      // doubleSpinBox_23
    QCheckBox* distKalman = nullptr;      // checkBox_19
    QComboBox* dimen = nullptr;           // comboBox_8
    QComboBox* method = nullptr;          // comboBox
    QSpinBox* smoothSigma = nullptr;      // spinBox_17
    // kalmanAlpha, kalmanDt, kalmanQx, kalmanQy, kalmanQz, kalmanRx, kalmanRy, kalmanRz:
    // doubleSpinBox_24, _25, _26, _27, _32, _33, _34, _35
    QDoubleSpinBox* kalman[8] = {};
    QCheckBox* sysntag = nullptr;         // checkBox_18
};

// The fields of a TWR view's form.
template <typename Form> TwrConsoleWidgets twrConsoleWidgets(Form* ui) {
    TwrConsoleWidgets w;
    w.coordX = ui->doubleSpinBox_4;
    w.coordY = ui->doubleSpinBox_3;
    w.coordW = ui->doubleSpinBox_8;
    w.coordH = ui->doubleSpinBox_7;
    w.coordShow = ui->checkBox_8;
    w.originShow = ui->checkBox_10;
    w.mapLabel = ui->label_map;
    w.mapXOffset = ui->floorplanXOff_sb_;
    w.mapYOffset = ui->floorplanYOff_sb_;
    w.mapXScale = ui->floorplanXScale_sb_;
    w.mapYScale = ui->floorplanYScale_sb_;
    w.mapXTurn = ui->checkBox_6;
    w.mapYTurn = ui->checkBox_7;
    w.showAncIco = ui->checkBox;
    w.showAncName = ui->checkBox_2;
    w.showTagName = ui->checkBox_3;
    w.showAncDist = ui->checkBox_4;
    w.gridW = ui->doubleSpinBox_9;
    w.gridH = ui->doubleSpinBox_10;
    w.gridShow = ui->checkBox_12;
    w.trackNum = ui->spinBox_3;
    w.trackShow = ui->checkBox_5;
    w.engineIP = ui->lineEdit_thirdIP;
    w.enginePort = ui->lineEdit_thirdPort;
    w.engineAuto = ui->checkBox_9;
    w.engineState = ui->label_32;
    w.paraA = ui->doubleSpinBox_22;
    w.paraB = ui->doubleSpinBox_23;
    w.distKalman = ui->checkBox_19;
    w.dimen = ui->comboBox_8;
    w.method = ui->comboBox;
    w.smoothSigma = ui->spinBox_17;
    QDoubleSpinBox* kalman[8] = {ui->doubleSpinBox_24, ui->doubleSpinBox_25, ui->doubleSpinBox_26,
                                 ui->doubleSpinBox_27, ui->doubleSpinBox_32, ui->doubleSpinBox_33,
                                 ui->doubleSpinBox_34, ui->doubleSpinBox_35};
    for (int i = 0; i < 8; ++i)
        w.kalman[i] = kalman[i];
    w.sysntag = ui->checkBox_18;
    return w;
}

// The same from a view's form handle, which makes the form first.
template <typename Form> TwrConsoleWidgets twrConsoleWidgets(const ViewForm<Form>& ui) {
    return twrConsoleWidgets(ui.get());
}

// The floor-plan label's text while no plan is chosen.
QString twrNoMapText();

// The confirmation of an apply button: a message window titled " 提示" that does not block. The
// text is a Chinese literal marked with QT_TRANSLATE_NOOP in the context "Prompts".
void twrPrompt(const char* text);

// The page's fields and the floor plan it would apply.
class TwrConsolePage {
public:
    // The file dialog of the floor-plan chooser (a test answers it here).
    static std::function<QString(QWidget* parent, const QString& caption, const QString& filter)> s_openFileName;

    void bind(const TwrConsoleWidgets& widgets) { m_w = widgets; }
    const TwrConsoleWidgets& widgets() const { return m_w; }

    // Every field from the settings. The floor-plan label shows the stored plan's file name (the
    // placeholder when there is none); setting the method index runs the form's method handler
    // when the index changes.
    void fill(const s_twr_para_t& para);

    // The groups' fields into the settings. A check box stores true unless it is unticked.
    void readCoord(s_twr_para_t& para) const;
    void readMap(s_twr_para_t& para) const; // the plan's full path; empty when none is chosen
    void readShow(s_twr_para_t& para) const;
    void readGrid(s_twr_para_t& para) const;
    void readTrack(s_twr_para_t& para) const;
    void readArithmetic(s_twr_para_t& para) const;
    // Address, port and auto-connect, when the port field holds 1 to 65535. A refused port
    // stores nothing of the group: the port field shows the stored port again and a warning
    // names the refused text. Returns whether the group was taken.
    bool readEngine(third_connect_t& link) const;

    // Enables the fields that the chosen method uses (0 to 3; any other index changes nothing).
    void methodChanged(int index);

    // The floor-plan choice for the map of `fields`: asks for an image file with the file dialog
    // over `parent`. A cancelled dialog clears the choice (and the label); a chosen file is read
    // on a thread of its own, and once it has loaded it becomes the choice, kept by its full path
    // with the picture read, and the label shows its name; a file that does not load changes
    // nothing and is named in a warning when its reading ends. Until then the choice before
    // stands; a newer choice or a cancelled dialog drops the reading, and an apply that waits for
    // it (applyFloorPlan()). The choice is a reading for the same map as the plan of `fields`, and
    // goes before it: the plan's reading steps aside while the choice is read and starts again
    // when that ends, unless the choice's apply replaced the plan. `fields` must outlive the page.
    void chooseFloorPlan(QWidget* parent, TwrMapFields& fields);
    // The same after the dialog: `file` is what it returned.
    void takeFloorPlan(const QString& file, TwrMapFields& fields);
    QString floorPlanPath() const { return m_floorplanPath; }

    // The floor-plan group's apply button: the group's fields as they stand now into `para`, with
    // the chosen plan's path, carried on by twrApplyFloorPlan(). The first apply after a choice
    // shows the picture the choice's reading made, without reading the file again (a later one
    // reads it anew, as for a stored plan). While the chosen file is still
    // being read, the apply waits for it: the plan is applied once it has become the choice; a
    // file that does not load is named in its warning and nothing is applied, the plan and path
    // before staying on the map and in the settings. `para`, `fields` and `map` must outlive the
    // page.
    void applyFloorPlan(s_twr_para_t& para, TwrMapFields& fields, GraphicsView* map);

private:
    TwrConsoleWidgets m_w;
    QString m_floorplanPath;
    QImage m_chosenPicture; // read at the choice of m_floorplanPath, until an apply takes it
    PictureLoader m_chosenPlan;
    std::function<void()> m_applyWhenChosen; // the apply pressed while m_chosenPlan reads
};

// What the apply buttons carry on after storing. The map's fields change without a repaint:
// the change shows at the map's next repaint.

// Coordinate rectangle: the view's rectangle and switches, the map's switches, the axis labels
// moved to the rectangle's corners and shown by the axis switch. The caller shows the new
// rectangle on the map.
void twrApplyCoord(TwrMapFields& fields, const s_twr_para_t& para, GraphicsView* map, twr_Coord_t& labels);
// Floor plan: the picture loaded from the stored path (relative paths from the working
// directory), placement, flips, the transform, handed to the map (TwrMapFields::takeFloorPlan);
// then the prompt that it is applied, or the warning when a path is stored but names no picture
// that loads, said when the picture has been read (unless a newer plan was applied meanwhile).
// `picture`: the path's picture as the choice's reading made it, shown without another reading.
void twrApplyFloorPlan(TwrMapFields& fields, const s_twr_para_t& para, GraphicsView* map,
                       QImage picture = QImage());
// Display switches: the view's four switches; every anchor's dot and icon, name and range
// circles by the switches alone; every tag's name hidden when names are off.
void twrApplyShow(TwrMapFields& fields, const s_twr_para_t& para, const QMap<int, twr_Anch_t*>& anchors,
                  const QMap<int, twr_Tag_t*>& tags);
// The grid and the tracks have nothing beside their fields: TwrMapFields::takeGrid and takeTrack.

// The warning that a floor-plan picture did not load, in the interface's language, naming the
// bound it passed where one refused it (its pixels, its file's length, its scans) or the budget.
void twrWarnFloorPlan(const QString& path, regularfile::PictureStatus status);
