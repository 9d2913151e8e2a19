// The map fields both TWR views keep beside their settings: the floor plan and its placement,
// grid, coordinate rectangle, origin, track and display switches, copied from the base settings
// when they are loaded and handed to the map widget.
//
// The floor plan's picture is read on a thread of its own (PictureLoader), when a map first needs
// it: a view builds its map only when it is opened, so the plan of a view that is not opened is
// never read. Until the picture is read the map shows no plan; a newer plan taken meanwhile
// replaces the one being read, whose picture never shows. A plan the user chooses for the same
// map (the view's console page) is read first: the map's own reading steps aside meanwhile.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTransform>

#include <functional>

#include "PictureLoader.h"
#include "RegularFile.h"
#include "TwrConfigFiles.h"
#include "struct_def.h"

class GraphicsView;

struct TwrMapFields {
    QPixmap m_floorplan_pixmap;
    int m_floorplanXOffset = 0;
    int m_floorplanYOffset = 0;
    double m_floorplanXScale = 0.0;
    double m_floorplanYScale = 0.0;
    bool m_floorplanFlipX = false;
    bool m_floorplanFlipY = false;
    bool m_floorrplan_show = true;
    QTransform m_floorplanTransform;
    double m_grid_width = 1.0;
    double m_grid_height = 1.0;
    bool m_grid_show = true;
    double m_coord_x = -1.0;
    double m_coord_y = -1.0;
    double m_coord_width = 20.0;
    double m_coord_height = 10.0;
    bool m_coord_show = true;
    bool m_orgin_show = true;
    int m_track_num = 10;
    bool m_track_show = false;
    bool m_show_anchIcon = false;
    bool m_show_anchName = false;
    bool m_show_tagName = false;
    bool m_show_anchDist = false;

    // The floor plan's image-pixel-to-metre transform: the identity unless there is an image and
    // both scales are non-zero; else mirrored as the flips say, scaled by the pixels per metre
    // and shifted so that the offset pixel lands on the origin.
    QTransform Console_PositionSettings_applyFloorPlanChanged() const;

    // Takes the loaded settings into the fields and hands the map widget its share. The floor
    // plan is read from the stored path (a null picture when it is empty or unreadable), as
    // takeFloorPlan() says; the coordinate rectangle and the floor-plan scales are taken as
    // MapGeometry.h checks them and the grid steps reach the map limited to the grid fields' range.
    void applyLoadedMapSettings(const s_twr_para_t& para, GraphicsView* map);
    // The same, one group of settings at a time (a null map takes nothing).
    // The floor plan: its placement, flips and transform at once, its picture when it is read.
    // With a map the reading starts now, without one when giveMapFields() first hands the fields
    // to a map. When it ends the fields and the map take the picture (a null one when the file
    // holds none), the map is repainted and `read` gets how the reading went; with no picture
    // stored, `read` gets Ok at once. While the picture is read the map keeps a picture of the
    // same file that it shows already, else it shows no plan. A floor plan taken meanwhile
    // cancels the reading, and `read` is never called. With `picture`, what a reading of the
    // plan's file handed back already (the console page's choice), the plan takes it without
    // reading the file again: the map shows it and is repainted, and `read` gets Ok at once.
    using FloorPlanRead = std::function<void(regularfile::PictureStatus status)>;
    void takeFloorPlan(const s_twr_para_t& para, GraphicsView* map, FloorPlanRead read = nullptr,
                       QImage picture = QImage());
    void takeGrid(const s_twr_para_t& para, GraphicsView* map);
    void takeCoord(const s_twr_para_t& para, GraphicsView* map); // with the origin switch
    void takeTrack(const s_twr_para_t& para);
    void takeShow(const s_twr_para_t& para);
    // Reads a TWR view's settings files into its record, then applies the map settings.
    void loadTwrSettings(TwrViewPara& para, TwrLayout layout, GraphicsView* map);
    // Hands the map widget its share of the fields as they stand (floor plan, grid steps,
    // origin and coordinate switches), for a map made after the settings were taken, and starts
    // reading the floor plan's picture where it waits for a map.
    void giveMapFields(GraphicsView* map);

    // The user's reading for this map goes first. One reader runs at a time in the whole program,
    // and a stored plan whose decoding runs to its budget held the console page's choice, and the
    // apply that waits for it, for a minute. So while a choice is read, the plan's reading that
    // runs or waits for its turn is stopped (its reader killed at once), the map keeping what it
    // shows and `read` kept; resumeFloorPlanRead() starts it again from the top, unless a floor
    // plan was taken meanwhile.
    void setFloorPlanReadAside();
    void resumeFloorPlanRead();

private:
    void readFloorPlan(GraphicsView* map);
    // The fields and `map` take `picture`, read from `file` (a null one: no plan), and the
    // picture shown before is let go of.
    void showFloorPlan(QImage picture, const QString& file, GraphicsView* map);
    void giveFloorPlan(GraphicsView* map) const;
    void giveGrid(GraphicsView* map) const;
    void giveCoord(GraphicsView* map) const;

    QString m_floorplanFile;       // the stored plan's path, empty when there is none
    QImage m_floorplanPicture;     // what m_floorplan_pixmap shows, its pixels shared
    QString m_floorplanShownFile;  // the file the picture was read from
    bool m_floorplanUnread = false; // the picture of m_floorplanFile waits for a map
    FloorPlanRead m_floorplanRead;  // told when that reading ends
    bool m_floorplanAside = false;  // that reading was stopped for the user's, to start again
    QPointer<GraphicsView> m_floorplanMap; // the map that takes the picture
    PictureLoader m_floorplanLoader;
};
