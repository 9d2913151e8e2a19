// What the map's layers share: a layer is one item of its scene that draws all items of one kind
// (track segments, range circles) itself, found by its scene; the items it draws sit on shelves
// under it, in a list of its own, and tell it of their changes.
#pragma once

#include <QGraphicsItem>
#include <QPainter>
#include <QRectF>

#include <typeinfo>
#include <vector>

class QGraphicsScene;
class QWidget;

// Where a layer's items live in its scene: shelves of a few hundred items each, a few of those on
// each fully transparent parent shelf. The scene walks every item it may have to paint at every
// repaint and after every change, which for 64,000 track segments took a few milliseconds each
// time; at a transparent item it stops, once it has looked at each of that item's own children
// (for one that ignores its parent's opacity). So the items sit one level further down: a
// repaint's walk looks at 16 shelves for 4096 items. (After a change it still walks all children
// of a shelf whose child changed, so none holds many.) The items keep their own opacity and
// visibility (isVisibleTo their shelf); only the opacity they inherit is the transparent
// parent's. A hidden parent would do as much for the walks, but under a hidden parent the scene
// tells an item of no change of its own visibility.
class LayerShelf : public QGraphicsItem {
public:
    // A transparent shelf for the scene's top level without `parent`, else a shelf on `parent`.
    explicit LayerShelf(QGraphicsItem* parent = nullptr);
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

// The items a layer draws, in the order they joined it: each knows its place in the list (its
// slot). The slot of an item that goes stays empty until the layer drops the empty slots.
template <class Item> class LayerItems {
public:
    LayerItems() = default;
    LayerItems(const LayerItems&) = delete;
    LayerItems& operator=(const LayerItems&) = delete;
    // The layer goes before its items: they no longer tell it anything.
    ~LayerItems() {
        for (Item* item : m_items)
            if (item)
                item->m_layer = nullptr;
    }

    // Joins `item` to `layer`, at the end of the list; false for no item or one of a layer already.
    template <class Layer> bool add(Layer* layer, Item* item) {
        if (!item || item->m_layer)
            return false;
        item->join(layer, int(m_items.size()));
        m_items.push_back(item);
        return true;
    }
    // Empties the slot of an item that goes; false where `item` (its address) is not the one there.
    bool forget(int slot, const void* item) {
        if (slot < 0 || slot >= int(m_items.size()) || static_cast<const void*>(m_items[size_t(slot)]) != item)
            return false;
        m_items[size_t(slot)] = nullptr;
        ++m_gone;
        return true;
    }
    // The empty slots.
    int gone() const { return m_gone; }
    // Drops the empty slots; the items keep their order. moved(from, to) for each item whose slot
    // changes, as it does.
    template <class Moved> void drop(const Moved& moved) {
        size_t kept = 0;
        for (size_t from = 0; from < m_items.size(); ++from) {
            Item* item = m_items[from];
            if (!item)
                continue;
            if (from != kept) {
                item->m_slot = int(kept);
                m_items[kept] = item;
                moved(from, kept);
            }
            ++kept;
        }
        m_items.resize(kept);
        m_gone = 0;
    }

    size_t size() const { return m_items.size(); }
    Item* operator[](size_t slot) const { return m_items[slot]; }
    typename std::vector<Item*>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<Item*>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<Item*> m_items; // null where an item went
    int m_gone = 0;
};

// What every layer is: one item of the scene, as far as the shown items it draws reach, with
// shelves for the items it draws.
class MapLayer : public QGraphicsItem {
public:
    ~MapLayer() override;
    QRectF boundingRect() const override { return m_bounds; }
    // The opacity an item of a layer is drawn at: its own on a shelf, else what it inherits too.
    static qreal drawnOpacity(const QGraphicsItem* item);

protected:
    explicit MapLayer(QGraphicsScene* scene);
    // The layer of kind `Layer` in `scene`, made and added at z `z` on first use; null without a
    // scene. A scene has one layer of each kind, looked up whenever an item of that kind is made.
    template <class Layer> static Layer* inScene(QGraphicsScene* scene, double z) {
        return static_cast<Layer*>(
            ofScene(scene, typeid(Layer), z, [](QGraphicsScene* s) -> MapLayer* { return new Layer(s); }));
    }
    // Puts `item` into the layer's scene, on a shelf.
    void shelve(QGraphicsItem* item);
    // Whether `item` is in the layer's scene and not hidden or transparent by its own settings.
    bool shown(const QGraphicsItem* item) const;
    // Takes `rect` (scene metres) into the layer's extent.
    void grow(const QRectF& rect);
    // Whether the layer paints the map's own screen (where it may draw from its picture) rather
    // than a grab, a print or a picture of the scene.
    static bool paintsScreen(const QPainter* painter, const QWidget* widget);
    // For any other painter: every shown one of `items` at its own transform and opacity, in
    // order, painted by paint(item).
    template <class Item, class Paint>
    void paintEach(QPainter* painter, const LayerItems<Item>& items, const Paint& paint) const {
        const QTransform base = painter->worldTransform();
        painter->save();
        for (Item* item : items) {
            if (!shown(item))
                continue;
            painter->setWorldTransform(item->sceneTransform() * base);
            painter->setOpacity(drawnOpacity(item));
            paint(item);
        }
        painter->restore();
    }

    QGraphicsScene* m_scene;

private:
    using Make = MapLayer* (*)(QGraphicsScene*);
    static MapLayer* ofScene(QGraphicsScene* scene, const std::type_info& kind, double z, Make make);

    // The shelves being filled; the scene owns the shelves, like the layer.
    LayerShelf* m_top = nullptr;
    int m_onTop = 0;
    LayerShelf* m_shelf = nullptr;
    int m_onShelf = 0;
    QRectF m_bounds;
};

// Whether `item` is one of the layers' own (a layer or a shelf) rather than an item of the map.
bool isLayerItem(const QGraphicsItem* item);

// Whether a change of an item is one its layer draws differently after (opacity, visibility,
// position, transform, another parent or scene).
bool layerSeesChange(QGraphicsItem::GraphicsItemChange change);

// An item its scene's layer draws: it keeps its layer and its place in the layer's list, tells
// the layer of its changes and of its end.
template <class Self, class Shape, class Layer> class LayerItem : public Shape {
public:
    ~LayerItem() override {
        // The item is no longer a Self here: the layer is told only where it was.
        if (m_layer)
            m_layer->forget(m_slot, this);
    }
    // Its layer draws the item as it is now at the next repaint.
    void changed() {
        if (m_layer)
            m_layer->changed(static_cast<Self*>(this));
    }

protected:
    QVariant itemChange(QGraphicsItem::GraphicsItemChange change, const QVariant& value) override {
        if (layerSeesChange(change))
            changed();
        return Shape::itemChange(change, value);
    }

private:
    friend Layer;
    friend class LayerItems<Self>;
    // The layer draws the item from now on, as the one at `slot` of its list; the scene has
    // nothing to paint for it.
    void join(Layer* layer, int slot) {
        m_layer = layer;
        m_slot = slot;
        this->setFlag(QGraphicsItem::ItemHasNoContents, true);
    }

    Layer* m_layer = nullptr;
    int m_slot = -1;
};
