#include "TwrMapFields.h"

#include "GraphicsView.h"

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

void TwrMapFields::takeFloorPlan(const s_twr_para_t& para, GraphicsView* map) {
    m_floorplan_pixmap = para.map.path.isEmpty() ? QPixmap() : QPixmap(para.map.path);
    m_floorplanXOffset = para.map.X_offset;
    m_floorplanYOffset = para.map.Y_offset;
    m_floorplanXScale = para.map.X_scale;
    m_floorplanYScale = para.map.Y_scale;
    m_floorplanFlipX = para.map.X_turn;
    m_floorplanFlipY = para.map.Y_turn;
    m_floorrplan_show = true;
    m_floorplanTransform = Console_PositionSettings_applyFloorPlanChanged();
    giveFloorPlan(map);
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
    map->m_grid_width = twrGridStep(m_grid_width);
    map->m_grid_height = twrGridStep(m_grid_height);
    map->m_grid_show = m_grid_show;
}

void TwrMapFields::takeCoord(const s_twr_para_t& para, GraphicsView* map) {
    m_coord_x = para.coord.coord_X;
    m_coord_y = para.coord.coord_Y;
    m_coord_width = para.coord.coord_W;
    m_coord_height = para.coord.coord_H;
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

void TwrMapFields::giveMapFields(GraphicsView* map) const {
    giveFloorPlan(map);
    giveGrid(map);
    giveCoord(map);
}

void TwrMapFields::loadTwrSettings(TwrViewPara& para, TwrLayout layout, GraphicsView* map) {
    loadTwrConfigFiles(para, layout);
    applyLoadedMapSettings(para.base_para, map);
}
