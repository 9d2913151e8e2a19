/*
 * Keeps a distance view's display fields in step with its base settings and the map widget.
 * Loading copies the settings into the fields, while each button writes the settings first and
 * then copies them back, so settings and fields stay equal. The map widget receives only the grid
 * and origin values.
 */
#include "DeoMapFields.h"

#include "GraphicsView.h"

QRectF DeoMapFields::centreSquare() const {
    // A stored side of 10 (radius 5) gives the rectangle (-5, -5, 10, 10).
    const double h = m_coord_height;
    return QRectF(-h / 2, -h / 2, h, h);
}

void DeoMapFields::applyLoadedDisplaySettings(const s_twr_para_t& para, GraphicsView* map) {
    m_grid_width = para.grid.grid_W;
    m_grid_height = para.grid.grid_H;
    m_grid_show = para.grid.gird_Show;
    m_coord_height = 2 * para.coord.coord_H;
    m_orgin_show = para.origin.origin_Show;
    m_show_anchIcon = para.show.show_AncIco;
    m_show_tagName = para.show.show_TagName;
    // Without a map widget, only the fields change.
    if (!map)
        return;
    map->m_grid_show = m_grid_show;
    map->m_orgin_show = m_orgin_show;
    map->m_grid_width = m_grid_width;
    map->m_grid_height = m_grid_height;
}

void DeoMapFields::takeCoord(s_twr_para_t& para, double radius, bool originShown, GraphicsView* map) {
    para.coord.coord_H = radius;
    para.origin.origin_Show = originShown;
    m_coord_height = 2 * para.coord.coord_H;
    m_orgin_show = para.origin.origin_Show;
    if (map)
        map->m_orgin_show = m_orgin_show;
}

// This one never touches the map widget; the anchor icon and name switches live only in the
// settings and the fields.
void DeoMapFields::takeShow(s_twr_para_t& para, bool anchorIconShown, bool namesShown) {
    para.show.show_AncIco = anchorIconShown;
    para.show.show_TagName = namesShown;
    m_show_anchIcon = para.show.show_AncIco;
    m_show_tagName = para.show.show_TagName;
}

void DeoMapFields::takeGrid(s_twr_para_t& para, double width, double height, bool shown, GraphicsView* map) {
    para.grid.grid_W = width;
    para.grid.grid_H = height;
    para.grid.gird_Show = shown;
    m_grid_width = para.grid.grid_W;
    m_grid_height = para.grid.grid_H;
    m_grid_show = para.grid.gird_Show;
    if (!map)
        return;
    map->m_grid_width = m_grid_width;
    map->m_grid_height = m_grid_height;
    map->m_grid_show = m_grid_show;
}
