// Anchor self-positioning dialog of the TWR views.
//
// Lists the anchors that the opening view shows, starts and stops the anchors' mutual
// ranging with one device command ("anchPos ..."), and shows the anchor-to-anchor
// distances that the device reports in frames of type 80. The dialog computes no
// coordinates; it shows the measured distances.
//
// A frame names the anchors of its matrix itself, and the measurement goes on while the dialog
// is closed and reopened with other anchors listed: each distance is shown by those names, in
// the row and column of the listed anchors it joins, and not at all when the table does not list
// one of them (a frame that names nobody is read in the order of the last start's anchors). An
// opening while a measurement runs shows it running; its stop command names the anchors its start
// named and goes to the device the start went to (over UDP the anchor chosen then), whatever is
// chosen since. A press whose command could reach no device (no link open, no UDP anchor chosen,
// the run's anchor not heard since the UDP server was opened again) sends nothing, changes nothing
// and says why; only a serial run whose port was closed and opened since is let go, and a UDP run
// whose stop was just refused for its unheard anchor is given up at the next press, the anchor
// still unheard (nothing is sent).
#pragma once

#include <QMap>
#include <QWidget>

#include <cstdint>

#include "LinkDevice.h"
#include "vec3d.h"

struct twr_Anch_t;
class Title;

namespace Ui {
class AnchPos;
}

// ---------------------------------------------------------------------------
// Anchor-distance payload of a frame of type 80 (Cmd_Type_twr_position_ancPos)
// ---------------------------------------------------------------------------
//
// Wire layout, packed little-endian, 215 bytes:
//   0  u32  timer       device timer
//   4  u16  anc_addr16  16-bit anchor address
//   6  u8   tag_sn      sequence number
//   7  10×8 List        anchors of the measurement: u64 ancMac, u16 ancId
//   87 2×64 Dist        Dist[i][j] at 87 + 2·(8·i + j): range i-j in centimetres
// The records below are the decoded, in-memory form.

constexpr int ANCHPOS_MAX_ANCH = 8;
constexpr int ANCHPOSINFO_WIRE_SIZE = 10;
constexpr int TWR_ANCPOSITION_LIST_OFFSET = 7;
constexpr int TWR_ANCPOSITION_DIST_OFFSET = 87;
constexpr int TWR_ANCPOSITION_SIZE = 215;

typedef struct {
    uint64_t ancMac; // the anchor's 64-bit address
    uint16_t ancId;  // its id
} anchPosInfo_t;

typedef struct {
    uint32_t timer;
    uint16_t anc_addr16;
    uint8_t tag_sn;
    anchPosInfo_t List[ANCHPOS_MAX_ANCH];
    uint16_t Dist[ANCHPOS_MAX_ANCH][ANCHPOS_MAX_ANCH]; // centimetres
} twr_ancPosition_t;

// Decodes one payload of len bytes. A payload shorter than TWR_ANCPOSITION_SIZE is refused
// (false, *out untouched); bytes beyond it are ignored.
bool twr_ancPosition_read(const uint8_t* buf, int len, twr_ancPosition_t* out);

// ---------------------------------------------------------------------------
// The dialog's data
// ---------------------------------------------------------------------------

struct AnchPosSet {
    int anch_cnt = 0;                                                   // anchors in the table, at most 8
    int16_t anch_Addr16[ANCHPOS_MAX_ANCH] = {-1, -1, -1, -1, -1, -1, -1, -1}; // listed ids, table order
    double A0_X = 0.0; // X of the first listed anchor, metres
    double A0_Y = 0.0; // Y of the first listed anchor
    double A1_Y = 0.0; // Y of the second listed anchor
    double A2_X = 0.0; // X of the third listed anchor
};

struct AnchPosResult {
    int his_idx = 0;
    vec3d_t h_ancCoord[ANCHPOS_MAX_ANCH][50] = {};
    vec3d_t ancCoord[ANCHPOS_MAX_ANCH] = {};
};

struct AnchPosPara {
    QMap<int, twr_Anch_t*> anch_para; // the opening view's anchors by id; shared, not owned
    AnchPosSet set;
    AnchPosResult result;
    bool state = false; // true while a measurement runs (after a start click)
};

class AnchPos : public QWidget {
    Q_OBJECT

public:
    enum Column {
        ColumnID = 0,
        ColumnX = 1,
        ColumnY = 2,
        ColumnZ = 3,
        ColumnA0Dist = 4,
        ColumnA1Dist = 5,
        ColumnA2Dist = 6,
        ColumnA3Dist = 7,
        ColumnA4Dist = 8,
        ColumnA5Dist = 9,
        ColumnA6Dist = 10,
        ColumnA7Dist = 11,
        ColumnCount = 12,
    };

    explicit AnchPos(QWidget* parent = nullptr);
    ~AnchPos() override;

    // Refills the dialog from anch_para (the first 8 shown anchors in id order) and shows it.
    void AnchPos_openView();
    void titleBarSettings();
    void tarBarConsole_InsertAnchTable(twr_Anch_t* anch);

    AnchPosPara m_anchPos_para;

public slots:
    // Writes the distances of one type-80 payload of len bytes into the table.
    void processAnchPosData(uint8_t buf[], int len);

private slots:
    void on_pushButton_clicked();

private:
    // The inputs, bar and button of the idle or the measuring state.
    void showMeasuring(bool measuring);

    Ui::AnchPos* ui;
    Title* m_titleBar = nullptr;
    // The anchors the running measurement's start command named (-1 in the other places).
    int16_t m_runIds[ANCHPOS_MAX_ANCH] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // The device the running measurement was started on: its stop goes there.
    LinkDevice m_runDevice;
    // The last press was a stop refused because the run's anchor has not been heard since the UDP
    // server was opened again.
    bool m_stopRefused = false;
};
