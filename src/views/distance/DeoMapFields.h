// The display fields of a distance view, whose measuring device stands at the origin of the
// map: the grid, the square shown around the origin, the origin marker, the anchor icon and the
// device names, kept beside the base settings, taken from them when they are loaded and handed
// to the map widget; and the three display buttons' changes to both.
#pragma once

#include <QRectF>

#include "struct_def.h"

class GraphicsView;

struct DeoMapFields {
    double m_grid_width = 1.0;
    double m_grid_height = 1.0;
    bool m_grid_show = true;
    double m_coord_height = 5.0; // side of the square shown around the origin: twice the radius
    bool m_orgin_show = true;
    bool m_show_anchIcon = true;
    bool m_show_tagName = true;

    // The square of side m_coord_height centred on the origin.
    QRectF centreSquare() const;

    // Takes the loaded settings into the fields and hands the map widget its share.
    void applyLoadedDisplaySettings(const s_twr_para_t& para, GraphicsView* map);

    // The coordinate button: radius and origin switch into the settings, the fields and the map.
    void takeCoord(s_twr_para_t& para, double radius, bool originShown, GraphicsView* map);
    // The display button: anchor icon and device-name switches into the settings and the fields.
    void takeShow(s_twr_para_t& para, bool anchorIconShown, bool namesShown);
    // The grid button: grid cell and switch into the settings, the fields and the map.
    void takeGrid(s_twr_para_t& para, double width, double height, bool shown, GraphicsView* map);
};
