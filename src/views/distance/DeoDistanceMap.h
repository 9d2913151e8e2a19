// The map of a distance view: the measuring device stands at the origin, drawn as the anchor
// icon, and every device it reports is a circle around the origin whose radius is its distance,
// with the device's name on the circle's top.
#pragma once

class QGraphicsEllipseItem;
class QGraphicsScene;
class QGraphicsSimpleTextItem;

namespace deomap {

// A new scene without parent holding the anchor icon at the origin (opacity 1 when shown, else 0).
QGraphicsScene* makeDistanceScene(bool anchorIconShown);

// A device reported at `distance` metres: its circle is replaced by a new one of that radius
// around the origin, and its name (when it has one) moves to the circle's top, shown when
// `nameShown`.
void showDistance(QGraphicsScene* scene, QGraphicsSimpleTextItem* label, QGraphicsEllipseItem*& circle,
                  double distance, bool nameShown);

// The clear button's step for one device: when it has a circle, circle and name become
// transparent and true comes back; a device without a circle is left alone.
bool hideDevice(QGraphicsSimpleTextItem* label, QGraphicsEllipseItem* circle);

} // namespace deomap
