// The settings files of the two TWR views (product and module) and the parameter record both
// views hold: base settings, anchor table and tag file, each view in its own folder.
//
// The files are read once when a view is built and written once when it is destroyed, also
// when it was never shown. Values are read as stored, so a file round-trips; the values that
// size or index a table (track ring, smoothing window, 3D points, anchor ids) are
// limited where they are used, through the accessors at the end of this header (the map's
// geometry through MapGeometry.h).
#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

#include "SettingsCodec.h"
#include "struct_def.h"
#include "view_def.h"

// Which of the two TWR views a file set belongs to.
enum class TwrLayout {
    Product, // "./config/twr/": sixteen anchors 0 to 15, an anchor id keeps its low four bits
    Module,  // "./config/mtwr/": ten anchors 0 to 9, other anchor ids are skipped
};

// What the layouts differ in.
struct TwrLayoutInfo {
    QString basePath;    // BasePara_Config.xml of the view's folder
    QString anchorPath;  // AnchPara_Config.xml
    QString tagPath;     // TagPara_Config.xml (read, never written)
    int anchorCount;     // anchors 0 .. anchorCount - 1, always all present
};
const TwrLayoutInfo& twrLayoutInfo(TwrLayout layout);

// Most tags a TWR view keeps: with state in its position pipeline, and shown with a table row
// and map items. Frames of further tags are dropped, so that a device (or a UDP sender) that
// invents addresses cannot grow the view without end; the tags already kept go on as before.
constexpr int TWR_MAX_TAGS = 4096;

// The parameter record of a TWR view (`m_twr_para`). It owns the records its maps point to and
// deletes them with itself; the scene items those records point to belong to the scene. Other
// objects handed one of the maps (the anchor self-positioning window) must not use it after the
// view is gone. Not copyable: two copies would delete the same records.
struct TwrViewPara {
    TwrViewPara() = default;
    ~TwrViewPara();
    TwrViewPara(const TwrViewPara&) = delete;
    TwrViewPara& operator=(const TwrViewPara&) = delete;

    s_twr_para_t base_para;               // display and algorithm settings (base file)
    QMap<int, twr_Anch_t*> anch_para;     // anchors by number (anchor file)
    QMap<int, twr_Tag_t*> tag_para;       // tags by 16-bit address (filled by the data path)
    QMap<quint64, Net_t*> anch_net;       // anchors' network addresses (UDP product only)
    QMap<int, twr_Dist_t*> tag_dist;      // kept empty
    twr_Coord_t coord_para;               // axis labels, set by the 2D page set-up
};

// ---------------------------------------------------------------------------
// The three files of a view
// ---------------------------------------------------------------------------

// Reads the base file, the anchor file (after making the default anchors when the table is
// empty) and the tag file of the layout's folder. A missing or unreadable file leaves what
// the record held.
void loadTwrConfigFiles(TwrViewPara& para, TwrLayout layout);
// Writes the base file (creating the folder), then the anchor file; the tag file is never
// written. False when either could not be written.
bool saveTwrConfigFiles(const TwrViewPara& para, TwrLayout layout);

// Base file: every group of `s_twr_para_t` but `motion`. A number that reads as not finite
// ("nan", "inf", "1e999") counts as the record's default; everything else as the codec reads
// it (a missing attribute of a present element as 0, 0.0, false or empty; a track length
// of 0 as 10).
settings::LoadResult loadTwrBasePara(s_twr_para_t& para, const QString& path);
bool saveTwrBasePara(const s_twr_para_t& para, const QString& path);

// The default anchor table of a layout, made only when `anchors` is empty: anchors 0 to
// count - 1, hidden, named "基站" and the number in the interface's language, at (0, 0, 0).
void makeDefaultTwrAnchors(QMap<int, twr_Anch_t*>& anchors, TwrLayout layout);

// The anchor number that an `ID` text of the anchor file stands for, or -1 when the element is
// to be skipped: not a whole number, or (module) outside 0 to 9. The product keeps the number's
// low four bits, so 16 stands for anchor 0 and -1 for anchor 15.
int twrFileAnchorKey(TwrLayout layout, const QString& idText);

// Anchor file: one `anc` element per anchor (`ID`, `Show`, `anchName`, `x`, `y`, `z`). Makes the
// default anchors first when `anchors` is empty; an element updates only an anchor that is in
// the table; a position that reads as not finite counts as 0.0.
settings::LoadResult loadTwrAnchPara(QMap<int, twr_Anch_t*>& anchors, TwrLayout layout, const QString& path);
bool saveTwrAnchPara(const QMap<int, twr_Anch_t*>& anchors, TwrLayout layout, const QString& path);

// Tag file: read (root `config`, `tag` elements with a `tagID`) for its debug lines only;
// nothing in it is kept and nothing writes it.
settings::LoadResult loadTwrTagPara(TwrLayout layout, const QString& path);

// ---------------------------------------------------------------------------
// Values that size or index a table, limited where they are used
// ---------------------------------------------------------------------------

constexpr int TWR_TRACK_MAX = 1000;    // longest track ring, the track field's top
constexpr int TWR_3D_POINTS_MAX = 1000; // most 3D points per tag, the 3D field's top

// The length of a tag's track ring for a stored track length: 0 to 1000.
int twrTrackRingLength(int trackNum);
// The length of the position smoothing window for a stored `smoothSigma`: 0 (off) to 100.
int twrSmoothWindow(int smoothSigma);
// The most old points a tag keeps in 3D for a stored `scatter3D.track_num`: 1 to 1000.
int twr3DTrackPoints(int trackNum);
