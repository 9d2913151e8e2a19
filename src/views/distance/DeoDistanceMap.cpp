/*
 * Builds the distance map's scene and moves each device's circle and name on it. The caller keeps
 * one circle pointer per device and passes it back by reference on every report.
 */
#include "DeoDistanceMap.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>

#include "ViewItems.h"

namespace deomap {

QGraphicsScene* makeDistanceScene(bool anchorIconShown) {
    auto* scene = new QGraphicsScene();
    viewitems::makeAnchorIcon(scene, QPointF(0, 0), anchorIconShown);
    return scene;
}

void showDistance(QGraphicsScene* scene, QGraphicsSimpleTextItem* label, QGraphicsEllipseItem*& circle,
                  double distance, bool nameShown) {
    if (label) {
        label->setPos(viewitems::labelPos(QPointF(0, distance)));
        viewitems::setShown(label, nameShown);
    }
    // The circle reference is written here, so the caller's stored pointer always names the newest
    // circle.
    viewitems::replaceRangeCircle(scene, circle, distance, QPointF(0, 0), true);
}

bool hideDevice(QGraphicsSimpleTextItem* label, QGraphicsEllipseItem* circle) {
    if (!circle)
        return false;
    viewitems::setShown(circle, false);
    viewitems::setShown(label, false);
    return true;
}

} // namespace deomap
