/*
 * Builds and drives the 3D scatter page. The page's fields are filled from a scatter3D_t and read
 * back into one. TwrScatter3DFields makes the graph lazily through graph3D(), either when the page
 * is first shown (through OnFirstShow) or when a tag's first point arrives. scatter3DSetUp embeds
 * the graph in the stack and adds the anchor series, which is held by value. scatter3DUpdate
 * applies the look and the axes, and the live setters act only on a graph that already exists.
 */
#include "TwrScatter3D.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QPointer>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QWidget>

#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/QScatterDataProxy>

#include "TwrConfigFiles.h"
#include "ViewItems.h"

using viewitems::setTicked;
using viewitems::ticked;

using namespace QtDataVisualization;

namespace {

// Removes every point but leaves the series, its settings and its place in the graph; an empty
// proxy is left untouched.
void clearPoints(QScatter3DSeries* series) {
    QScatterDataProxy* proxy = series->dataProxy();
    if (proxy->itemCount() > 0)
        proxy->removeItems(0, proxy->itemCount());
}

// Runs an action once, after the widget it watches is first shown (from the event loop: a native
// window embedded while its page is being shown is not laid out); lives as the widget's child.
class OnFirstShow : public QObject {
public:
    // The filter is a child of the watched widget, so it is deleted with the widget if the widget
    // goes before it is shown, and the action then never runs.
    OnFirstShow(QWidget* watched, std::function<void()> action) : QObject(watched), m_action(std::move(action)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            // The filter is removed at once, so a second Show arriving before the queued call runs
            // queues nothing more.
            watched->removeEventFilter(this);
            // Queued so the action runs after the show has been processed and the page laid out;
            // deleteLater then frees this object once the action returns.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_action();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        // Returning false lets the Show event reach the widget as usual.
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void twrFill3DFields(const TwrScatter3DWidgets& w, const scatter3D_t& s) {
    setTicked(w.enable, s.enable);
    w.trackNum->setValue(s.track_num);
    w.theme->setCurrentIndex(s.theme);
    w.horAngle->setValue(s.horAngle);
    w.verAngle->setValue(s.verAngle);
    w.dotsize->setValue(s.dotsize);
    w.scale->setValue(s.scale);
    setTicked(w.shadow, s.show_shadow);
    setTicked(w.axisName, s.show_axisName);
    setTicked(w.axisAnc, s.show_axisAnc);
    w.xMin->setValue(s.x_min);
    w.xMax->setValue(s.x_max);
    w.yMin->setValue(s.y_min);
    w.yMax->setValue(s.y_max);
    w.zMin->setValue(s.z_min);
    w.zMax->setValue(s.z_max);
}

void twrRead3DFunctionFields(const TwrScatter3DWidgets& w, scatter3D_t& s) {
    s.enable = ticked(w.enable);
    s.track_num = w.trackNum->value();
    s.x_min = w.xMin->value();
    s.x_max = w.xMax->value();
    s.y_min = w.yMin->value();
    s.y_max = w.yMax->value();
    s.z_min = w.zMin->value();
    s.z_max = w.zMax->value();
    s.show_axisName = ticked(w.axisName);
    s.show_axisAnc = ticked(w.axisAnc);
}

void twrRead3DVisualFields(const TwrScatter3DWidgets& w, scatter3D_t& s) {
    s.theme = w.theme->currentIndex();
    s.horAngle = w.horAngle->value();
    s.verAngle = w.verAngle->value();
    s.dotsize = w.dotsize->value();
    s.scale = w.scale->value();
    s.show_shadow = ticked(w.shadow);
}

Q3DTheme::Theme twr3DThemeOf(int index) {
    return index == 0 ? Q3DTheme::ThemeArmyBlue : Q3DTheme::ThemeStoneMoss;
}

Q3DTheme::Theme twr3DThemeOf(const QString& text) {
    return text == QStringLiteral("白色主题") ? Q3DTheme::ThemeArmyBlue : Q3DTheme::ThemeStoneMoss;
}

TwrScatter3DFields::TwrScatter3DFields() = default;

TwrScatter3DFields::~TwrScatter3DFields() {
    // Returns when no graph was ever made or when it is already gone, since QPointer then reads
    // null.
    if (!m_graph3D)
        return;
    // The anchor series is the view's, not the graph's: take it back before the graph goes. The
    // graph goes before the page's window container, which would delete it otherwise.
    if (m_graph3D->seriesList().contains(&m_seriesAnc))
        m_graph3D->removeSeries(&m_seriesAnc);
    // Deleting the graph also deletes the tag series that were given to it; m_seriesAnc is a
    // member and is destroyed after this body runs.
    delete m_graph3D.data();
}

Q3DScatter* TwrScatter3DFields::graph3D() {
    // Whichever caller comes first pays the cost of making the graph: the page set-up or a tag's
    // first point.
    if (!m_graph3D)
        m_graph3D = new Q3DScatter();
    return m_graph3D;
}

QValue3DAxis* TwrScatter3DFields::createValue3DAxis(QString axisTitle, bool titleVisible, float min, float max) {
    auto* axis = new QValue3DAxis();
    axis->setTitle(axisTitle);
    axis->setTitleVisible(titleVisible);
    axis->setRange(min, max);
    return axis;
}

void TwrScatter3DFields::scatter3DPageSetUp(const TwrScatter3DWidgets& w, const scatter3D_t& s,
                                            std::function<void()> update) {
    twrFill3DFields(w, s);
    // The settings are read when the graph is made: `s` is the view's stored record.
    QStackedWidget* stack = w.stack;
    // The lambda holds `s` by reference, so the stored record must outlive a set-up that is still
    // waiting for the first show; `update` is moved in.
    auto makeGraph = [this, stack, &s, update = std::move(update)] {
        scatter3DSetUp(stack, s);
        update();
    };
    // A visible stack means its Show has already passed, so waiting for one could leave the graph
    // unmade.
    if (stack->isVisible())
        makeGraph();
    else
        new OnFirstShow(stack, std::move(makeGraph));
}

void TwrScatter3DFields::scatter3DSetUp(QStackedWidget* stack, const scatter3D_t& s) {
    // graph3D() makes the graph here unless a tag point made it first; the container takes
    // ownership of the graph as its window.
    QWidget* container = QWidget::createWindowContainer(graph3D());
    stack->addWidget(container);
    stack->setCurrentWidget(container);
    m_seriesAnc.setMeshSmooth(true);
    m_seriesAnc.setBaseColor(Qt::red);
    m_seriesAnc.setItemSize(float(s.dotsize));
    m_graph3D->addSeries(&m_seriesAnc);
}

void TwrScatter3DFields::replaceAxes(QValue3DAxis* x, QValue3DAxis* y, QValue3DAxis* z) {
    // An axis given to the graph stays with it, unused, until released; released while still in
    // use, the graph puts a default axis in its place, which the new axis then replaces.
    using Getter = QValue3DAxis* (Q3DScatter::*)() const;
    using Setter = void (Q3DScatter::*)(QValue3DAxis*);
    const struct {
        Getter get;
        Setter set;
        QValue3DAxis* axis;
    } places[] = {{&Q3DScatter::axisX, &Q3DScatter::setAxisX, x},
                  {&Q3DScatter::axisY, &Q3DScatter::setAxisY, y},
                  {&Q3DScatter::axisZ, &Q3DScatter::setAxisZ, z}};
    Q3DScatter& graph = *graph3D();
    for (const auto& place : places) {
        // Held as a QPointer, so the delete below is skipped if the old axis no longer exists.
        QPointer<QValue3DAxis> old = (graph.*place.get)();
        if (old)
            graph.releaseAxis(old);
        (graph.*place.set)(place.axis);
        // The old axis is deleted only when it differs from the new one, so passing the axis
        // already in use keeps it alive.
        if (old && old != place.axis)
            delete old;
    }
}

void TwrScatter3DFields::scatter3DUpdate(int index, const scatter3D_t& s, const QMap<int, twr_Anch_t*>& anchors) {
    if (index != 1) {
        Q3DScatter* graph = graph3D();
        graph->activeTheme()->setType(twr3DThemeOf(s.theme));
        Q3DCamera* camera = graph->scene()->activeCamera();
        camera->setXRotation(s.horAngle);
        camera->setYRotation(s.verAngle);
        camera->setZoomLevel(s.scale);
        graph->activeTheme()->setBackgroundEnabled(s.show_shadow);
        // A new theme gives every series its colours: the anchors stay red.
        m_seriesAnc.setBaseColor(Qt::red);
    }
    if (index != 2) {
        // The arguments go to the graph's X, Y and Z in that order: the graph's vertical Y axis
        // gets the map's z range and title, and its depth axis gets the map's y.
        replaceAxes(createValue3DAxis(QStringLiteral("X Axis"), s.show_axisName, float(s.x_min), float(s.x_max)),
                    createValue3DAxis(QStringLiteral("Z Axis"), s.show_axisName, float(s.z_min), float(s.z_max)),
                    createValue3DAxis(QStringLiteral("Y Axis"), s.show_axisName, float(s.y_min), float(s.y_max)));
        scatter3DAnchors(s.show_axisAnc, anchors);
    }
}

void TwrScatter3DFields::scatter3DAnchors(bool show, const QMap<int, twr_Anch_t*>& anchors) {
    clearPoints(&m_seriesAnc);
    if (!show)
        return;
    QScatterDataArray points;
    for (const twr_Anch_t* a : anchors)
        if (a && a->is_Show)
            points.append(QScatterDataItem(QVector3D(float(a->x), float(a->z), float(a->y))));
    if (!points.isEmpty())
        m_seriesAnc.dataProxy()->addItems(points);
}

void TwrScatter3DFields::scatter3DThemeText(const QString& text, bool storedShadow) {
    applyTheme(twr3DThemeOf(text), storedShadow);
}

void TwrScatter3DFields::scatter3DThemeIndex(int index, bool storedShadow) {
    applyTheme(twr3DThemeOf(index), storedShadow);
}

void TwrScatter3DFields::applyTheme(Q3DTheme::Theme theme, bool storedShadow) {
    if (!m_graph3D)
        return;
    m_graph3D->activeTheme()->setType(theme);
    m_graph3D->activeTheme()->setBackgroundEnabled(storedShadow);
    m_seriesAnc.setBaseColor(Qt::red);
}

void TwrScatter3DFields::scatter3DHorAngle(int degrees) {
    if (m_graph3D)
        m_graph3D->scene()->activeCamera()->setXRotation(degrees);
}

void TwrScatter3DFields::scatter3DVerAngle(int degrees) {
    if (m_graph3D)
        m_graph3D->scene()->activeCamera()->setYRotation(degrees);
}

void TwrScatter3DFields::scatter3DZoom(int percent) {
    if (m_graph3D)
        m_graph3D->scene()->activeCamera()->setZoomLevel(percent);
}

void TwrScatter3DFields::scatter3DBackground(bool on) {
    if (m_graph3D)
        m_graph3D->activeTheme()->setBackgroundEnabled(on);
}

void TwrScatter3DFields::scatter3DDotSize(float size) {
    // Works with or without a graph, since the series exist on their own; tag series made later
    // take the stored size instead.
    for (QScatter3DSeries* series : m_serialTagList)
        series->setItemSize(size);
    m_seriesAnc.setItemSize(size);
}

void TwrScatter3DFields::scatter3DClearTracks() {
    for (QScatter3DSeries* series : m_serialTagList)
        clearPoints(series);
}

void TwrScatter3DFields::scatter3DTagPoint(int tagid, const vec3d_t& pos, const scatter3D_t& s) {
    if (!s.enable)
        return;
    // QMap::value returns null for an unknown tag id, which leads to making that tag's series.
    QScatter3DSeries* series = m_serialTagList.value(tagid);
    if (!series) {
        series = new QScatter3DSeries;
        series->setMeshSmooth(true);
        series->setBaseColor(Qt::blue);
        series->setItemSize(float(s.dotsize));
        // graph3D() may make the graph here, when a position arrives before the page is shown;
        // addSeries hands the series to the graph.
        graph3D()->addSeries(series);
        m_serialTagList.insert(tagid, series);
        qDebug() << "3D地图" << "新建一个数据";
    }
    QScatterDataProxy* proxy = series->dataProxy();
    const int keep = twr3DTrackPoints(s.track_num);
    // Trims from the front before appending: with keep 100 and 150 points, 50 are removed and one
    // is added, leaving 101.
    if (proxy->itemCount() > keep)
        proxy->removeItems(0, proxy->itemCount() - keep);
    proxy->addItem(QScatterDataItem(QVector3D(float(pos.x), float(pos.z), float(pos.y))));
}
