// Paints the application's icon set as PNG files.
//
//   QT_QPA_PLATFORM=offscreen uwb-iconpainter <output folder>
//
// The icons are flat, drawn on a 64 x 64 design grid (most of them) and written at the
// size the forms show them at, or larger where a style sheet scales them down. The
// generated files are kept in src/resources/pic so that building the program never
// needs to run this tool; run it again after changing a drawing.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QTextStream>
#include <QtMath>

#include <functional>

namespace {

// Palette shared by every drawing.
const QColor kNavy(22, 58, 110);
// The helpers below pick their colours from this palette. kNavy, defined above, is the default
// outline of outlined().
const QColor kBlue(0, 120, 215);
const QColor kSky(0, 170, 255);
const QColor kPale(237, 242, 255);
const QColor kFrame(77, 123, 255);
const QColor kGreen(40, 170, 80);
const QColor kRed(220, 50, 50);
const QColor kOrange(245, 150, 30);
const QColor kGrey(150, 150, 150);
const QColor kLightGrey(200, 200, 200);
const QColor kDark(60, 60, 60);
const QColor kWhite(255, 255, 255);

using Painter = std::function<void(QPainter&)>;

// One PNG to write. render scales the drawing from gridW x gridH to width x height: logo3.png is
// drawn on 316 x 112 and written at 632 x 224, twice the grid.
struct Job {
    QString name;
    int width;
    int height;
    // The coordinates the painter function uses. Both axes are scaled separately, so a grid of a
    // different shape than the image stretches the drawing. The remote handset maps 78 x 60 to 130
    // x 100, 5/3 on both axes.
    qreal gridW; // design grid the drawing uses
    qreal gridH;
    Painter paint;
};

// Round caps and joins give every stroke and corner in the set rounded ends.
QPen pen(const QColor& c, qreal w) {
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// Prepares a filled shape with an outline. The default is a 3-unit navy line.
void outlined(QPainter& p, const QColor& fill, qreal w = 3.0, const QColor& line = kNavy) {
    p.setPen(pen(line, w));
    p.setBrush(fill);
}

// Clears the brush, so later rectangles, ellipses and polygons are outlines only. Painter state
// carries from one helper call to the next, so each drawing sets its pen and brush before it
// draws.
void stroke(QPainter& p, const QColor& line, qreal w) {
    p.setPen(pen(line, w));
    p.setBrush(Qt::NoBrush);
}

// Turns a brace list of points into the polygon that draw calls take.
QPolygonF poly(std::initializer_list<QPointF> pts) { return QPolygonF(QVector<QPointF>(pts)); }

// ---- arrows and window buttons --------------------------------------------------

void triangle(QPainter& p, qreal angleDeg, const QColor& fill) {
    // save and restore keep the grid scale set in render while the helper draws around a
    // translated, rotated origin.
    p.save();
    p.translate(32, 32);
    // Qt's y axis points down, so positive angles turn clockwise: 90 points right, 180 down and
    // 270 left, as the arrow jobs use them.
    p.rotate(angleDeg); // 0 = pointing up
    p.setPen(pen(fill.darker(140), 2));
    p.setBrush(fill);
    // The vertices lie around the origin, so after the translation the triangle sits at the middle
    // of the 64 grid.
    p.drawPolygon(poly({{0, -16}, {18, 12}, {-18, 12}}));
    p.restore();
}

void chevronDown(QPainter& p) {
    stroke(p, kNavy, 7);
    p.drawPolyline(poly({{14, 24}, {32, 42}, {50, 24}}));
}

// Kinds 0 to 2 draw minimise, maximise and restore; any other kind draws the close cross.
void windowGlyph(QPainter& p, int kind) {
    stroke(p, kDark, 4);
    switch (kind) {
    case 0: p.drawLine(QPointF(16, 40), QPointF(48, 40)); break; // minimise
    case 1: p.drawRect(QRectF(17, 17, 30, 30)); break;           // maximise
    case 2:                                                       // restore
        p.drawRect(QRectF(14, 24, 26, 26));
        // The back window shows only the edges that lie outside the front square, drawn as an open
        // polyline from its top edge to its right edge.
        p.drawPolyline(poly({{24, 24}, {24, 14}, {50, 14}, {50, 40}, {40, 40}}));
        break;
    default: // close
        p.drawLine(QPointF(18, 18), QPointF(46, 46));
        p.drawLine(QPointF(46, 18), QPointF(18, 46));
        break;
    }
}

// ---- check boxes ---------------------------------------------------------------

void checkMark(QPainter& p, const QColor& c, qreal w) {
    stroke(p, c, w);
    p.drawPolyline(poly({{16, 33}, {27, 44}, {48, 20}}));
}

// Kinds 0 to 4 are the cases named below. Any other kind, as 5 is used, draws the green confirmed
// box.
void checkBox(QPainter& p, int kind) {
    const QRectF box(6, 6, 52, 52);
    switch (kind) {
    case 0: // unchecked
        p.setPen(pen(kFrame, 5));
        p.setBrush(kWhite);
        p.drawRoundedRect(box, 9, 9);
        break;
    case 1: // checked: filled box with a white tick
        p.setPen(pen(kFrame.darker(115), 3));
        p.setBrush(kFrame);
        p.drawRoundedRect(box, 9, 9);
        // The tick is drawn after the box so that it sits on top of the fill.
        checkMark(p, kWhite, 7);
        break;
    case 2: // disabled
        p.setPen(pen(kGrey, 5));
        p.setBrush(QColor(225, 225, 225));
        p.drawRoundedRect(box, 9, 9);
        stroke(p, kGrey, 5);
        p.drawLine(QPointF(20, 32), QPointF(44, 32));
        break;
    case 3: // menu check mark: a plain tick in a light box
        p.setPen(pen(kBlue, 4));
        p.setBrush(kPale);
        p.drawRoundedRect(box, 8, 8);
        checkMark(p, kBlue, 7);
        break;
    case 4: // menu empty box
        p.setPen(pen(kGrey, 4));
        p.setBrush(kWhite);
        p.drawRoundedRect(box, 8, 8);
        break;
    default: // green confirmed box
        p.setPen(pen(kGreen.darker(130), 3));
        p.setBrush(kGreen);
        p.drawRoundedRect(box, 12, 12);
        checkMark(p, kWhite, 7);
        break;
    }
}

// ---- link and tool icons -------------------------------------------------------

void play(QPainter& p) {
    p.setPen(pen(kGreen.darker(140), 3));
    p.setBrush(kGreen);
    p.drawPolygon(poly({{18, 10}, {54, 32}, {18, 54}}));
}

void stopSquare(QPainter& p) {
    p.setPen(pen(kRed.darker(140), 3));
    p.setBrush(kRed);
    p.drawRoundedRect(QRectF(13, 13, 38, 38), 6, 6);
}

void serialPlug(QPainter& p) {
    // A D-sub connector seen from the front, with its cable going up.
    outlined(p, kWhite, 3);
    p.drawRect(QRectF(27, 4, 10, 14));
    outlined(p, kSky, 3);
    // The shell is a trapezoid, wider at the top. The two rows of pins are offset by half a pitch
    // (15 versus 19, step 8.5).
    p.drawPolygon(poly({{6, 20}, {58, 20}, {52, 50}, {12, 50}}));
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(15 + i * 8.5, 30), 2.8, 2.8);
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(19 + i * 8.5, 40), 2.8, 2.8);
}

void server(QPainter& p) {
    for (int i = 0; i < 3; ++i) {
        outlined(p, i == 1 ? kSky : kWhite, 3);
        // The middle one of the three stacked units (i == 1) is filled sky blue. Each unit has a
        // green lamp and a slot line on the same centre row.
        p.drawRoundedRect(QRectF(10, 6 + i * 18, 44, 15), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(45, 13.5 + i * 18), 2.8, 2.8);
        stroke(p, kNavy, 2.5);
        p.drawLine(QPointF(16, 13.5 + i * 18), QPointF(32, 13.5 + i * 18));
    }
}

void magnifier(QPainter& p) {
    p.setPen(pen(kNavy, 7));
    p.drawLine(QPointF(40, 40), QPointF(56, 56));
    outlined(p, QColor(220, 240, 255), 5);
    p.drawEllipse(QPointF(26, 26), 17, 17);
    stroke(p, kWhite, 3);
    // A short white arc in the upper left of the lens serves as a highlight. Qt arc angles are in
    // sixteenths of a degree, counter-clockwise from three o'clock.
    p.drawArc(QRectF(15, 15, 22, 22), 100 * 16, 70 * 16);
}

void gear(QPainter& p, const QColor& fill) {
    QPainterPath path;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        // There are sixteen steps of π/8 (22.5°). Each spans ±π/20 (9°) around its angle, at
        // radius 28 for even steps (tooth tips) and 21 for odd steps (roots). Lines between the
        // steps make the 4.5° flanks. Step 0 runs from -9° to +9° at radius 28.
        const qreal a0 = (i * M_PI) / teeth - M_PI / (teeth * 2.5);
        const qreal a1 = (i * M_PI) / teeth + M_PI / (teeth * 2.5);
        const qreal r = (i % 2 == 0) ? 28 : 21;
        const QPointF p0(32 + r * qCos(a0), 32 + r * qSin(a0));
        const QPointF p1(32 + r * qCos(a1), 32 + r * qSin(a1));
        // moveTo starts the outline once; every later point continues it, and closeSubpath joins
        // the last root to the first tip.
        if (i == 0)
            path.moveTo(p0);
        else
            path.lineTo(p0);
        path.lineTo(p1);
    }
    path.closeSubpath();
    path.addEllipse(QPointF(32, 32), 9, 9);
    // The inner circle is part of the same path, and odd-even filling leaves it as a hole rather
    // than filling it.
    path.setFillRule(Qt::OddEvenFill);
    outlined(p, fill, 3);
    p.drawPath(path);
}

void crosshair(QPainter& p) {
    outlined(p, kWhite, 4);
    p.drawEllipse(QPointF(32, 32), 20, 20);
    stroke(p, kNavy, 4);
    p.drawLine(QPointF(32, 4), QPointF(32, 18));
    p.drawLine(QPointF(32, 46), QPointF(32, 60));
    p.drawLine(QPointF(4, 32), QPointF(18, 32));
    p.drawLine(QPointF(46, 32), QPointF(60, 32));
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawEllipse(QPointF(32, 32), 6, 6);
}

void eraser(QPainter& p) {
    p.save();
    p.translate(32, 30);
    p.rotate(-40);
    outlined(p, QColor(255, 140, 160), 3);
    p.drawRoundedRect(QRectF(-10, -24, 20, 28), 3, 3);
    outlined(p, kWhite, 3);
    p.drawRoundedRect(QRectF(-10, 4, 20, 18), 3, 3);
    p.restore();
    stroke(p, kNavy, 3);
    p.drawLine(QPointF(8, 56), QPointF(56, 56));
}

void trashCan(QPainter& p) {
    outlined(p, kWhite, 3);
    p.drawPolygon(poly({{16, 18}, {48, 18}, {44, 58}, {20, 58}}));
    stroke(p, kNavy, 3);
    p.drawLine(QPointF(10, 14), QPointF(54, 14));
    p.drawLine(QPointF(26, 8), QPointF(38, 8));
    p.drawLine(QPointF(26, 26), QPointF(27, 50));
    p.drawLine(QPointF(32, 26), QPointF(32, 50));
    p.drawLine(QPointF(38, 26), QPointF(37, 50));
}

void coordinateAxes(QPainter& p) {
    stroke(p, kNavy, 4);
    p.drawPolyline(poly({{10, 6}, {10, 54}, {58, 54}}));
    // The arrowheads take the 4-unit navy pen set by stroke and a navy fill.
    p.setBrush(kNavy);
    p.drawPolygon(poly({{10, 3}, {5, 12}, {15, 12}}));
    p.drawPolygon(poly({{61, 54}, {52, 49}, {52, 59}}));
    // three anchors that found their places
    p.setPen(pen(kNavy, 2));
    p.setBrush(kOrange);
    p.drawEllipse(QPointF(24, 40), 5, 5);
    p.drawEllipse(QPointF(46, 38), 5, 5);
    p.drawEllipse(QPointF(34, 18), 5, 5);
    stroke(p, kOrange.darker(130), 2);
    // Only the pen is replaced here. The empty brush from stroke stays, so the triangle joining
    // the anchors is a dashed outline.
    p.setPen(QPen(kOrange.darker(130), 2, Qt::DashLine));
    p.drawPolygon(poly({{24, 40}, {46, 38}, {34, 18}}));
}

void plug(QPainter& p, bool connected) {
    // Two plug halves: joined and green when the link is up, apart and red when down.
    const QColor c = connected ? kGreen : kRed;
    // When disconnected the halves move 8 units apart along the rotated axis. The prongs (below)
    // then run from -12 to 6 and stop short of the right half at 12, instead of meeting from -4 to
    // 4.
    const qreal gap = connected ? 0 : 8;
    p.save();
    p.translate(32, 32);
    p.rotate(-45);
    outlined(p, c, 3, c.darker(150));
    p.drawRoundedRect(QRectF(-22 - gap, -9, 18, 18), 4, 4);
    p.drawRoundedRect(QRectF(4 + gap, -9, 18, 18), 4, 4);
    stroke(p, c.darker(150), 4);
    p.drawLine(QPointF(-30 - gap, 0), QPointF(-22 - gap, 0));
    p.drawLine(QPointF(22 + gap, 0), QPointF(30 + gap, 0));
    p.drawLine(QPointF(-4 - gap, -4), QPointF(4 + gap - (connected ? 0 : 6), -4));
    p.drawLine(QPointF(-4 - gap, 4), QPointF(4 + gap - (connected ? 0 : 6), 4));
    p.restore();
    // The two red strokes are drawn outside the save/restore, so they sit unrotated in the top
    // right and bottom left corners.
    if (!connected) {
        stroke(p, kRed.darker(150), 4);
        p.drawLine(QPointF(50, 8), QPointF(56, 14));
        p.drawLine(QPointF(8, 50), QPointF(14, 56));
    }
}

void monitorPrompt(QPainter& p) {
    outlined(p, QColor(40, 44, 52), 3);
    p.drawRoundedRect(QRectF(4, 8, 56, 40), 4, 4);
    stroke(p, kNavy, 4);
    p.drawLine(QPointF(32, 48), QPointF(32, 56));
    p.drawLine(QPointF(20, 57), QPointF(44, 57));
    stroke(p, QColor(120, 230, 120), 4);
    p.drawPolyline(poly({{14, 20}, {22, 28}, {14, 36}}));
    p.drawLine(QPointF(28, 37), QPointF(42, 37));
}

void document(QPainter& p) {
    outlined(p, kWhite, 3);
    p.drawPolygon(poly({{12, 4}, {40, 4}, {52, 16}, {52, 60}, {12, 60}}));
    stroke(p, kNavy, 3);
    p.drawPolyline(poly({{40, 4}, {40, 16}, {52, 16}}));
}

void exportLog(QPainter& p) {
    document(p);
    stroke(p, kGrey, 3);
    p.drawLine(QPointF(19, 16), QPointF(33, 16));
    p.drawLine(QPointF(19, 24), QPointF(44, 24));
    p.setPen(pen(kGreen.darker(130), 2));
    p.setBrush(kGreen);
    p.drawPolygon(poly({{26, 30}, {38, 30}, {38, 42}, {46, 42}, {32, 56}, {18, 42}, {26, 42}}));
}

void replayLog(QPainter& p) {
    document(p);
    stroke(p, kGrey, 3);
    p.drawLine(QPointF(19, 16), QPointF(33, 16));
    p.drawLine(QPointF(19, 24), QPointF(44, 24));
    p.setPen(pen(kBlue.darker(130), 2));
    p.setBrush(kBlue);
    p.drawPolygon(poly({{22, 32}, {44, 44}, {22, 56}}));
}

void hamburger(QPainter& p) {
    // Each bar is drawn twice: 10 units wide in white, then 4 wide in navy on top. This leaves a
    // white edge of 3 units on each side of every bar.
    stroke(p, kWhite, 10);
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(12, 16 + i * 16), QPointF(52, 16 + i * 16));
    stroke(p, kNavy, 4);
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(12, 16 + i * 16), QPointF(52, 16 + i * 16));
}

void roundBadge(QPainter& p, const QColor& fill, const QString& text, int px) {
    outlined(p, fill, 3, fill.darker(150));
    p.drawEllipse(QPointF(32, 32), 27, 27);
    // The pixel size is in grid units, so render scales it with the icon. If DejaVu Sans is
    // missing, Qt's font matching picks a substitute.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kWhite);
    // The text is centred in the whole 64 x 64 grid, on the circle's centre.
    p.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, text);
}

void globe(QPainter& p) {
    outlined(p, QColor(200, 235, 255), 3);
    p.drawEllipse(QPointF(32, 32), 26, 26);
    stroke(p, kNavy, 2.5);
    // A narrow ellipse gives the central meridian. The two arcs below bend the parallels above and
    // below the equator.
    p.drawEllipse(QPointF(32, 32), 11, 26);
    p.drawLine(QPointF(32, 6), QPointF(32, 58));
    p.drawLine(QPointF(6, 32), QPointF(58, 32));
    p.drawArc(QRectF(10, 4, 44, 24), 200 * 16, 140 * 16);
    p.drawArc(QRectF(10, 36, 44, 24), 20 * 16, 140 * 16);
}

void openFolder(QPainter& p) {
    // The back panel with its tab comes first. The lighter front flap is drawn over its lower part
    // to show the folder open.
    outlined(p, QColor(240, 190, 70), 3, QColor(150, 100, 20));
    p.drawPolygon(poly({{6, 12}, {24, 12}, {30, 18}, {54, 18}, {54, 52}, {6, 52}}));
    outlined(p, QColor(255, 215, 110), 3, QColor(150, 100, 20));
    p.drawPolygon(poly({{6, 52}, {16, 28}, {62, 28}, {54, 52}}));
}

void upgradeChip(QPainter& p) {
    outlined(p, QColor(50, 60, 70), 3);
    p.drawRoundedRect(QRectF(14, 14, 36, 36), 4, 4);
    stroke(p, kNavy, 3);
    for (int i = 0; i < 3; ++i) {
        // There are three pins on each side, at 22, 32 and 42 along both axes, spanning the
        // 36-unit body from 14 to 50.
        const qreal o = 22 + i * 10;
        p.drawLine(QPointF(o, 6), QPointF(o, 14));
        p.drawLine(QPointF(o, 50), QPointF(o, 58));
        p.drawLine(QPointF(6, o), QPointF(14, o));
        p.drawLine(QPointF(50, o), QPointF(58, o));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawPolygon(poly({{32, 18}, {44, 31}, {37, 31}, {37, 45}, {27, 45}, {27, 31}, {20, 31}}));
}

void versionSwap(QPainter& p) {
    // Two protocol generations: arrows between "old" and "new".
    outlined(p, kPale, 3);
    p.drawRoundedRect(QRectF(4, 8, 56, 48), 8, 8);
    stroke(p, kBlue, 4);
    // The two arrows point opposite ways. Their heads are filled triangles drawn after the lines,
    // at the right end of the upper line and the left end of the lower line.
    p.drawLine(QPointF(14, 24), QPointF(46, 24));
    p.drawLine(QPointF(50, 40), QPointF(18, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(poly({{52, 24}, {42, 17}, {42, 31}}));
    p.drawPolygon(poly({{12, 40}, {22, 33}, {22, 47}}));
}

// ---- map, chart and page icons ---------------------------------------------------

void foldedMap(QPainter& p, bool track) {
    outlined(p, QColor(220, 240, 225), 3);
    p.drawPolygon(poly({{4, 14}, {22, 8}, {42, 14}, {60, 8}, {60, 52}, {42, 58}, {22, 52}, {4, 58}}));
    stroke(p, kNavy, 2);
    p.drawLine(QPointF(22, 8), QPointF(22, 52));
    p.drawLine(QPointF(42, 14), QPointF(42, 58));
    if (track) {
        // A dashed red route ends in a filled dot at its last point, (54, 20).
        p.setPen(QPen(kRed, 3, Qt::DashLine, Qt::RoundCap));
        p.drawPolyline(poly({{10, 48}, {20, 36}, {32, 40}, {42, 26}, {54, 20}}));
        p.setPen(pen(kRed.darker(140), 2));
        p.setBrush(kRed);
        p.drawEllipse(QPointF(54, 20), 4.5, 4.5);
    } else {
        // a location pin: the online map
        QPainterPath pin;
        pin.moveTo(32, 54);
        // Two cubic curves meet at the tip (32, 54) and at the top (32, 16), forming the pin's
        // drop shape; a white dot marks its head.
        pin.cubicTo(18, 36, 20, 16, 32, 16);
        pin.cubicTo(44, 16, 46, 36, 32, 54);
        outlined(p, kRed, 2.5, kRed.darker(150));
        p.drawPath(pin);
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        p.drawEllipse(QPointF(32, 28), 5, 5);
    }
}

void cube3d(QPainter& p) {
    // Seven points share the three visible faces. The top face is lightest and the right face
    // darkest, so the cube reads as lit from above and the left.
    const QPointF top(32, 6), l(8, 18), r(56, 18), c(32, 30), bl(8, 46), br(56, 46), b(32, 58);
    outlined(p, QColor(150, 210, 255), 3);
    p.drawPolygon(poly({top, r, c, l}));
    outlined(p, QColor(80, 160, 230), 3);
    p.drawPolygon(poly({l, c, b, bl}));
    outlined(p, QColor(40, 110, 190), 3);
    p.drawPolygon(poly({c, r, br, b}));
}

void waveform(QPainter& p) {
    outlined(p, kWhite, 3);
    p.drawRoundedRect(QRectF(4, 6, 56, 52), 5, 5);
    stroke(p, kLightGrey, 1.5);
    for (int i = 1; i < 4; ++i)
        p.drawLine(QPointF(6, 6 + i * 13), QPointF(58, 6 + i * 13));
    QPolygonF wave;
    // x runs from 8 to 56, and the phase covers 2.5π, a period and a quarter. The amplitude grows
    // from 7.5 (15 × 0.5) at x = 8 to 15 at x = 56.
    for (int x = 8; x <= 56; ++x)
        wave << QPointF(x, 32 - 15 * qSin((x - 8) / 48.0 * 2.5 * M_PI) * (0.5 + (x - 8) / 96.0));
    stroke(p, kBlue, 3.5);
    p.drawPolyline(wave);
}

void anchorMast(QPainter& p) {
    // Anchor: a mast on a base with radio waves on both sides. Symmetric about the
    // vertical axis, as the map shows it turned and mirrored.
    outlined(p, kBlue, 5);
    // Every shape is centred on x = 110.5, half the 221-unit width: the mast spans 100 to 121 at
    // the top and 83 to 138 at the foot, and the base spans 60 to 161.
    p.drawPolygon(poly({{100, 60}, {121, 60}, {138, 170}, {83, 170}}));
    outlined(p, kNavy, 4);
    p.drawRoundedRect(QRectF(60, 166, 101, 22), 6, 6);
    stroke(p, kWhite, 5);
    p.drawLine(QPointF(97, 100), QPointF(124, 100));
    p.drawLine(QPointF(93, 135), QPointF(128, 135));
    outlined(p, kOrange, 4, kOrange.darker(150));
    p.drawEllipse(QPointF(110.5, 44), 16, 16);
    for (int i = 0; i < 3; ++i) {
        // The radii are 34, 54 and 74, with alpha 255, 195 and 135, so the outer waves fade. Each
        // ring draws 60° to the left (150° to 210°) and 60° to the right (-30° to 30°) of the
        // ball.
        const qreal r = 34 + i * 20;
        stroke(p, QColor(0, 120, 215, 255 - i * 60), 9);
        const QRectF rc(110.5 - r, 44 - r, 2 * r, 2 * r);
        p.drawArc(rc, 150 * 16, 60 * 16);  // left
        p.drawArc(rc, -30 * 16, 60 * 16);  // right
    }
}

void tagBadge(QPainter& p) {
    // A luggage-style tag with its eyelet and a signal arc.
    QPainterPath path;
    path.moveTo(6, 32);
    path.lineTo(22, 12);
    path.lineTo(58, 12);
    path.lineTo(58, 52);
    path.lineTo(22, 52);
    path.closeSubpath();
    outlined(p, kOrange, 3, kOrange.darker(160));
    p.drawPath(path);
    outlined(p, kWhite, 2.5, kOrange.darker(160));
    p.drawEllipse(QPointF(20, 32), 4.5, 4.5);
    stroke(p, kWhite, 4);
    // Two concentric arcs, both centred at (40, 32), open to the right as the signal.
    p.drawArc(QRectF(30, 22, 20, 20), -50 * 16, 100 * 16);
    p.drawArc(QRectF(24, 16, 32, 32), -45 * 16, 90 * 16);
}

void pulseChip(QPainter& p, bool chip) {
    // Low-level UWB data: an impulse above a base line, optionally on a chip.
    if (chip) {
        outlined(p, QColor(50, 60, 70), 3);
        p.drawRoundedRect(QRectF(8, 8, 48, 48), 5, 5);
    } else {
        outlined(p, kWhite, 3);
        p.drawRoundedRect(QRectF(4, 6, 56, 52), 5, 5);
    }
    const QColor line = chip ? QColor(120, 230, 255) : kBlue;
    QPolygonF pulse;
    for (int x = 12; x <= 52; ++x) {
        // t runs from -5 to 5, and a Gaussian envelope multiplies cos(1.6t). At x = 32 the value
        // is 44 - 26 = 18, the highest point.
        const qreal t = (x - 32) / 4.0;
        pulse << QPointF(x, 44 - 26 * qExp(-t * t / 2) * qCos(t * 1.6));
    }
    stroke(p, line, 3.5);
    p.drawPolyline(pulse);
    stroke(p, chip ? kLightGrey : kGrey, 2);
    p.drawLine(QPointF(12, 48), QPointF(52, 48));
}

void attitude(QPainter& p) {
    // Three axes of a motion sensor around a small body.
    stroke(p, kRed, 4);
    // The three axes meet at the body (32, 36); the ring arc below sweeps under the body.
    p.drawLine(QPointF(32, 36), QPointF(58, 46));
    stroke(p, kGreen, 4);
    p.drawLine(QPointF(32, 36), QPointF(6, 46));
    stroke(p, kBlue, 4);
    p.drawLine(QPointF(32, 36), QPointF(32, 4));
    outlined(p, kWhite, 3);
    p.drawEllipse(QPointF(32, 36), 10, 10);
    stroke(p, kNavy, 2.5);
    p.drawArc(QRectF(12, 22, 40, 28), 200 * 16, 140 * 16);
}

void signalBars(QPainter& p, const QString& label) {
    for (int i = 0; i < 4; ++i) {
        // The bar heights are 10, 20, 30 and 40, all standing on y = 58. The first three are green
        // and the fourth grey, and the label takes the free space at the left.
        const qreal h = 10 + i * 10;
        outlined(p, i < 3 ? kGreen : kLightGrey, 2, kNavy);
        p.drawRect(QRectF(30 + i * 8, 58 - h, 6, h));
    }
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kNavy);
    p.drawText(QRectF(0, 4, 36, 32), Qt::AlignCenter, label);
}

void satelliteLevels(QPainter& p) {
    // Signal level per satellite: a bar chart with a base line.
    const qreal h[] = {38, 24, 46, 16, 32};
    for (int i = 0; i < 5; ++i) {
        // Colour by height: over 30 green, over 20 orange, otherwise red. The heights 38, 24, 46,
        // 16 and 32 give green, orange, green, red and green.
        outlined(p, h[i] > 30 ? kGreen : (h[i] > 20 ? kOrange : kRed), 2, kNavy);
        p.drawRect(QRectF(6 + i * 11, 56 - h[i], 8, h[i]));
    }
    stroke(p, kNavy, 3);
    p.drawLine(QPointF(3, 57), QPointF(61, 57));
}

void skyView(QPainter& p) {
    outlined(p, QColor(215, 235, 255), 3);
    // The inner ring and the cross divide the sky disc. Two satellites are drawn green and two
    // orange.
    p.drawEllipse(QPointF(32, 32), 27, 27);
    stroke(p, kNavy, 1.5);
    p.drawEllipse(QPointF(32, 32), 14, 14);
    p.drawLine(QPointF(32, 5), QPointF(32, 59));
    p.drawLine(QPointF(5, 32), QPointF(59, 32));
    p.setPen(pen(kNavy, 1.5));
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(22, 18), 4, 4);
    p.drawEllipse(QPointF(44, 26), 4, 4);
    p.setBrush(kOrange);
    p.drawEllipse(QPointF(38, 46), 4, 4);
    p.drawEllipse(QPointF(16, 40), 4, 4);
}

void fileButton(QPainter& p) {
    outlined(p, QColor(240, 190, 70), 3, QColor(150, 100, 20));
    // The same folder outline as openFolder, but closed, with three dots for a file-choosing
    // button.
    p.drawPolygon(poly({{6, 14}, {24, 14}, {30, 20}, {58, 20}, {58, 52}, {6, 52}}));
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(20 + i * 12, 38), 3.5, 3.5);
}

// ---- remote-control pad ------------------------------------------------------------

void padButton(QPainter& p, bool on) {
    // The gradient centre is offset right and below the button's centre (32, 32), so the face runs
    // from a light centre to a darker edge, blue when on and grey when off.
    QRadialGradient g(QPointF(40, 36), 40);
    g.setColorAt(0, on ? QColor(90, 200, 255) : QColor(235, 235, 235));
    g.setColorAt(1, on ? kBlue : QColor(180, 180, 180));
    p.setPen(pen(on ? kNavy : kGrey, 3));
    p.setBrush(g);
    p.drawEllipse(QPointF(32, 32), 28, 28);
}

void padArrow(QPainter& p, qreal angleDeg, bool on) {
    padButton(p, on);
    p.save();
    p.translate(32, 32);
    p.rotate(angleDeg);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? kWhite : QColor(120, 120, 120));
    // The arrow points up at angle 0, and the rotation turns it as triangle() does: 90 right, 180
    // down, 270 left.
    p.drawPolygon(poly({{0, -16}, {14, 4}, {5, 4}, {5, 16}, {-5, 16}, {-5, 4}, {-14, 4}}));
    p.restore();
}

void padStop(QPainter& p, bool on) {
    // This repeats padButton's gradient in red so the stop button stands apart from the blue
    // arrows when on.
    QRadialGradient g(QPointF(40, 36), 40);
    g.setColorAt(0, on ? QColor(255, 120, 110) : QColor(235, 235, 235));
    g.setColorAt(1, on ? kRed : QColor(180, 180, 180));
    p.setPen(pen(on ? kRed.darker(150) : kGrey, 3));
    p.setBrush(g);
    p.drawEllipse(QPointF(32, 32), 28, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? kWhite : QColor(120, 120, 120));
    p.drawRoundedRect(QRectF(21, 21, 22, 22), 3, 3);
}

void padlock(QPainter& p, bool on) {
    const QColor body = on ? kOrange : kLightGrey;
    const QColor line = on ? kOrange.darker(170) : kGrey;
    stroke(p, line, 6);
    // The shackle is the upper half of an ellipse (0° to 180°). Its short legs go down into the
    // body drawn over them.
    p.drawArc(QRectF(18, 6, 28, 32), 0, 180 * 16);
    p.drawLine(QPointF(18, 22), QPointF(18, 30));
    p.drawLine(QPointF(46, 22), QPointF(46, 30));
    outlined(p, body, 3, line);
    p.drawRoundedRect(QRectF(10, 28, 44, 30), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(line);
    p.drawEllipse(QPointF(32, 40), 4, 4);
    p.drawRect(QRectF(30, 40, 4, 10));
}

void remoteHandset(QPainter& p, bool on) {
    // Drawn on a 78 x 60 grid: a handset lying on its side with waves when active.
    const QColor body = on ? QColor(60, 70, 85) : kLightGrey;
    // The body spans 50 of the 78 units. The two green arcs of waves use the space to its right,
    // out to x = 74.
    outlined(p, body, 3, on ? kNavy : kGrey);
    p.drawRoundedRect(QRectF(4, 16, 50, 30), 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? kRed : kGrey);
    p.drawEllipse(QPointF(16, 31), 6, 6);
    p.setBrush(on ? kSky : QColor(170, 170, 170));
    p.drawEllipse(QPointF(32, 26), 4, 4);
    p.drawEllipse(QPointF(32, 37), 4, 4);
    p.drawEllipse(QPointF(43, 31), 4, 4);
    stroke(p, on ? kGreen : kGrey, 4);
    p.drawArc(QRectF(50, 21, 12, 20), -60 * 16, 120 * 16);
    p.drawArc(QRectF(50, 13, 24, 36), -55 * 16, 110 * 16);
}

void followIcon(QPainter& p, bool on) {
    padButton(p, on);
    const QColor c = on ? kWhite : QColor(120, 120, 120);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(42, 22), 6, 6); // the leader
    stroke(p, c, 4);
    // The pen set by stroke is replaced with a dotted one, and the brush stays empty, so the path
    // to the leader is a dotted line.
    p.setPen(QPen(c, 4, Qt::DotLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 46), QPointF(34, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(poly({{38, 26}, {26, 30}, {33, 37}}));
}

void recallIcon(QPainter& p, bool on) {
    padButton(p, on);
    const QColor c = on ? kWhite : QColor(120, 120, 120);
    stroke(p, c, 5);
    // A negative span runs clockwise: three quarters of a circle from the top, through the right
    // side and the bottom, to the left. The arrowhead sits at the starting point at the top.
    p.drawArc(QRectF(16, 16, 32, 32), 90 * 16, -270 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(poly({{32, 8}, {22, 16}, {32, 24}}));
}

// ---- logo ----------------------------------------------------------------------

void logoMark(QPainter& p) {
    // The gradient runs diagonally across the whole 64 grid, from light at the top left to darker
    // at the bottom right.
    QLinearGradient g(0, 0, 64, 64);
    g.setColorAt(0, kSky);
    g.setColorAt(1, kBlue.darker(120));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(20, 44), 6, 6);
    stroke(p, kWhite, 5);
    // All three arcs and the dot share the centre (20, 44), so the waves are concentric. The
    // larger rectangles reach past the grid and are clipped at the image edge.
    p.drawArc(QRectF(6, 30, 28, 28), 0, 90 * 16);
    p.drawArc(QRectF(-6, 18, 52, 52), 5 * 16, 80 * 16);
    p.drawArc(QRectF(-18, 6, 76, 76), 10 * 16, 70 * 16);
}

void splashLogo(QPainter& p) {
    // Drawn on a 316 x 112 grid.
    p.fillRect(QRectF(0, 0, 316, 112), kWhite);
    p.save();
    p.translate(14, 20);
    // The 64-unit mark is scaled to 72 units and placed at (14, 20), so it fills 20 to 92 of the
    // 112-unit height.
    p.scale(72 / 64.0, 72 / 64.0);
    logoMark(p);
    p.restore();
    // The largest size at which the wordmark fits beside the mark.
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setBold(true);
    int px = 30;
    do {
        // Each pass sets the size, then lowers px. The loop stops once the text measures 200 units
        // or less, or once px reaches 12, so the smallest size used is 13. If 30 already fits, one
        // pass leaves the size at 30.
        title.setPixelSize(px--);
    } while (px > 12 && QFontMetricsF(title).horizontalAdvance(QStringLiteral("UWB Assistant")) > 200);
    p.setFont(title);
    p.setPen(kNavy);
    p.drawText(QRectF(100, 22, 210, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("UWB Assistant"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(13);
    p.setFont(sub);
    p.setPen(kBlue);
    p.drawText(QRectF(101, 62, 210, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Indoor positioning toolkit"));
    // A 6-unit sky band closes the bottom edge.
    p.fillRect(QRectF(0, 106, 316, 6), kSky);
}

// ---- explanatory pictures of the raw-data page -------------------------------------

void formulaPicture(QPainter& p, bool firstPath) {
    // Drawn on a 640 x 300 grid: the estimate, its terms and a sketch of the signal.
    p.fillRect(QRectF(0, 0, 640, 300), kWhite);
    // The picture has no transparent area: it is filled white and framed.
    stroke(p, kFrame, 2);
    p.drawRoundedRect(QRectF(2, 2, 636, 296), 10, 10);

    QFont head(QStringLiteral("DejaVu Sans"));
    head.setPixelSize(20);
    head.setBold(true);
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPixelSize(15);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(17);

    p.setPen(kNavy);
    p.setFont(head);
    p.drawText(QRectF(20, 14, 600, 28), Qt::AlignLeft | Qt::AlignVCenter,
               firstPath ? QStringLiteral("First path power level (dBm)")
                         : QStringLiteral("Receive power level (dBm)"));
    p.setFont(mono);
    p.setPen(kDark);
    if (firstPath)
        p.drawText(QRectF(20, 50, 600, 30), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("P = 10 * log10((F1^2 + F2^2 + F3^2) / N^2) - A"));
    else
        p.drawText(QRectF(20, 50, 600, 30), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("P = 10 * log10((C * 2^17) / N^2) - A"));
    p.setFont(body);
    const QStringList terms = firstPath
        ? QStringList{QStringLiteral("F1, F2, F3: first path amplitudes 1, 2 and 3"),
                      QStringLiteral("N: preamble accumulation count"),
                      QStringLiteral("A: 113.77 at 16 MHz PRF, 121.74 at 64 MHz PRF")}
        : QStringList{QStringLiteral("C: channel impulse response power"),
                      QStringLiteral("N: preamble accumulation count"),
                      QStringLiteral("A: 113.77 at 16 MHz PRF, 121.74 at 64 MHz PRF")};
    for (int i = 0; i < terms.size(); ++i)
        p.drawText(QRectF(20, 88 + i * 24, 600, 22), Qt::AlignLeft | Qt::AlignVCenter, terms.at(i));

    // Sketch of the channel impulse response with the marked part highlighted.
    const QRectF plot(40, 168, 560, 112);
    stroke(p, kGrey, 1.5);
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    QPolygonF cir;
    // A small ripple runs along the whole width. Past t = 0.25 a decaying peak is added, starting
    // near t = 0.28. qMax clamps negatives, so the curve never falls below 6 units above the base
    // line, and v is scaled by 96 within the 112-unit plot.
    for (int x = 0; x <= 560; x += 2) {
        const qreal t = x / 560.0;
        qreal v = 0.03 * qSin(x * 0.9);
        if (t > 0.25)
            v += 0.85 * qExp(-(t - 0.28) * 22) * (0.6 + 0.4 * qCos((t - 0.28) * 90));
        cir << QPointF(plot.left() + x, plot.bottom() - 6 - qMax(0.0, v) * 96);
    }
    if (firstPath) {
        // The highlight covers t = 0.25 to 0.30, 28 units from plot.left() + 140. The three
        // amplitude marks stand at t = 0.262, 0.275 and 0.288.
        p.fillRect(QRectF(plot.left() + 0.25 * 560, plot.top(), 0.05 * 560, plot.height()),
                   QColor(255, 200, 120, 120));
        stroke(p, kOrange.darker(130), 1.5);
        for (int i = 0; i < 3; ++i) {
            const qreal x = plot.left() + (0.262 + i * 0.013) * 560;
            p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.top() + 8));
        }
        p.setPen(kOrange.darker(150));
        p.drawText(QRectF(plot.left() + 0.31 * 560, plot.top(), 200, 20), Qt::AlignLeft,
                   QStringLiteral("F1 F2 F3 at the first path"));
    } else {
        // The curve is closed through the bottom corners, so the whole area under the response is
        // shaded.
        QPolygonF area = cir;
        area << QPointF(plot.right(), plot.bottom()) << QPointF(plot.left(), plot.bottom());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 170, 255, 70));
        p.drawPolygon(area);
        p.setPen(kBlue.darker(130));
        p.drawText(QRectF(plot.left() + 0.45 * 560, plot.top(), 260, 20), Qt::AlignLeft,
                   QStringLiteral("C: power of the whole response"));
    }
    // The curve is drawn last so it lies on top of the highlight or the shading.
    stroke(p, kBlue, 2);
    p.drawPolyline(cir);
}

// ---- the set -----------------------------------------------------------------------

QList<Job> jobs() {
    // sq makes a square job of px × px pixels on the 64 grid, so a 32-pixel icon is drawn at half
    // scale.
    auto sq = [](const QString& name, int px, Painter f) { return Job{name, px, px, 64, 64, std::move(f)}; };
    QList<Job> j;
    // window and title bar
    j << sq("logo.png", 64, logoMark);
    j << Job{"logo3.png", 632, 224, 316, 112, splashLogo};
    j << sq("min.png", 48, [](QPainter& p) { windowGlyph(p, 0); });
    j << sq("max.png", 48, [](QPainter& p) { windowGlyph(p, 1); });
    j << sq("restore.png", 48, [](QPainter& p) { windowGlyph(p, 2); });
    j << sq("close.png", 48, [](QPainter& p) { windowGlyph(p, 3); });
    // menu bar and its drop-down menu
    j << sq("list.png", 32, hamburger);
    j << sq("createLog3.png", 36, exportLog);
    j << sq("replayLog2.png", 32, replayLog);
    j << sq("about.png", 50, [](QPainter& p) { roundBadge(p, kBlue, QStringLiteral("i"), 38); });
    j << sq("help.png", 32, [](QPainter& p) { roundBadge(p, kGreen, QStringLiteral("?"), 38); });
    j << sq("version.png", 32, versionSwap);
    j << sq("language.png", 32, globe);
    j << sq("openFile.png", 32, openFolder);
    j << sq("upgrade2.png", 32, upgradeChip);
    j << sq("checkbox_selected.png", 32, [](QPainter& p) { checkBox(p, 3); });
    j << sq("checkbox_unselected.png", 32, [](QPainter& p) { checkBox(p, 4); });
    // style sheet images
    j << sq("checkbox_unselected3.png", 40, [](QPainter& p) { checkBox(p, 0); });
    j << sq("checkbox_selected4.png", 40, [](QPainter& p) { checkBox(p, 1); });
    j << sq("checkbox_unenable.png", 40, [](QPainter& p) { checkBox(p, 2); });
    j << sq("checkbox_selected2.png", 50, [](QPainter& p) { checkBox(p, 5); });
    j << sq("up2.png", 32, [](QPainter& p) { triangle(p, 0, kFrame); });
    j << sq("down2.png", 32, [](QPainter& p) { triangle(p, 180, kFrame); });
    j << sq("left.png", 32, [](QPainter& p) { triangle(p, 270, kFrame); });
    j << sq("right.png", 32, [](QPainter& p) { triangle(p, 90, kFrame); });
    j << sq("down.png", 32, chevronDown);
    // link rows and tool buttons
    j << sq("start.png", 32, play);
    j << sq("stop.png", 32, stopSquare);
    j << sq("serial.png", 50, serialPlug);
    j << sq("server2.png", 50, server);
    j << sq("search.png", 48, magnifier);
    j << sq("clear3.png", 48, trashCan);
    j << sq("center2.png", 50, crosshair);
    j << sq("clear.png", 44, eraser);
    j << sq("coordinate.png", 50, coordinateAxes);
    j << sq("toolbutton3.png", 32, fileButton);
    j << sq("connect2.png", 50, [](QPainter& p) { plug(p, true); });
    j << sq("disconnect.png", 50, [](QPainter& p) { plug(p, false); });
    // tab pages and display choices
    j << sq("2Dmap2.png", 32, [](QPainter& p) { foldedMap(p, true); });
    j << sq("2Dmap.png", 32, [](QPainter& p) { foldedMap(p, false); });
    j << sq("3Dmap.png", 32, cube3d);
    j << sq("waveform3.png", 32, waveform);
    j << sq("console.png", 32, monitorPrompt);
    j << sq("settings.png", 32, [](QPainter& p) { gear(p, kLightGrey); });
    j << sq("tag2.png", 32, tagBadge);
    j << sq("under_para2.png", 32, [](QPainter& p) { pulseChip(p, true); });
    j << sq("under_para.png", 32, [](QPainter& p) { pulseChip(p, false); });
    j << sq("acc_para.png", 32, attitude);
    j << sq("4G.png", 32, [](QPainter& p) { signalBars(p, QStringLiteral("4G")); });
    j << sq("SkyView.png", 32, skyView);
    j << sq("Signal Level.png", 32, satelliteLevels);
    // Grid and size are equal here, so the mast is drawn one unit to one pixel.
    j << Job{"Anch.png", 221, 200, 221, 200, anchorMast};
    // remote-control pad
    const struct { const char* name; qreal angle; } arrows[] = {
        {"up", 0}, {"down", 180}, {"left", 270}, {"right", 90}};
    for (const auto& a : arrows) {
        // The angle is copied into the lambda because the Job keeps it and main calls it only
        // after this loop has ended.
        const qreal angle = a.angle;
        j << sq(QStringLiteral("remote_%1_on.png").arg(a.name), 100, [angle](QPainter& p) { padArrow(p, angle, true); });
        j << sq(QStringLiteral("remote_%1_off.png").arg(a.name), 100, [angle](QPainter& p) { padArrow(p, angle, false); });
    }
    j << sq("remote_stop_on.png", 100, [](QPainter& p) { padStop(p, true); });
    j << sq("remote_stop_off.png", 100, [](QPainter& p) { padStop(p, false); });
    j << sq("remote_follow_on.png", 80, [](QPainter& p) { followIcon(p, true); });
    j << sq("remote_follow_off.png", 80, [](QPainter& p) { followIcon(p, false); });
    j << sq("recall_on.png", 80, [](QPainter& p) { recallIcon(p, true); });
    j << sq("recall_off.png", 80, [](QPainter& p) { recallIcon(p, false); });
    j << sq("unlock.png", 100, [](QPainter& p) { padlock(p, true); });
    j << sq("unlock_off.png", 100, [](QPainter& p) { padlock(p, false); });
    j << Job{"remote_on.png", 130, 100, 78, 60, [](QPainter& p) { remoteHandset(p, true); }};
    j << Job{"remote_off.png", 130, 100, 78, 60, [](QPainter& p) { remoteHandset(p, false); }};
    // explanatory pictures
    j << Job{"firstPathPower.png", 640, 300, 640, 300, [](QPainter& p) { formulaPicture(p, true); }};
    j << Job{"recvPower.png", 640, 300, 640, 300, [](QPainter& p) { formulaPicture(p, false); }};
    return j;
}

bool render(const Job& job, const QDir& out) {
    QImage img(job.width, job.height, QImage::Format_ARGB32_Premultiplied);
    // The image starts fully transparent, so whatever a drawing does not paint stays transparent.
    img.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has ended before the image is converted
        // and saved.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Example: a 32-pixel icon on the 64 grid gets a factor of 0.5 on both axes.
        p.scale(job.width / job.gridW, job.height / job.gridH);
        job.paint(p);
    }
    // Painting uses the premultiplied format, and the file is written from a plain ARGB32 copy. A
    // false return marks the job as failed.
    return img.convertToFormat(QImage::Format_ARGB32).save(out.filePath(job.name), "PNG");
}

} // namespace

int main(int argc, char** argv) {
    // A QGuiApplication must exist before fonts and text can be drawn, which is why the usage line
    // runs it on the offscreen platform.
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    // Exactly one argument, the output folder, is accepted; anything else is a usage error with
    // status 2.
    if (args.size() != 2) {
        err << "usage: uwb-iconpainter <output folder>\n";
        return 2;
    }
    QDir out(args.at(1));
    // mkpath(".") creates the folder and any missing parents, and succeeds if it already exists.
    if (!out.mkpath(QStringLiteral("."))) {
        err << "cannot create " << args.at(1) << "\n";
        return 1;
    }
    int failed = 0;
    // A job that cannot be written is reported and counted, and the remaining jobs are still
    // written. Any failure makes the exit status 1.
    for (const Job& job : jobs()) {
        if (!render(job, out)) {
            err << "cannot write " << out.filePath(job.name) << "\n";
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
