// What both TWR views show of their anchors and tags: the 2D map page (scene, axis labels,
// anchors, tags, track rings, range circles), the anchor and tag tables of the console page,
// the waveform curves and the display step that puts every solved position record on all of
// them. The views differ only in their anchor count (16 or 10) and so in the tag table's
// columns; everything else is written here once.
//
// A TwrDisplay holds no state of its own: it works on the view's fields (parameter record,
// map fields, scene, busy flag, tag hue) and widgets, handed over as pointers, so a view makes
// one whenever it needs one.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "BoundedIndex.h"
#include "TwrConfigFiles.h"
#include "TwrMapFields.h"
#include "ViewItems.h"
#include "view_def.h"

class GraphicsView;
class QGraphicsScene;
class QTableWidget;

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

// The columns of a TWR tag table: identity, position, name and R95 first, then one distance
// column per anchor, then alarm, battery, charge and the six motion-sensor words.
struct TwrTagColumns {
    int anchors; // distance columns (16 product, 10 module)
    static constexpr int id = 0;
    static constexpr int x = 1;
    static constexpr int y = 2;
    static constexpr int z = 3;
    static constexpr int name = 4;
    static constexpr int r95 = 5;
    static constexpr int dist0 = 6;
    int alarm() const { return dist0 + anchors; }
    int battery() const { return alarm() + 1; }
    int charge() const { return alarm() + 2; }
    int sensor0() const { return alarm() + 3; } // a_x, a_y, a_z, g_x, g_y, g_z follow
    int count() const { return sensor0() + 6; }
};
TwrTagColumns twrTagColumns(TwrLayout layout);

// Header texts and column widths of the two tables.
QStringList twrAnchorTableHeaders();
QVector<int> twrAnchorTableWidths();
QStringList twrTagTableHeaders(TwrLayout layout);
QVector<int> twrTagTableWidths(TwrLayout layout);

// Cell texts of the tag table.
QString twrAlarmText(bool alarm);
QString twrChargeText(int chargeState);
// The name a tag gets when it first reports: "标签" and its id.
QString twrTagName(int tagid);

// ---------------------------------------------------------------------------
// Waveform and position log
// ---------------------------------------------------------------------------

// Anchors 0 to 7 have curves: first the eight raw curves "基站0" to "基站7", then the eight
// filtered ones "基站0(滤波)" to "基站7(滤波)", in the interface's language. A chart keeps the
// names it was given, so its points go by curve number.
constexpr int TWR_WAVE_ANCHORS = 8;
QStringList twrWaveformCurveNames();

// Longest message of one position log line: the log client keeps 1023 bytes of a message.
constexpr int TWR_POSITION_LOG_MAX = 1023;

// The message of one position log line for a record ("hw:(timer:... rssi:(...)\r\n"). A message
// that would pass the log client's limit is cut so that it still ends with its "\r\n", and the
// next record starts a line of its own.
QByteArray twrPositionLogMessage(const hd_twrpara_t& hd);

// ---------------------------------------------------------------------------
// Busy flag
// ---------------------------------------------------------------------------

// Marks a pass over the tag map (hiding or clearing tracks, moving a tag's items): sets the
// flag at its start and clears it at its end. Every pass runs to its end on the GUI thread, so
// a pass never waits for the flag, whatever a previous path left in it.
class TwrBusyPass {
public:
    explicit TwrBusyPass(bool& busy) : m_busy(busy) { m_busy = true; }
    ~TwrBusyPass() { m_busy = false; }
    TwrBusyPass(const TwrBusyPass&) = delete;
    TwrBusyPass& operator=(const TwrBusyPass&) = delete;

private:
    bool& m_busy;
};

// ---------------------------------------------------------------------------
// Anchors shared with the self-positioning dialog
// ---------------------------------------------------------------------------

// The anchor self-positioning dialog gets the view's anchor records; when the view goes, the
// dialog forgets them, so it never reads records that are gone.
class TwrAnchorShare {
public:
    explicit TwrAnchorShare(const QMap<int, twr_Anch_t*>& anchors) : m_anchors(anchors) {}
    ~TwrAnchorShare();
    TwrAnchorShare(const TwrAnchorShare&) = delete;
    TwrAnchorShare& operator=(const TwrAnchorShare&) = delete;

    // Hands the anchor records to the dialog and opens it; false without a dialog.
    bool openDialog() const;

private:
    const QMap<int, twr_Anch_t*>& m_anchors;
};

// ---------------------------------------------------------------------------
// The display
// ---------------------------------------------------------------------------

class TwrDisplay {
public:
    // The view's fields and widgets the display works on.
    struct Parts {
        TwrLayout layout = TwrLayout::Product;
        TwrViewPara* para = nullptr;
        TwrMapFields* fields = nullptr;
        QGraphicsScene** scene = nullptr;   // the view's m_Positon_scene
        bool* busy = nullptr;               // the view's m_busy
        bool* smoothAxisChange = nullptr;   // the view's m_smoothAxis_change
        viewitems::TagHue* hue = nullptr;   // colours of the view's new tags
        bounded::RefusalPace* tagRefusals = nullptr; // paces the line about tags not shown
        QTableWidget* anchTable = nullptr;
        QTableWidget* tagTable = nullptr;
    };

    // What the display step hands on; an empty function skips its step.
    struct Hooks {
        // One point of a waveform curve, by its number in twrWaveformCurveNames(); set only while
        // the curves follow the record's tag.
        std::function<void(int curve, double metres)> curvePoint;
        // One position log message; set only while logging runs.
        std::function<void(const QByteArray& message)> log;
        // The JSON report of a solved position.
        std::function<void(const hd_twrpara_t& hd)> report;
        // One 3D point of a tag.
        std::function<void(uint16_t tagid, const vec3d_t& pos)> point3D;
    };

    explicit TwrDisplay(const Parts& parts) : m(parts) {}

    // --- 2D map page ---

    // The coordinate rectangle in metres: lower-left corner, width, height.
    QRectF coordRect() const;
    // Makes the map scene (owned by `owner`), shows it on the map and adds the two axis labels.
    void makeScene(GraphicsView* map, QObject* owner);
    // Hides every existing track line below the track count, when tracks are switched off.
    void hideTracks();
    // Hides every tag's dot, name and track lines; index and last point stay.
    void clearTracks();

    // --- Tables ---

    // Header texts and widths of both tables.
    void setUpTableHeaders();
    // Inserts the anchor's row at `ridx` and makes its name, dot and picture on the map.
    void insertAnchorRow(int ridx, twr_Anch_t* anch);
    // Appends the tag's row, makes its hidden dot, name and track ring and one range circle per
    // anchor; returns the row.
    int insertTagRow(twr_Tag_t* tag);
    // A cell of the anchor table changed: the check box shows or hides the anchor, a coordinate
    // moves it (a text that is no finite number gets the stored value back). `anchorsChanged`
    // runs after every accepted change.
    void anchorCellChanged(int row, int column, const std::function<void()>& anchorsChanged);
    // A cell of the tag table changed: only the custom name is reported.
    void tagCellChanged(int row, int column);
    // Writes x and y of an anchor row (an absent row is skipped).
    void setAnchorRowXY(uint16_t row, float x, float y);

    // --- The display step ---

    // Shows one position record: curves, log, report, tag creation, stored record, table row,
    // the tag's dot, name and track (valid positions only), range circles, 3D point (valid
    // positions only). The table-row function makes a new tag's row. A record of a new tag
    // while TWR_MAX_TAGS tags are shown is dropped whole, with a debug line at most once a
    // second.
    void showPosition(const hd_twrpara_t& hd, const Hooks& hooks, const std::function<int(twr_Tag_t*)>& insertRow);

private:
    QGraphicsScene* scene() const { return m.scene ? *m.scene : nullptr; }
    int maxAnchorRow() const;

    Parts m;
};
