#include "ViewItems.h"

#include <QBrush>
#include <QCheckBox>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHeaderView>
#include <QPen>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionGraphicsItem>
#include <QTableWidget>
#include <QTransform>

#include <algorithm>

#include "BoundedIndex.h"
#include "CircleLayer.h"
#include "TrackLayer.h"

namespace viewitems {

const char* const AnchorIconPath = ":/pic/Anch.png";

QPointF labelPos(const QPointF& p) { return QPointF(p.x() - 0.75, p.y() - 0.5); }

QPointF iconPos(const QPointF& p) { return QPointF(p.x() + 0.7, p.y() + 0.7); }

void setShown(QGraphicsItem* item, bool shown) {
    if (item)
        item->setOpacity(opacityFor(shown));
}

bool isShown(const QGraphicsItem* item) { return item && item->opacity() > 0.0; }

namespace {

void addTo(QGraphicsScene* scene, QGraphicsItem* item) {
    if (scene)
        scene->addItem(item);
}

} // namespace

// --- Dots ------------------------------------------------------------------------------------------

// Paints an upright ellipse item with a one-pixel pen in whole pixels of the painter's device,
// where the painter allows (else as the item paints itself). Without antialiasing such an
// outline and its fill land on whole pixels anyway, so an ellipse within the raster engine's
// bound for its midpoint routine goes as a pixel-aligned rectangle, which that routine draws
// instead of flattening four Bezier curves, filling and stroking them (for a tag's dot on a
// high-density screen, the larger part of the map's items' time). A larger one goes as it is:
// in pixels the painter clips and draws it right however large, while under a large scale it
// loses its way (a circle some 100,000 pixels across may come out as a filled area).
void paintEllipseInPixels(QGraphicsEllipseItem* item, QPainter* painter, const QStyleOptionGraphicsItem* option,
                          QWidget* widget) {
    const QTransform& t = painter->worldTransform();
    const QPen& p = item->pen();
    const QBrush& b = item->brush();
    const bool plain = t.type() <= QTransform::TxScale && !painter->testRenderHint(QPainter::Antialiasing) &&
                       p.style() == Qt::SolidLine && p.widthF() == 0.0 &&
                       (b.style() == Qt::NoBrush || b.style() == Qt::SolidPattern) && painter->paintEngine() &&
                       painter->paintEngine()->type() == QPaintEngine::Raster &&
                       !(option && (option->state & QStyle::State_Selected)) && item->spanAngle() == 360 * 16;
    if (!plain) {
        item->QGraphicsEllipseItem::paint(painter, option, widget);
        return;
    }
    const QRectF onScreen = t.mapRect(item->rect());
    constexpr double kLimit = 32767;
    const bool bounded = QRectF(-kLimit, -kLimit, 2 * kLimit, 2 * kLimit).contains(onScreen);
    int left = 0, top = 0, right = 0, bottom = 0;
    if (bounded) {
        left = qRound(onScreen.left());
        top = qRound(onScreen.top());
        right = qRound(onScreen.right());
        bottom = qRound(onScreen.bottom());
        if (right - left < 2 || bottom - top < 2) { // a dot of an ellipse: as the item would
            item->QGraphicsEllipseItem::paint(painter, option, widget);
            return;
        }
    }
    painter->save();
    painter->resetTransform();
    painter->setPen(p);
    painter->setBrush(b);
    if (bounded)
        painter->drawEllipse(QRect(left, top, right - left, bottom - top));
    else
        painter->drawEllipse(onScreen);
    painter->restore();
}

void DotItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    paintEllipseInPixels(this, painter, option, widget);
}

QGraphicsSimpleTextItem* makeLabel(QGraphicsScene* scene, const QString& text, bool shown) {
    auto* label = new QGraphicsSimpleTextItem();
    // Built on the still empty item, whose bounding rectangle starts at the origin; the
    // negative y scale turns the text upright on the y-up map.
    const QRectF box = label->boundingRect();
    QTransform transform;
    transform.translate(box.x(), box.y());
    transform.scale(TextScale, -TextScale);
    label->setTransform(transform);
    label->setText(text);
    label->setZValue(ItemZ);
    label->setOpacity(opacityFor(shown));
    addTo(scene, label);
    return label;
}

QGraphicsEllipseItem* makeDot(QGraphicsScene* scene, const QColor& colour, bool shown) {
    auto* dot = new DotItem();
    dot->setRect(-DotRadius, -DotRadius, 2 * DotRadius, 2 * DotRadius);
    QPen pen(colour);
    pen.setWidth(0);
    dot->setPen(pen);
    dot->setBrush(QBrush(colour, Qt::SolidPattern));
    dot->setZValue(ItemZ);
    dot->setOpacity(opacityFor(shown));
    addTo(scene, dot);
    return dot;
}

QGraphicsPixmapItem* makeAnchorIcon(QGraphicsScene* scene, const QPointF& anchorAt, bool shown) {
    auto* icon = new QGraphicsPixmapItem(QPixmap(QString::fromLatin1(AnchorIconPath)));
    icon->setScale(IconScale);
    icon->setRotation(180);
    icon->setPos(iconPos(anchorAt));
    icon->setOpacity(opacityFor(shown));
    addTo(scene, icon);
    return icon;
}

QGraphicsEllipseItem* makeRangeCircle(QGraphicsScene* scene, double radius, const QPointF& centre, bool shown) {
    auto* circle = new RangeCircleItem();
    circle->setRect(-radius, -radius, 2 * radius, 2 * radius);
    QPen pen;
    pen.setColor(Qt::darkGreen);
    pen.setWidth(0); // one screen pixel at any zoom
    circle->setPen(pen);
    circle->setZValue(ItemZ);
    circle->setOpacity(opacityFor(shown));
    circle->setPos(centre);
    if (CircleLayer* layer = CircleLayer::forScene(scene, CircleLayerZ))
        layer->add(circle); // into the scene, kept by the layer
    else
        addTo(scene, circle);
    return circle;
}

QGraphicsEllipseItem* updateRangeCircle(QGraphicsScene* scene, QGraphicsEllipseItem*& slot, double radius,
                                        const QPointF& centre, bool shown) {
    if (!slot)
        return slot = makeRangeCircle(scene, radius, centre, shown);
    QGraphicsEllipseItem* circle = slot;
    const QRectF rect(-radius, -radius, 2 * radius, 2 * radius);
    if (circle->rect() != rect) {
        circle->setRect(rect);
        rangeCircleChanged(circle);
    }
    circle->setPos(centre);
    circle->setOpacity(opacityFor(shown));
    return circle;
}

QGraphicsEllipseItem* updateRangeCircleAt(QGraphicsScene* scene, QList<QGraphicsEllipseItem*>& circles, qint64 index,
                                          double radius, const QPointF& centre, bool shown) {
    QGraphicsEllipseItem** slot = bounded::slotFor(circles, index);
    return slot ? updateRangeCircle(scene, *slot, radius, centre, shown) : nullptr;
}

void makeAnchorItems(QGraphicsScene* scene, twr_Anch_t* anch, bool iconShown, bool nameShown) {
    if (!anch)
        return;
    const QPointF at(anch->x, anch->y);
    anch->ancLabel = makeLabel(scene, anch->anchName, nameShown);
    anch->ancLabel->setPos(labelPos(at));
    anch->ellipse = makeDot(scene, Qt::red, iconShown);
    anch->ellipse->setPos(at);
    anch->ancPixmap = makeAnchorIcon(scene, at, iconShown);
}

void placeAnchorItems(twr_Anch_t* anch) {
    if (!anch)
        return;
    const QPointF at(anch->x, anch->y);
    if (anch->ellipse)
        anch->ellipse->setPos(at);
    if (anch->ancLabel)
        anch->ancLabel->setPos(labelPos(at));
    if (anch->ancPixmap)
        anch->ancPixmap->setPos(iconPos(at));
}

void showAnchorItems(twr_Anch_t* anch, bool iconShown, bool nameShown) {
    if (!anch)
        return;
    setShown(anch->ellipse, iconShown);
    setShown(anch->ancPixmap, iconShown);
    setShown(anch->ancLabel, nameShown);
}

QColor TagHue::next() {
    m_hue += 0.568034;
    if (m_hue >= 1.0)
        m_hue -= 1.0;
    return QColor::fromHsvF(m_hue, 0.55, 0.98, 1.0);
}

void placeTag(QGraphicsEllipseItem* dot, QGraphicsSimpleTextItem* label, const QPointF& p, bool nameShown) {
    if (dot) {
        dot->setPos(p);
        dot->setOpacity(1.0);
    }
    if (label) {
        label->setPos(labelPos(p));
        label->setOpacity(opacityFor(nameShown));
    }
}

void makeTrackRing(QGraphicsScene* scene, histTrack_t& track, int count, const QColor& colour) {
    // The count comes from the settings file, which may hold any number.
    const int n = bounded::clampCount(count, MaxTrackLines);
    const QPen pen(QBrush(colour, Qt::SolidPattern), TrackWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    track.line_idx = 0;
    track.line.resize(n);
    TrackLayer* layer = n > 0 ? TrackLayer::forScene(scene, TrackLayerZ) : nullptr;
    for (int i = 0; i < n; ++i) {
        auto* line = new TrackLineItem();
        line->setPen(pen);
        line->setZValue(ItemZ);
        line->setOpacity(0.0);
        if (layer)
            layer->add(line); // into the scene, kept by the layer
        else
            addTo(scene, line);
        track.line[i] = line;
    }
}

bool advanceTrack(histTrack_t& track, double x, double y, double z, int trackNum, bool shown) {
    const int size = track.line.size();
    if (size == 0)
        return false;
    if (!bounded::inRange(track.line_idx, size))
        track.line_idx = 0;
    QGraphicsLineItem* line = track.line[track.line_idx];
    if (!line)
        return false;
    const double fromX = track.pre_coord.valid ? track.pre_coord.x : x;
    const double fromY = track.pre_coord.valid ? track.pre_coord.y : y;
    line->setLine(fromX, fromY, x, y);
    line->setOpacity(opacityFor(shown));
    trackLineChanged(line);
    track.pre_coord.valid = true;
    track.pre_coord.x = x;
    track.pre_coord.y = y;
    track.pre_coord.z = z;
    // The ring keeps the size it was made with while the count may have changed since: the
    // index wraps at the count, and at the ring's end when the count has grown past it.
    track.line_idx += 1;
    if (track.line_idx >= std::min(trackNum, size))
        track.line_idx = 0;
    return true;
}

void hideTrack(histTrack_t& track, int trackNum) {
    const int n = bounded::clampCount(trackNum, track.line.size());
    for (int i = 0; i < n; ++i)
        setShown(track.line[i], false);
}

bool clearTag(QGraphicsEllipseItem* dot, QGraphicsSimpleTextItem* label, histTrack_t& track, int trackNum) {
    if (!dot)
        return false;
    setShown(dot, false);
    setShown(label, false);
    hideTrack(track, trackNum);
    return true;
}

QTableWidgetItem* makeCell(const Cell& cell) {
    auto* item = new QTableWidgetItem(cell.text);
    item->setTextAlignment(Qt::AlignHCenter);
    if (!cell.editable)
        item->setFlags(item->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsSelectable));
    if (cell.check != Cell::NoCheck)
        item->setCheckState(cell.check == Cell::Checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

int insertRow(QTableWidget* table, int row, const QVector<Cell>& cells, const QVector<int>& putOrder) {
    if (!table)
        return -1;
    row = std::max(0, std::min(row, table->rowCount()));
    table->insertRow(row);
    QVector<int> order = putOrder;
    if (order.isEmpty()) {
        for (int c = 0; c < cells.size(); ++c)
            order.append(c);
    }
    // Every item is made before the first put, as a handler of cellChanged may read the row.
    QVector<QTableWidgetItem*> items(cells.size(), nullptr);
    for (int c : order) {
        if (bounded::inRange(c, cells.size()) && bounded::inRange(c, table->columnCount()) && !items[c])
            items[c] = makeCell(cells[c]);
    }
    for (int c : order) {
        if (!bounded::inRange(c, items.size()) || !items[c])
            continue;
        QTableWidgetItem* item = items[c];
        items[c] = nullptr; // a column named twice gets its item once
        table->setItem(row, c, item);
    }
    return row;
}

int appendRow(QTableWidget* table, const QVector<Cell>& cells, const QVector<int>& putOrder) {
    if (!table)
        return -1;
    return insertRow(table, table->rowCount(), cells, putOrder);
}

bool setCellText(QTableWidget* table, qint64 row, qint64 column, const QString& text) {
    if (!table || !bounded::inRange(row, table->rowCount()) || !bounded::inRange(column, table->columnCount()))
        return false;
    QTableWidgetItem* item = table->item(int(row), int(column));
    if (!item)
        return false;
    item->setText(text);
    return true;
}

void setColumns(QTableWidget* table, const QStringList& headers, const QVector<int>& widths) {
    if (!table)
        return;
    table->setHorizontalHeaderLabels(headers);
    for (int c = 0; c < widths.size() && c < table->columnCount(); ++c)
        table->setColumnWidth(c, widths[c]);
}

void setTicked(QCheckBox* box, bool on) { box->setCheckState(on ? Qt::Checked : Qt::Unchecked); }

bool ticked(const QCheckBox* box) { return box->checkState() != Qt::Unchecked; }

} // namespace viewitems
