#include "MapLayer.h"

#include <QGraphicsScene>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <map>
#include <typeindex>
#include <utility>

namespace {

// The layers of every scene, by kind.
using Registry = std::map<std::pair<const QGraphicsScene*, std::type_index>, MapLayer*>;
Registry& registry() {
    static Registry all;
    return all;
}

} // namespace

bool layerSeesChange(QGraphicsItem::GraphicsItemChange change) {
    switch (change) {
    case QGraphicsItem::ItemOpacityHasChanged:
    case QGraphicsItem::ItemVisibleHasChanged:
    case QGraphicsItem::ItemPositionHasChanged:
    case QGraphicsItem::ItemTransformHasChanged:
    case QGraphicsItem::ItemRotationHasChanged:
    case QGraphicsItem::ItemScaleHasChanged:
    case QGraphicsItem::ItemTransformOriginPointHasChanged:
    case QGraphicsItem::ItemParentHasChanged:
    case QGraphicsItem::ItemSceneHasChanged:
        return true;
    default:
        return false;
    }
}

bool isLayerItem(const QGraphicsItem* item) {
    return dynamic_cast<const MapLayer*>(item) || dynamic_cast<const LayerShelf*>(item);
}

LayerShelf::LayerShelf(QGraphicsItem* parent) : QGraphicsItem(parent) {
    setFlag(QGraphicsItem::ItemHasNoContents, true);
    if (!parent)
        setOpacity(0.0);
}

MapLayer::MapLayer(QGraphicsScene* scene) : m_scene(scene) {}

MapLayer::~MapLayer() {
    Registry& all = registry();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it->second == this) {
            all.erase(it);
            break;
        }
}

MapLayer* MapLayer::ofScene(QGraphicsScene* scene, const std::type_info& kind, double z, Make make) {
    if (!scene)
        return nullptr;
    Registry& all = registry();
    const auto key = std::make_pair(static_cast<const QGraphicsScene*>(scene), std::type_index(kind));
    const auto it = all.find(key);
    if (it != all.end())
        return it->second;
    MapLayer* layer = make(scene);
    layer->setZValue(z);
    layer->setAcceptedMouseButtons(Qt::NoButton);
    scene->addItem(layer);
    all.emplace(key, layer);
    return layer;
}

void MapLayer::shelve(QGraphicsItem* item) {
    // Items join the scene as children, so they join no list of top-level items (which each
    // would have to be searched to leave).
    constexpr int kShelfItems = 256;
    constexpr int kTopShelves = 16;
    if (!item || !m_scene)
        return;
    if (!m_shelf || m_onShelf >= kShelfItems) {
        if (!m_top || m_onTop >= kTopShelves) {
            m_top = new LayerShelf;
            m_scene->addItem(m_top);
            m_onTop = 0;
        }
        m_shelf = new LayerShelf(m_top);
        ++m_onTop;
        m_onShelf = 0;
    }
    item->setParentItem(m_shelf);
    ++m_onShelf;
}

bool MapLayer::shown(const QGraphicsItem* item) const {
    if (!item || item->scene() != m_scene)
        return false;
    const QGraphicsItem* parent = item->parentItem();
    const bool onShelf = dynamic_cast<const LayerShelf*>(parent);
    return (onShelf ? item->isVisibleTo(parent) : item->isVisible()) && drawnOpacity(item) > 0.0;
}

qreal MapLayer::drawnOpacity(const QGraphicsItem* item) {
    // On a shelf its own (the shelf's parent's opacity of 0 only keeps the scene from walking its
    // items), else what it inherits too.
    return dynamic_cast<const LayerShelf*>(item->parentItem()) ? item->opacity() : item->effectiveOpacity();
}

void MapLayer::grow(const QRectF& rect) {
    // The view turns the extent into whole pixels to find what to repaint. A segment or circle
    // reaching far beyond the map (a wild position) is cut where that stays well inside an int
    // at the closest zoom; nothing that far can be in view there anyway.
    static constexpr double kFar = 2e4; // metres
    auto cut = [](double v) { return std::clamp(v, -kFar, kFar); };
    const QRectF kept(QPointF(cut(rect.left()), cut(rect.top())),
                      QPointF(cut(rect.right()), cut(rect.bottom())));
    if (m_bounds.contains(kept))
        return;
    prepareGeometryChange();
    m_bounds = m_bounds.isNull() ? kept : m_bounds.united(kept);
}

bool MapLayer::paintsScreen(const QPainter* painter, const QWidget* widget) {
    return widget && painter->device() == widget && painter->paintEngine() &&
           painter->paintEngine()->type() == QPaintEngine::Raster;
}
