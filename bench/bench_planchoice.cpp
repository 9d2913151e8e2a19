// A floor plan the user chooses while the stored plan's picture is still being read, the stored
// one a picture whose decoding runs to the reading's budget (a JPEG of 2 MiB of empty comment
// segments, which the decoder goes over again for each: 60 s of the processor). The map takes
// the stored plan as a TWR view does when it opens; the Console page's choice comes 2 s later
// (a small plan), its apply 0.6 s after that, as a user would press them, and again with the apply
// pressed at once. Printed: how long the small plan's reading takes alone, and for each apply from
// the choice until it is the choice and from the apply until it is on the map; how the stored
// plan's reading ended, if it did.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" taskset -c 0,1 bench_planchoice
//
// Goal: the chosen plan is on the map within a second of the apply beyond its own reading (the
// stored plan's reading never holds it up). Plain program: prints the figures and exits 0 when
// the goal is met, 1 otherwise.
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include "../tests/common/PictureFiles.h"
#include "GraphicsView.h"
#include "GuiLateness.h"
#include "PictureLoader.h"
#include "TwrConsolePage.h"
#include "TwrMapFields.h"

namespace {

constexpr qint64 kChoiceMs = 2000;
constexpr double kGoalSeconds = 1.0;
constexpr qint64 kGiveUpMs = 300000; // past the stored reading's budget on the clock, twice over

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

const char* statusName(regularfile::PictureStatus status) {
    switch (status) {
    case regularfile::PictureStatus::Ok:
        return "read";
    case regularfile::PictureStatus::TooSlow:
        return "took too long";
    case regularfile::PictureStatus::TooMuchMemory:
        return "needed too much memory";
    default:
        return "refused";
    }
}

// Runs the event loop until `done` holds or `ms` have passed since `clock` started; whether it holds.
template <typename Done> bool runUntil(const QElapsedTimer& clock, qint64 ms, Done done) {
    QTimer tick; // wakes the loop to look
    tick.start(5);
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// The view opens with the stored plan; the choice comes at 2 s, its apply `applyAfterMs` later.
bool choiceOverStoredPlan(const QString& stored, const QString& chosen, double ownSeconds,
                          qint64 applyAfterMs) {
    GraphicsView map; // takes the plan as a view's map does; what it paints is not measured here
    TwrMapFields fields;
    s_twr_para_t para;
    para.map.path = stored;
    para.map.X_scale = para.map.Y_scale = 10;

    // The Console page's floor-plan fields.
    QLabel label;
    QSpinBox xOffset, yOffset;
    QDoubleSpinBox xScale, yScale;
    QCheckBox xTurn, yTurn;
    xScale.setValue(10);
    yScale.setValue(10);
    TwrConsoleWidgets widgets;
    widgets.mapLabel = &label;
    widgets.mapXOffset = &xOffset;
    widgets.mapYOffset = &yOffset;
    widgets.mapXScale = &xScale;
    widgets.mapYScale = &yScale;
    widgets.mapXTurn = &xTurn;
    widgets.mapYTurn = &yTurn;
    TwrConsolePage page;
    page.bind(widgets);

    QElapsedTimer clock;
    double storedEndedSeconds = -1;
    regularfile::PictureStatus storedStatus = regularfile::PictureStatus::Unreadable;
    clock.start();
    fields.takeFloorPlan(para, &map, [&](regularfile::PictureStatus status) {
        storedEndedSeconds = clock.nsecsElapsed() / 1e9;
        storedStatus = status;
    });
    runUntil(clock, kChoiceMs, [] { return false; });
    const double choiceAt = clock.nsecsElapsed() / 1e9;
    page.takeFloorPlan(chosen, fields);
    double chosenAt = -1;
    const auto noteChoice = [&] {
        if (chosenAt < 0 && label.text() == QLatin1String("chosen.png"))
            chosenAt = clock.nsecsElapsed() / 1e9;
    };
    runUntil(clock, kChoiceMs + applyAfterMs, [&] {
        noteChoice();
        return false;
    });
    const double applyAt = clock.nsecsElapsed() / 1e9;
    page.applyFloorPlan(para, fields, &map);
    double shownAt = -1;
    const bool shown = runUntil(clock, kGiveUpMs, [&] {
        noteChoice();
        if (map.m_floorplan_pixmap.size() == QSize(200, 100))
            shownAt = clock.nsecsElapsed() / 1e9;
        return shownAt >= 0;
    });

    const double heldUp = shownAt - applyAt - std::max(0.0, choiceAt + ownSeconds - applyAt);
    const bool met = shown && heldUp <= kGoalSeconds;
    std::printf("apply %.1f s after the choice: the choice after %.3f s; ", applyAfterMs / 1e3,
                chosenAt < 0 ? -1.0 : chosenAt - choiceAt);
    if (shown)
        std::printf("the chosen plan on the map %.3f s after the apply%s\n", shownAt - applyAt,
                    met ? "" : "  GOAL MISSED");
    else
        std::printf("the chosen plan not on the map %.0f s after the apply  GOAL MISSED\n",
                    clock.elapsed() / 1e3 - applyAt);
    if (storedEndedSeconds >= 0)
        std::printf("    the stored plan's reading ended at %.2f s: %s\n", storedEndedSeconds,
                    statusName(storedStatus));
    else
        std::printf("    the stored plan's reading never ended: it gave way\n");
    return met;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QTemporaryDir dir;
    const QString stored = dir.filePath(QStringLiteral("stored.jpg"));
    const QString chosen = dir.filePath(QStringLiteral("chosen.png"));
    if (!dir.isValid() || !writeFile(stored, picturefiles::jpegWithComments(512 * 1024)) ||
        !writeFile(chosen, picturefiles::encoded(picturefiles::pattern(200, 100), "PNG")))
        return 2;

    // The small plan's own reading, with nothing else read.
    QElapsedTimer clock;
    double ownSeconds = -1;
    {
        PictureLoader alone;
        bool read = false;
        clock.start();
        alone.load(chosen, [&](const QImage& picture, regularfile::PictureStatus) {
            read = !picture.isNull();
            ownSeconds = clock.nsecsElapsed() / 1e9;
        });
        if (!runUntil(clock, kGiveUpMs, [&] { return ownSeconds >= 0; }) || !read)
            return 2;
    }
    std::printf("the small plan's own reading %.3f s\n", ownSeconds);
    bool met = true;
    for (qint64 applyAfterMs : {qint64(600), qint64(0)})
        met = choiceOverStoredPlan(stored, chosen, ownSeconds, applyAfterMs) && met;
    return met ? 0 : 1;
}
