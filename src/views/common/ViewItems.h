// The items that the views put on their metre map (a y-up QGraphicsScene) and into their
// tables, made and moved the same way in every view. A hidden item is never removed from the
// scene: it is transparent (opacity 0) and shown again with opacity 1. A range circle is made
// once and then follows its range.
#pragma once

#include <QColor>
#include <QGraphicsEllipseItem>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

#include "view_def.h"

class QCheckBox;
class QGraphicsItem;
class QGraphicsLineItem;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class QPainter;
class QStyleOptionGraphicsItem;
class QTableWidget;
class QTableWidgetItem;

namespace viewitems {

// --- Geometry and style shared by every map -------------------------------------------------

constexpr double ItemZ = 5.0;             // z of labels, dots, tracks and circles
// All tracks of a map are drawn by one layer item, all range circles by another (TrackLayer.h,
// CircleLayer.h).
// At z 5 a layer would stack where the item that made it stands, above the names and dots made
// before it (the first tag's) and under those made after; just under z 5, every name and dot
// shows above every track and circle, and the circles above the tracks.
constexpr double TrackLayerZ = ItemZ - 0.02;
constexpr double CircleLayerZ = ItemZ - 0.01;
constexpr double TextScale = 0.04;        // metres per font pixel of a map text
constexpr double DotRadius = 0.25;        // a dot is 0.5 m across
constexpr double TrackWidth = 0.08;       // track line width, metres
constexpr double IconScale = 0.006;       // the anchor picture (221 x 200 pixels) on the map
constexpr int MaxTrackLines = 1000;       // largest track ring; the track count field's maximum
extern const char* const AnchorIconPath;  // ":/pic/Anch.png"

// Where a name goes for an item at p: below and left of it, (x - 0.75, y - 0.5).
QPointF labelPos(const QPointF& p);
// Where an anchor's picture goes for an anchor at p: (x + 0.7, y + 0.7).
QPointF iconPos(const QPointF& p);

// --- Hidden = opacity 0 ----------------------------------------------------------------------

constexpr double opacityFor(bool shown) { return shown ? 1.0 : 0.0; }
// Sets the item's opacity by the rule; a missing item is skipped.
void setShown(QGraphicsItem* item, bool shown);
// Whether the item exists and is not transparent.
bool isShown(const QGraphicsItem* item);

// --- Dots ------------------------------------------------------------------------------------

// Paints an upright ellipse item with a cosmetic one-pixel pen in whole pixels of the painter's
// device, where the painter allows (within a pixel of its own painting, at a fraction of its
// cost), else as the item paints itself.
void paintEllipseInPixels(QGraphicsEllipseItem* item, QPainter* painter,
                          const QStyleOptionGraphicsItem* option, QWidget* widget);

// A tag's or an anchor's dot: an ordinary ellipse item, painted in whole pixels of the screen.
class DotItem : public QGraphicsEllipseItem {
public:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

// --- Single items; each is made without parent, added to the scene and returned --------------

// A text on the map: upright on the y-up scene, 0.04 m per font pixel, hanging below and to
// the right of its position. z 5.
QGraphicsSimpleTextItem* makeLabel(QGraphicsScene* scene, const QString& text, bool shown);
// A solid dot 0.5 m across centred on its position: cosmetic pen and solid brush of `colour`. z 5.
QGraphicsEllipseItem* makeDot(QGraphicsScene* scene, const QColor& colour, bool shown);
// The anchor picture for an anchor at `anchorAt`: scale 0.006, turned 180 degrees, placed at
// iconPos(anchorAt); z left at 0. A picture that cannot be loaded gives an empty item.
QGraphicsPixmapItem* makeAnchorIcon(QGraphicsScene* scene, const QPointF& anchorAt, bool shown);
// A range circle of `radius` metres around `centre`: cosmetic dark-green pen, no brush, z 5.
QGraphicsEllipseItem* makeRangeCircle(QGraphicsScene* scene, double radius, const QPointF& centre, bool shown);
// Gives the circle in `slot` its new radius, centre and visibility, making it when the slot is
// empty; returns the circle. The same circle serves every report: a map that takes hundreds of
// reports a second adds and removes no items.
QGraphicsEllipseItem* updateRangeCircle(QGraphicsScene* scene, QGraphicsEllipseItem*& slot, double radius,
                                        const QPointF& centre, bool shown);

// updateRangeCircle for the circle at `index` of an anchor's per-tag circle list; an index that
// the list does not hold makes nothing and gives null.
QGraphicsEllipseItem* updateRangeCircleAt(QGraphicsScene* scene, QList<QGraphicsEllipseItem*>& circles, qint64 index,
                                          double radius, const QPointF& centre, bool shown);

// --- Anchors -----------------------------------------------------------------------------------

// Makes an anchor's name, dot (red) and picture, in that order, placed at the anchor's (x, y).
// The name is shown when `nameShown`, dot and picture when `iconShown`.
void makeAnchorItems(QGraphicsScene* scene, twr_Anch_t* anch, bool iconShown, bool nameShown);
// Moves the anchor's three items to its (x, y).
void placeAnchorItems(twr_Anch_t* anch);
// Shows or hides the anchor's dot and picture (`iconShown`) and name (`nameShown`).
void showAnchorItems(twr_Anch_t* anch, bool iconShown, bool nameShown);

// --- Tags ----------------------------------------------------------------------------------------

// The colours of new tags: each new tag turns the hue by 0.568034 (back into 0..1), at
// saturation 0.55 and value 0.98, so neighbours in the sequence differ clearly.
class TagHue {
public:
    explicit TagHue(double start = 0.1) : m_hue(start) {}
    QColor next();
    double hue() const { return m_hue; }

private:
    double m_hue;
};

// Moves a tag's dot to p and shows it, and its name to labelPos(p), shown when `nameShown`.
// Either item may be missing.
void placeTag(QGraphicsEllipseItem* dot, QGraphicsSimpleTextItem* label, const QPointF& p, bool nameShown);

// --- Track ring ----------------------------------------------------------------------------------

// Fills `track.line` with `count` hidden line items (a negative count makes none, a count above
// MaxTrackLines makes MaxTrackLines) drawn with a round-capped pen of `colour`, 0.08 m wide, z 5;
// `line_idx` starts at 0.
void makeTrackRing(QGraphicsScene* scene, histTrack_t& track, int count, const QColor& colour);
// Draws the next segment of the ring: the line at `line_idx` runs from the last point (from p
// itself for the first point) to p, shown when `shown`; the last point becomes (x, y, z) and
// `line_idx` moves on, back to 0 when it reaches `trackNum` or the ring's end. The ring keeps
// the size it was made with whatever the count is now. Without a line at `line_idx` nothing
// changes and false comes back.
bool advanceTrack(histTrack_t& track, double x, double y, double z, int trackNum, bool shown);
// Hides the ring's lines below `trackNum` (never past the ring's end); index and last point stay.
void hideTrack(histTrack_t& track, int trackNum);
// The clear button's step for one tag: when the dot exists, hides dot, name and the ring's
// lines below `trackNum`, and returns true; a tag without a dot is left alone.
bool clearTag(QGraphicsEllipseItem* dot, QGraphicsSimpleTextItem* label, histTrack_t& track, int trackNum);

// --- Check boxes ---------------------------------------------------------------------------------

// Checks or unchecks the box (never the partial state).
void setTicked(QCheckBox* box, bool on);
// Whether the box is checked, fully or partly.
bool ticked(const QCheckBox* box);

// --- Table rows ----------------------------------------------------------------------------------

// One cell of a new row. Every cell is centred horizontally; a cell that is not editable can
// neither be edited nor selected, while its check box (when it has one) stays usable.
struct Cell {
    enum Check { NoCheck, Unchecked, Checked };
    QString text;
    bool editable = false;
    Check check = NoCheck;
};

QTableWidgetItem* makeCell(const Cell& cell);
inline QTableWidgetItem* makeReadOnlyCell(const QString& text) { return makeCell({text, false, Cell::NoCheck}); }
inline QTableWidgetItem* makeCheckCell(const QString& text, bool checked) {
    return makeCell({text, false, checked ? Cell::Checked : Cell::Unchecked});
}

// Inserts a row at `row` (clamped to 0 .. rowCount) and puts cell c into column c, in the
// order `putOrder` gives (all columns in ascending order when it is empty; a column that the
// order leaves out or that the table lacks gets no item). Each put raises the table's
// cellChanged, so the order is the order in which a view's handler sees the cells. Returns
// the row.
int insertRow(QTableWidget* table, int row, const QVector<Cell>& cells, const QVector<int>& putOrder = {});
// Appends a row the same way; returns its index.
int appendRow(QTableWidget* table, const QVector<Cell>& cells, const QVector<int>& putOrder = {});
// Sets the text of an existing cell; a row, column or item that does not exist is skipped.
// Returns whether the text was set.
bool setCellText(QTableWidget* table, qint64 row, qint64 column, const QString& text);
// The header texts and the widths of the first columns (an absent width leaves a column as it is).
void setColumns(QTableWidget* table, const QStringList& headers, const QVector<int>& widths);

} // namespace viewitems
