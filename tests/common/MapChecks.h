// Checks of a view's live map (GraphicsView) that every view with tracks runs the same way.
// Header only: the test programs of the views include it.
#pragma once

#include <QtTest>

#include <QGraphicsEllipseItem>
#include <QScrollBar>
#include <QWheelEvent>

#include <functional>

#include "GraphicsView.h"

namespace mapchecks {

// One notch of the wheel over the map (`delta` 120 away from the user, -120 toward), at `at`
// in the viewport (its middle when left out); whether the map took the event.
inline bool turnWheel(GraphicsView* map, int delta, QPoint at = QPoint(-1, -1)) {
    QWidget* screen = map->viewport();
    if (at == QPoint(-1, -1))
        at = screen->rect().center();
    QWheelEvent event(at, screen->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(screen, &event);
    return event.isAccepted();
}

// Holds the wheel over a live map far past any zoom a user needs, in and then out, and pans it
// to both ends of its scroll range at the closest and at the farthest zoom, while `frame`
// delivers position frames and the map repaints after each step (the sanitizer build stops at
// any overflow on the way). `dot` is an item the frames move: at the closest zoom, centred on
// it, it fills the view; afterwards the map, fitted around it again, still paints it.
inline void zoomAndPanWhileStreaming(GraphicsView* map, const std::function<void()>& frame,
                                     const QGraphicsEllipseItem* dot) {
    QWidget* screen = map->viewport();
    const QPoint middle = screen->rect().center();
    auto step = [&] {
        frame();
        screen->repaint();
    };
    auto panToTheEnds = [&] {
        for (QScrollBar* bar : {map->horizontalScrollBar(), map->verticalScrollBar()}) {
            const int kept = bar->value();
            for (const int end : {bar->minimum(), bar->maximum()}) {
                bar->setValue(end);
                step();
            }
            bar->setValue(kept);
        }
    };
    const QColor colour = dot->brush().color();
    auto shownAtDot = [&] {
        return screen->grab().toImage().pixelColor(map->mapFromScene(dot->scenePos()));
    };

    // Four notches a step, as a wheel held down sends them between two repaints.
    for (int i = 0; i < 400; ++i) {
        turnWheel(map, 120);
        if (i % 4 == 3)
            step();
    }
    panToTheEnds();
    frame();
    map->centerOn(dot);
    screen->repaint();
    QCOMPARE(screen->grab().toImage().pixelColor(middle).rgb(), colour.rgb());

    for (int i = 0; i < 800; ++i) {
        turnWheel(map, -120);
        if (i % 8 == 7)
            step();
    }
    panToTheEnds();

    frame();
    map->setVisibleRect(QRectF(dot->scenePos() - QPointF(5, 5), QSizeF(10, 10)));
    step();
    QCOMPARE(shownAtDot().rgb(), colour.rgb());
}

} // namespace mapchecks
