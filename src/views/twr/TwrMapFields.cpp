#include "TwrMapFields.h"

#include "GraphicsView.h"
#include "MapGeometry.h"

#include <utility>

QTransform TwrMapFields::Console_PositionSettings_applyFloorPlanChanged() const {
    QTransform t;
    if (m_floorplan_pixmap.isNull() || m_floorplanXScale == 0.0 || m_floorplanYScale == 0.0)
        return t;
    // An operation added later acts first on a point.
    if (m_floorplanFlipX)
        t.scale(1, -1);
    if (m_floorplanFlipY)
        t.scale(-1, 1);
    t.scale(1.0 / m_floorplanXScale, 1.0 / m_floorplanYScale);
    t.translate(-m_floorplanXOffset, -m_floorplanYOffset);
    return t;
}

void TwrMapFields::applyLoadedMapSettings(const s_twr_para_t& para, GraphicsView* map) {
    takeFloorPlan(para, map);
    takeGrid(para, map);
    takeCoord(para, map);
    takeTrack(para);
    takeShow(para);
}

void TwrMapFields::takeFloorPlan(const s_twr_para_t& para, GraphicsView* map, FloorPlanRead read,
                                 QImage picture) {
    const map_t plan = mapgeometry::floorPlan(para.map);
    m_floorplanXOffset = plan.X_offset;
    m_floorplanYOffset = plan.Y_offset;
    m_floorplanXScale = plan.X_scale;
    m_floorplanYScale = plan.Y_scale;
    m_floorplanFlipX = plan.X_turn;
    m_floorplanFlipY = plan.Y_turn;
    m_floorrplan_show = true;
    m_floorplanLoader.cancel();
    m_floorplanAside = false;
    const bool given = !plan.path.isEmpty() && !picture.isNull();
    // Another file's picture is not shown at this plan's placement while this one is read.
    if (given)
        showFloorPlan(std::move(picture), plan.path, map);
    else if (plan.path != m_floorplanShownFile)
        showFloorPlan(QImage(), QString(), map);
    m_floorplanTransform = Console_PositionSettings_applyFloorPlanChanged();
    m_floorplanFile = plan.path;
    m_floorplanUnread = !plan.path.isEmpty() && !given;
    m_floorplanRead = std::move(read);
    giveFloorPlan(map);
    if (given && map)
        map->viewport()->update();
    if (map || !m_floorplanUnread)
        readFloorPlan(map);
}

void TwrMapFields::readFloorPlan(GraphicsView* map) {
    if (map)
        m_floorplanMap = map;
    m_floorplanAside = false;
    if (!m_floorplanUnread) {
        if (FloorPlanRead read = std::exchange(m_floorplanRead, nullptr))
            read(regularfile::PictureStatus::Ok);
        return;
    }
    m_floorplanUnread = false;
    // Read only from a regular file within the picture bounds: the path comes from the settings
    // file. A plan that cannot be used is dropped with the debug line the reading leaves; where
    // the user pressed the button, the console page says it in a message as well. `read` stays
    // in the fields until the reading ends, for a reading set aside to keep.
    m_floorplanLoader.load(m_floorplanFile, [this](const QImage& picture, regularfile::PictureStatus status) {
        GraphicsView* shown = m_floorplanMap;
        showFloorPlan(picture, m_floorplanFile, shown);
        if (shown)
            shown->viewport()->update();
        if (FloorPlanRead read = std::exchange(m_floorplanRead, nullptr))
            read(status);
    });
}

void TwrMapFields::setFloorPlanReadAside() {
    if (!m_floorplanLoader.busy())
        return;
    m_floorplanLoader.cancel();
    m_floorplanUnread = m_floorplanAside = true;
}

void TwrMapFields::resumeFloorPlanRead() {
    if (std::exchange(m_floorplanAside, false) && m_floorplanUnread)
        readFloorPlan(m_floorplanMap);
}

void TwrMapFields::showFloorPlan(QImage picture, const QString& file, GraphicsView* map) {
    QImage before = std::exchange(m_floorplanPicture, std::move(picture));
    // Read in the format drawn as it is: the pixmap takes the picture's pixels as they are.
    m_floorplan_pixmap = PictureLoader::pixmapOf(m_floorplanPicture);
    m_floorplanShownFile = m_floorplanPicture.isNull() ? QString() : file;
    m_floorplanTransform = Console_PositionSettings_applyFloorPlanChanged();
    giveFloorPlan(map);
    // Neither the fields nor the map hold the picture before now: freed off the GUI thread.
    PictureLoader::letGo(std::move(before));
}

void TwrMapFields::giveFloorPlan(GraphicsView* map) const {
    if (!map)
        return;
    map->m_floorrplan_show = m_floorrplan_show;
    map->m_floorplan_pixmap = m_floorplan_pixmap;
    map->m_floorplanTransform = m_floorplanTransform;
}

void TwrMapFields::takeGrid(const s_twr_para_t& para, GraphicsView* map) {
    m_grid_width = para.grid.grid_W;
    m_grid_height = para.grid.grid_H;
    m_grid_show = para.grid.gird_Show;
    giveGrid(map);
}

void TwrMapFields::giveGrid(GraphicsView* map) const {
    if (!map)
        return;
    map->m_grid_width = mapgeometry::gridStep(m_grid_width);
    map->m_grid_height = mapgeometry::gridStep(m_grid_height);
    map->m_grid_show = m_grid_show;
}

void TwrMapFields::takeCoord(const s_twr_para_t& para, GraphicsView* map) {
    const QRectF rect = mapgeometry::coordRect(para.coord);
    m_coord_x = rect.x();
    m_coord_y = rect.y();
    m_coord_width = rect.width();
    m_coord_height = rect.height();
    m_coord_show = para.coord.coord_Show;
    m_orgin_show = para.origin.origin_Show;
    giveCoord(map);
}

void TwrMapFields::giveCoord(GraphicsView* map) const {
    if (!map)
        return;
    map->m_orgin_show = m_orgin_show;
    map->m_coord_show = m_coord_show;
}

void TwrMapFields::takeTrack(const s_twr_para_t& para) {
    m_track_num = para.track.track_num;
    m_track_show = para.track.track_Show;
}

void TwrMapFields::takeShow(const s_twr_para_t& para) {
    m_show_anchIcon = para.show.show_AncIco;
    m_show_anchName = para.show.show_AncName;
    m_show_tagName = para.show.show_TagName;
    m_show_anchDist = para.show.show_AncDist;
}

void TwrMapFields::giveMapFields(GraphicsView* map) {
    giveFloorPlan(map);
    giveGrid(map);
    giveCoord(map);
    if (m_floorplanUnread && map)
        readFloorPlan(map);
}

void TwrMapFields::loadTwrSettings(TwrViewPara& para, TwrLayout layout, GraphicsView* map) {
    loadTwrConfigFiles(para, layout);
    applyLoadedMapSettings(para.base_para, map);
}
