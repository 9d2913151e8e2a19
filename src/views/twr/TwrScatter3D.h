// The 3D page that both TWR views share: anchors and the recent positions of every tag as points
// of a Qt Data Visualization scatter graph shown through a window container. The graph's vertical
// axis is its Y axis, so a map point (x, y, z) is drawn at graph (x, z, y); the axis titles keep
// the map's names ("X Axis", "Z Axis" on the vertical, "Y Axis" in depth).
//
// The graph needs OpenGL: it runs on a desktop or under Xvfb with GLX, not on the offscreen
// platform.
#pragma once

#include <QMap>
#include <QPointer>
#include <QString>

#include <functional>

#include <QtDataVisualization/Q3DScatter>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QScatter3DSeries>
#include <QtDataVisualization/QValue3DAxis>

#include "struct_def.h"
#include "view_def.h"

template <class Form> class ViewForm;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSlider;
class QSpinBox;
class QStackedWidget;

// The page's fields, by the object names both forms give them.
struct TwrScatter3DWidgets {
    QStackedWidget* stack = nullptr;     // stackedWidget_2, receives the graph
    QCheckBox* enable = nullptr;         // checkBox_3Denable
    QSpinBox* trackNum = nullptr;        // spinBox_3DtrackNum
    QDoubleSpinBox* xMin = nullptr;      // doubleSpinBox_11
    QDoubleSpinBox* xMax = nullptr;      // doubleSpinBox_14
    QDoubleSpinBox* yMin = nullptr;      // doubleSpinBox_12
    QDoubleSpinBox* yMax = nullptr;      // doubleSpinBox_15
    QDoubleSpinBox* zMin = nullptr;      // doubleSpinBox_13
    QDoubleSpinBox* zMax = nullptr;      // doubleSpinBox_16
    QCheckBox* axisName = nullptr;       // checkBox_3DaxisName
    QCheckBox* axisAnc = nullptr;        // checkBox_3DaxisAnc
    QComboBox* theme = nullptr;          // ComboBox_3Dtheme
    QSpinBox* horAngle = nullptr;        // SpinBox_3DhorAngle
    QSpinBox* verAngle = nullptr;        // SpinBox_3DverAngle
    QDoubleSpinBox* dotsize = nullptr;   // DoubleSpinBox_3Ddotsize
    QSlider* scale = nullptr;            // Slider_3Dscale
    QCheckBox* shadow = nullptr;         // checkBox_3Dshadow
};

template <typename Form> TwrScatter3DWidgets twrScatter3DWidgets(Form* ui) {
    TwrScatter3DWidgets w;
    w.stack = ui->stackedWidget_2;
    w.enable = ui->checkBox_3Denable;
    w.trackNum = ui->spinBox_3DtrackNum;
    w.xMin = ui->doubleSpinBox_11;
    w.xMax = ui->doubleSpinBox_14;
    w.yMin = ui->doubleSpinBox_12;
    w.yMax = ui->doubleSpinBox_15;
    w.zMin = ui->doubleSpinBox_13;
    w.zMax = ui->doubleSpinBox_16;
    w.axisName = ui->checkBox_3DaxisName;
    w.axisAnc = ui->checkBox_3DaxisAnc;
    w.theme = ui->ComboBox_3Dtheme;
    w.horAngle = ui->SpinBox_3DhorAngle;
    w.verAngle = ui->SpinBox_3DverAngle;
    w.dotsize = ui->DoubleSpinBox_3Ddotsize;
    w.scale = ui->Slider_3Dscale;
    w.shadow = ui->checkBox_3Dshadow;
    return w;
}

// The same from a view's form handle, which makes the form first.
template <typename Form> TwrScatter3DWidgets twrScatter3DWidgets(const ViewForm<Form>& ui) {
    return twrScatter3DWidgets(ui.get());
}

// The stored settings into the fields, in the order the page sets them up. The fields' change
// signals fire as values change and act at once (theme, angles, dot size, zoom).
void twrFill3DFields(const TwrScatter3DWidgets& w, const scatter3D_t& s);
// The function group's fields into the settings: 3D on, points per tag, axis ranges, titles,
// anchor points.
void twrRead3DFunctionFields(const TwrScatter3DWidgets& w, scatter3D_t& s);
// The look group's fields into the settings: theme index, angles, dot size, zoom, background.
void twrRead3DVisualFields(const TwrScatter3DWidgets& w, scatter3D_t& s);

// The theme of a stored index (0 light, any other dark) and of a combo text ("白色主题" light,
// any other dark).
QtDataVisualization::Q3DTheme::Theme twr3DThemeOf(int index);
QtDataVisualization::Q3DTheme::Theme twr3DThemeOf(const QString& text);

// The graph and its series, held by a TWR view to its end. The view keeps them under these names;
// the tag series are made by the data path (scatter3DTagPoint) and belong to the graph.
//
// The graph is made when the page is first shown (or by a tag's first point, should one come
// before): making one costs a good part of a second where OpenGL runs in software, the first one
// of the process more (it loads the OpenGL driver), and a view opens on another page; a view that
// is never opened, like the ones the application builds for the products not chosen, never makes
// it.
//
// The fields must go before the page's stack, whose window container would otherwise delete the
// graph and, with it, the anchor series held here: a view's form widgets, its children, go after
// its own members and bases.
struct TwrScatter3DFields {
    TwrScatter3DFields();
    ~TwrScatter3DFields();
    TwrScatter3DFields(const TwrScatter3DFields&) = delete;
    TwrScatter3DFields& operator=(const TwrScatter3DFields&) = delete;

    QPointer<QtDataVisualization::Q3DScatter> m_graph3D; // null until made
    QtDataVisualization::QScatter3DSeries m_seriesAnc;
    QMap<int, QtDataVisualization::QScatter3DSeries*> m_serialTagList;

    // The graph, made on first use.
    QtDataVisualization::Q3DScatter* graph3D();

    // A new value axis without parent, with that title, title visibility and range.
    static QtDataVisualization::QValue3DAxis* createValue3DAxis(QString axisTitle, bool titleVisible, float min,
                                                                 float max);

    // The page's set-up as the view opens: the fields show the stored settings; when the page is
    // first shown (at once if it is visible), scatter3DSetUp() and then `update`, the view's full
    // update (index 3) from its stored settings and anchors.
    void scatter3DPageSetUp(const TwrScatter3DWidgets& w, const scatter3D_t& s, std::function<void()> update);
    // The graph in a window container made the stack's current page; the anchor series (smooth,
    // red, the stored dot size) added to the graph.
    void scatter3DSetUp(QStackedWidget* stack, const scatter3D_t& s);
    // Index 1: axes and anchor points; 2: theme, camera, background; any other: both, the look
    // first. New axes replace the ones in use, which are deleted.
    void scatter3DUpdate(int index, const scatter3D_t& s, const QMap<int, twr_Anch_t*>& anchors);
    // Only the anchors whose shown flag is on, as points (x, z, y) in ascending id order; none
    // when `show` is off.
    void scatter3DAnchors(bool show, const QMap<int, twr_Anch_t*>& anchors);
    // The live choices below act on a graph already made; before it is, the page's set-up settles
    // everything from the stored settings.
    // Live theme choice: the theme of the text, the stored background, the anchors red again.
    void scatter3DThemeText(const QString& text, bool storedShadow);
    // The same for a theme picked by the combo's entry number, which holds in every language.
    void scatter3DThemeIndex(int index, bool storedShadow);
    void scatter3DHorAngle(int degrees);
    void scatter3DVerAngle(int degrees);
    void scatter3DZoom(int percent);
    void scatter3DBackground(bool on);
    // Every tag series and then the anchor series get the item size.
    void scatter3DDotSize(float size);
    // Every tag series loses its points; the series and the anchor points stay.
    void scatter3DClearTracks();

    // One position of a tag, from the data path, while 3D is on: the tag's series is made on first
    // use (smooth, blue, the stored dot size), the oldest points go until the stored count (1 to
    // 1000) remains, then (x, z, y) is appended, so a series holds at most count + 1 points.
    void scatter3DTagPoint(int tagid, const vec3d_t& pos, const scatter3D_t& s);

private:
    void applyTheme(QtDataVisualization::Q3DTheme::Theme theme, bool storedShadow);
    void replaceAxes(QtDataVisualization::QValue3DAxis* x, QtDataVisualization::QValue3DAxis* y,
                     QtDataVisualization::QValue3DAxis* z);
};
