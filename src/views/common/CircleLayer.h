// The range circles of a map, drawn by one layer item per scene.
//
// A map with 64 tags and 16 anchors has 1024 of them and each report moves 16, so they are drawn
// anew at every repaint, but not each through the painter's general path: the one-pixel outline
// of an upright circle is rasterized row by row (the same midpoint circle the painter draws, on
// whole pixels of the screen, many circles on two threads; LayerPixels) straight into the picture
// of the window where the map's own repaint allows it, else into the layer's picture, which is
// then laid over the map once. A circle the fast path cannot draw as the item would (a pen of
// another kind, a rotated view, a partly transparent item, antialiasing) and any painter other
// than the map's screen get the item's own painting. A circle's rectangle is told to the layer
// (rangeCircleChanged); its position, opacity, visibility and transform, and its leaving the
// scene, tell it by themselves.
#pragma once

#include <QGraphicsEllipseItem>
#include <QImage>
#include <QRect>

#include <vector>

#include "LayerPixels.h"
#include "MapLayer.h"

class CircleLayer;

// A range circle: a cosmetic one-pixel outline around its position (the item's rectangle is
// centred on the origin). Drawn by its scene's CircleLayer; painted on its own (in whole pixels)
// when the layer hands it a painter.
class RangeCircleItem : public LayerItem<RangeCircleItem, QGraphicsEllipseItem, CircleLayer> {
public:
    RangeCircleItem();
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

class CircleLayer : public MapLayer {
public:
    // The layer of `scene`, made and added at z `z` on first use; null without a scene.
    static CircleLayer* forScene(QGraphicsScene* scene, double z);

    // Takes `circle` into the layer's scene (on the shelf) and draws it from now on.
    void add(RangeCircleItem* circle);
    // A registered circle moved, changed size or was shown or hidden.
    void changed(RangeCircleItem* circle);
    // The circle registered at `slot` goes away; `item` is its address, checked against the slot.
    void forget(int slot, const void* item);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // A circle the layer draws itself, in whole pixels of the picture.
    struct Ring {
        int cx = 0, cy = 0, r = 0;
        QRect box; // its pixels within the picture
        QRgb colour = 0;
        const CircleRow* rows = nullptr; // of its radius, from the centre's row outward
    };
    enum class Place { Drawn, Outside, ByPainter };

    friend class MapLayer; // makes it
    explicit CircleLayer(QGraphicsScene* scene);
    // Where the circle lies on the picture (within `bounds` of it) when the layer draws it itself
    // (Drawn, or Outside when it misses them), or ByPainter when the item must paint it.
    Place place(const RangeCircleItem* circle, const QTransform& toScreen, const QRect& bounds, Ring* ring);
    // The rows of the outline of `radius`, kept for the repaints to come.
    const CircleRow* rowsOf(int radius);

    LayerItems<RangeCircleItem> m_circles;
    QImage m_picture;                           // in the screen's device pixels
    QRect m_drawn;                              // the part of the picture the last repaint drew on
    std::vector<std::vector<CircleRow>> m_rows; // by radius
    size_t m_keptRows = 0;
};

// Tells the layer of a range circle that its rectangle changed; any other item needs nothing.
void rangeCircleChanged(QGraphicsEllipseItem* circle);
