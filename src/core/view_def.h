#pragma once

// Tag, anchor and device records of the TWR, AOA, DEO and ZARA views, with the small rules that
// go with them (position smoothing ring, tag status word, distance median, ZARA peer word).
// Every field starts at a defined value: the listed default, else zero, false or empty.
// Pointers to scene items are not owned by the records.

#include "Command.h"
#include "struct_def.h"
#include "vec3d.h"

#include <QList>
#include <QString>
#include <QVector>

#include <cstdint>

class QGraphicsEllipseItem;
class QGraphicsLineItem;
class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;

constexpr int TWR_MAX_ANCHORS = 16;   // ranges carried per TWR tag record
constexpr int SMOOTH_FILTER_MAX = 100; // longest position smoothing window
constexpr int AOA_MAX_ANCHORS = 4;
constexpr int TAG_REPORTS_HISTORY = 50;
constexpr int DIST_MEDIAN_WINDOW = 20;
constexpr int TWR_DIST_ENTRIES = 128;

// ---------------------------------------------------------------------------
// Shared by the TWR and AOA tag records
// ---------------------------------------------------------------------------

// A tag's track on the map: a ring of line items and the last point drawn.
struct histTrack_t {
    struct pre_coord_t {
        bool valid = false;
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
    };
    pre_coord_t pre_coord;               // last drawn point, metres
    int line_idx = 0;                    // next line of the ring to use
    QVector<QGraphicsLineItem*> line;    // the ring of track lines
};

// Charge state from the tag status word: 0 not charging (bits 2 and 3 both set),
// 1 charging (bit 3 alone), 2 fully charged (anything else).
int tagStatus_chargeState(uint32_t status);
// Battery voltage from the tag status word: bits 4 to 13 in hundredths of a volt.
float tagStatus_batteryVolts(uint32_t status);

// ---------------------------------------------------------------------------
// TWR views
// ---------------------------------------------------------------------------

// The axis labels of a TWR map ("X轴", "Y轴").
struct twr_Coord_t {
    QGraphicsSimpleTextItem* xLabel = nullptr;
    QGraphicsSimpleTextItem* yLabel = nullptr;
};

// Window of the position smoothing, kept per tag. Its length is the setting smoothSigma.
struct smoothFilter_t {
    bool motionFilterReady = false;  // the window has been filled once
    int filterHisIdx = 0;            // slot of the next position
    double smoothXHis[SMOOTH_FILTER_MAX] = {};
    double smoothYHis[SMOOTH_FILTER_MAX] = {};
    double smoothZHis[SMOOTH_FILTER_MAX] = {};
};

// Stores one position in the ring of a window of length n. Before storing, an index at or
// past n wraps to index mod n and marks the window ready. The oldest entry is then at
// filterHisIdx and the newest just before it. n <= 0 means smoothing is off: nothing is
// stored and false is returned. A window longer than the ring is treated as the full ring.
bool smoothFilter_store(smoothFilter_t* filter, int n, double x, double y, double z);

// Identity, table row, solver start and smoothing memory of a TWR tag.
struct eg_twrpara_t {
    int ridx = 0;                 // row in the view's tag table
    bool is_Show = false;         // shown (tag table check box)
    QString tagName;              // display name
    QString str_last_Onlinetime;  // last report time text
    bool first_loc = true;        // the iterative solvers start from pos_loc
    vec3d_t pos_loc;              // start point of the iterative solvers, metres
    smoothFilter_t smoothFilter;
};

// The data of one TWR position frame, as decoded (hw, rssi) and as computed (sw).
struct hd_twrpara_t {
    struct sensor_t {
        uint16_t a_x = 0;
        uint16_t a_y = 0;
        uint16_t a_z = 0;
        uint16_t g_x = 0;
        uint16_t g_y = 0;
        uint16_t g_z = 0;
        float pitch = 0.0f;  // float whose bits are a_x * 65536 + a_y
        float roll = 0.0f;   // a_z * 65536 + g_x
        float yaw = 0.0f;    // g_y * 65536 + g_z
    };
    struct hw_t {
        uint32_t timer = 0;
        uint16_t tagid = 0;
        uint16_t ancid = 0;
        uint16_t seq = 0;
        uint16_t mask = 0;                      // bit i: range to anchor i valid
        int range[TWR_MAX_ANCHORS] = {};        // calibrated ranges, millimetres
        uint16_t stdNoise[TWR_MAX_ANCHORS] = {};
        bool is_alarm = false;                  // status bit 1
        bool is_lowbattery = false;             // status bit 0
        int charge_state = 0;                   // 0 not charging, 1 charging, 2 full
        float battery_val = 0.0f;               // volts
        uint8_t dev_type = 0;                   // status bits 25 to 27
        sensor_t sensor;
        uint16_t heartrate = 0;
        bool kalman_enable = false;             // old protocol
        bool pos_enable = false;                // old protocol
        uint8_t dimen = 0;                      // old protocol
        uint8_t ancmask = 0;                    // old protocol
        bool Coord_valid = false;               // the device's own position is valid
        vec3d_t pos_loc;                        // the device's own position, metres
    };
    struct sw_t {
        int kalmanrange[TWR_MAX_ANCHORS] = {};  // filtered ranges, millimetres
        bool Coord_valid = false;               // the view's solver produced a position
        vec3d_t pos_loc;                        // the solved position, metres
    };
    struct rssi_t {
        int maxNoise = 0;
        int firstPathAmp1 = 0;
        int stdNoise = 0;
        int firstPathAmp2 = 0;
        int firstPathAmp3 = 0;
        int maxGrowthCIR = 0;
        int rxPreamCount = 0;
        int firstPath = 0;
        float firstPath_Estimating = 0.0f;
        float receive_Estimating = 0.0f;
    };
    hw_t hw;
    sw_t sw;
    rssi_t rssi;
};

// Sets is_lowbattery, is_alarm, charge_state, battery_val and dev_type from the 32-bit tag
// status word of a TWR position frame.
void twr_applyStatusWord(hd_twrpara_t::hw_t* hw, uint32_t status);

// The 32-bit float whose bit pattern is high * 65536 + low.
float sensorWordsToFloat(uint16_t high, uint16_t low);
// Sets pitch, roll and yaw from the six sensor words already in the record.
void twr_applySensorAngles(hd_twrpara_t::sensor_t* sensor);

// The tag's items on the map.
struct vw_twrpara_t {
    histTrack_t histTrack;
    QGraphicsSimpleTextItem* tagLabel = nullptr;
    QGraphicsEllipseItem* ellipse = nullptr;
};

// One TWR tag.
struct twr_Tag_t {
    eg_twrpara_t eg_twrpara;
    hd_twrpara_t hd_twrpara;
    vw_twrpara_t vw_twrpara;
};

// One TWR anchor.
struct twr_Anch_t {
    bool is_Show = false;
    QString anchName;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    QGraphicsSimpleTextItem* ancLabel = nullptr;
    QGraphicsPixmapItem* ancPixmap = nullptr;
    QGraphicsEllipseItem* ellipse = nullptr;
    QList<QGraphicsEllipseItem*> tagDistList;  // range circle per tag, at the tag's table row
};

// Per-tag distance history (kept, not filled).
struct twr_Dist_t {
    struct anch_t {
        int64_t timer = 0;
        uint16_t filterDist = 0;
        uint16_t preDist = 0;
    };
    anch_t anch[TWR_DIST_ENTRIES];
};

// ---------------------------------------------------------------------------
// AOA views
// ---------------------------------------------------------------------------

// The axis labels of an AOA map ("X正半轴", "X负半轴").
struct aoa_Coord_t {
    QGraphicsSimpleTextItem* xLabel = nullptr;
    QGraphicsSimpleTextItem* _xLabel = nullptr;
};

// Remote-control state carried in status bits 16 to 24, kept as plain fields.
struct remote_t {
    uint8_t turn_up = 0;     // status bit 16
    uint8_t turn_down = 0;   // status bit 17
    uint8_t turn_left = 0;   // status bit 18
    uint8_t turn_right = 0;  // status bit 19
    uint8_t mode = 0;        // status bits 20 to 22
    uint8_t recal = 0;       // status bit 23
    uint8_t lock = 0;        // status bit 24 (0 or 1)
};

remote_t remote_fromStatusWord(uint32_t status);

// Per-anchor summary of one 360-degree frame.
struct anchAoA_t {
    int anchId = 0;
    int rssiCnt = 0;     // samples with a non-zero strength
    int16_t rssiAvg = 0;
    int angleCnt = 0;    // samples with a non-zero strength and an angle other than 90
    int16_t angleAvg = 0;
    tof2_t tof2 = {};    // the anchor's raw record from the frame
};

// Identity and table row of an AOA tag.
struct eg_aoapara_t {
    int ridx = 0;
    bool is_Show = false;
    bool is_Join = false;   // in the anchor's list of joined tags
    quint16 addr16 = 0;     // short address while joined, else 0
    QString tagName;        // 64-bit address, 16 upper-case hex digits
    QString str_last_Onlinetime;
};

// Takes a tag's joined state and short address from a tag-list reply; a tag that is not
// joined keeps no short address. Returns true when either field changed.
bool aoa_setJoinState(eg_aoapara_t* eg, bool joined, quint16 addr16);

// Name of an AOA tag: its 64-bit address as 16 upper-case hexadecimal digits.
QString aoa_tagName(quint64 addr);

// The data of one AOA position frame.
struct hd_aoapara_t {
    struct selfdata_t {
        float range = 0.0f;  // metres
        float angle = 0.0f;  // degrees
    };
    struct anc_t {
        float range = 0.0f;  // metres
        float angle = 0.0f;  // degrees
        float rssi = 0.0f;
    };
    struct filterdata_t {
        anc_t anc[AOA_MAX_ANCHORS];
    };
    struct sensor_t {
        uint16_t a_x = 0;
        uint16_t a_y = 0;
        uint16_t a_z = 0;
        uint16_t g_x = 0;
        uint16_t g_y = 0;
        uint16_t g_z = 0;
    };
    struct hw_t {
        uint32_t timer = 0;
        uint64_t tagMac = 0;
        uint16_t tagid = 0;
        uint16_t tagslot = 0;
        uint16_t ancid = 0;      // also the index of the anchor's filterdata entry
        uint16_t seq = 0;
        uint16_t mask = 0;
        double pdoa_deg = 0.0;
        double pdoa_rad = 0.0;
        selfdata_t selfdata;
        filterdata_t filterdata;
        bool is_alarm = false;             // status bit 1
        bool is_lowbattery = false;        // status bit 0
        int charge_state = 0;
        float battery_val = 0.0f;          // volts
        bool is_anglecalibration = false;  // status bit 15
        bool is_rangecalibration = false;  // status bit 14
        remote_t remote;                   // status bits 16 to 24
        uint8_t dev_type = 0;              // status bits 25 to 27
        sensor_t sensor;
        vec3d_t pos_loc;                   // metres; z stays 0
        cloudAngle_t cloudAngle = {};
        // The measurement came without a phase or a distance (an old-protocol line whose "P" or
        // "D" is missing or not a number, a new-protocol frame cut short before the end of its
        // own measurement): shown as read, counted by no calibration.
        bool pdoaOrRangeMissing = false;
        // What a new-protocol frame cut short (its payload shorter than its record) did not
        // bring whole: read as 0, but measured by nobody, so shown as no measurement.
        uint8_t entriesMissing = 0;     // bit i: anchor entry i
        bool selfMissing = false;       // the own angle and distance
        bool cloudAngleMissing = false; // the 360° angle and its direction
        bool statusMissing = false;     // the status word (battery, alarm, charging, remote control)
        // The record has no position: its frame did not bring what the position comes from (in the
        // 120° view the reporting anchor's entry: cut off, or none for its anchor number): shown as none.
        bool positionMissing = false;
    };
    struct testMotion_t {
        struct selfdata_t {
            float raw_range = 0.0f;
            float raw_angle = 0.0f;
            float filter_angle1 = 0.0f;
            float filter_angle2 = 0.0f;
        };
        selfdata_t selfdata;
    };
    struct test360_t {
        struct view_t {
            int lastAnchIdx = -1;  // -1: no anchor chosen yet
            int lastFilterAngle = 0;
            int lastRawAngle = 0;
            int lastRange = 0;
        };
        anchAoA_t sort_AoA[AOA_MAX_ANCHORS];
        view_t view;
    };
    struct rssi_t {
        float firstPath_Estimating = 0.0f;
        float receive_Estimating = 0.0f;
    };
    hw_t hw;
    testMotion_t testMotion;
    test360_t test360;
    rssi_t rssi;
};

// Sets is_lowbattery, is_alarm, charge_state, battery_val, the two calibration flags,
// remote and dev_type from the 32-bit tag status word of an AOA position frame.
void aoa_applyStatusWord(hd_aoapara_t::hw_t* hw, uint32_t status);

// The phase-difference angle in radians: degrees / 180 * pi.
double pdoa_degToRad(double deg);

// Distance history of the 360-degree display's median filter.
struct tag_reports_t {
    bool motionFilterReady = false;
    int filterHisIdx = 0;
    double estAngleHis[TAG_REPORTS_HISTORY] = {};
    double estDistHis[TAG_REPORTS_HISTORY] = {};
    bool last_smooth_valid = false;
    float last_smooth_angle = 0.0f;
    float last_median_angle = 0.0f;
};

// Stores dist in the 20-slot ring of estDistHis (wrapping the index and marking the window
// ready before storing, as the smoothing ring does) and returns the filtered distance: once
// the window is ready, the single-precision mean of the 10th and 11th of the 20 values in
// ascending order; before that, dist unchanged.
double tagReports_medianDistance(tag_reports_t* rp, double dist);

// The tag's items on the map.
struct vw_aoapara_t {
    histTrack_t histTrack;
    QGraphicsSimpleTextItem* tagLabel = nullptr;
    QGraphicsEllipseItem* ellipse = nullptr;
    QGraphicsEllipseItem* ellipse_A0 = nullptr;
    QGraphicsEllipseItem* ellipse_A1 = nullptr;
    QGraphicsEllipseItem* ellipse_A2 = nullptr;
};

// One AOA tag.
struct aoa_Tag_t {
    eg_aoapara_t eg_aoapara;
    hd_aoapara_t hd_aoapara;
    vw_aoapara_t vw_aoapara;
};

// ---------------------------------------------------------------------------
// DEO view
// ---------------------------------------------------------------------------

constexpr int DEO_MAX_SLOTS = 100; // device slots of a DEO report, numbered 0 to 99

// The content of one DEO position report (frame type 1 or 112), as decoded.
struct hd_deopara_t {
    // One device slot.
    struct tof_t {
        bool is_alarm = false;
        bool is_lowbattery = false;
        int charge_state = 0;   // 0 not charging, 1 charging, 2 fully charged
        float battery_val = 0.0f; // volts
        int dev_mode = 0;       // 1 anchor, else tag
        int dev_id = 0;         // the device's own id; -1 where a high-rate report names no device
        int dev_type = 0;       // 0 learning board, 1 wristband, else remote control
        float distance = 0.0f;  // metres from the reporting device; 0 = no report for the slot
    };
    uint32_t timer = 0;
    uint16_t devid = 0; // the reporting device's 16-bit address
    uint16_t role = 0;
    uint8_t cap = 0;
    uint32_t sn = 0;
    uint8_t alarm_type = 0;
    float anc_alarmdist = 0.0f;
    float anc_warningdist = 0.0f;
    float tag_alarmdist = 0.0f;
    float tag_warningdist = 0.0f;
    uint8_t warning_enable = 0;
    tof_t tof_Ax[DEO_MAX_SLOTS];
};

// Fills a slot from the 32-bit device word of a type-1 entry and its distance in centimetres.
void deo_applyDevWord(hd_deopara_t::tof_t* slot, uint32_t word, uint16_t distanceCm);
// Fills a slot from the 16-bit device word of a high-rate entry and its distance in
// centimetres; the high-rate report carries no alarm, battery or charge state.
void deo_applyDev2Word(hd_deopara_t::tof_t* slot, uint16_t word, uint16_t distanceCm);

struct eg_deopara_t {
    int ridx = 0;         // row in the device table
    bool is_Show = false;
    QString tagName;      // "设备" and the slot number
};

struct vw_deopara_t {
    QGraphicsSimpleTextItem* tagLabel = nullptr;
    QGraphicsEllipseItem* tagDistEllipse = nullptr; // the slot's current distance circle
};

// One device slot of the DEO view.
struct deo_Tag_t {
    eg_deopara_t eg_deopara;
    hd_deopara_t hd_deopara;
    vw_deopara_t vw_deopara;
};

// ---------------------------------------------------------------------------
// ZARA views
// ---------------------------------------------------------------------------

struct eg_dstopara_t {
    int ridx = 0;
    bool is_Show = false;
    QString tagName;  // "No." and the device number, at least 6 digits
};

struct hd_dstopara_t {
    uint32_t timer = 0;
    uint16_t devid = 0;
    uint16_t role = 0;
    uint8_t cap = 0;
    uint32_t sn = 0;
    bool is_alarm = false;
    bool is_lowbattery = false;
    int charge_state = 0;
    float battery_val = 0.0f;
    int dev_mode = 0;       // 1 anchor, else tag
    int dev_id = 0;         // the device number
    int dev_type = 0;       // the device kind
    float distance = 0.0f;  // metres
};

struct vw_dstopara_t {
    QGraphicsSimpleTextItem* tagLabel = nullptr;
    QGraphicsEllipseItem* tagDistEllipse = nullptr;
};

// One peer device of a ZARA view.
struct zara_Tag_t {
    eg_dstopara_t eg_dstopara;
    hd_dstopara_t hd_dstopara;
    vw_dstopara_t vw_dstopara;
};

// The device number in a ZARA peer word (bits 2 to 33); 0 marks an unused entry.
uint32_t zara_devWordId(uint64_t word);
// Sets dev_mode (bits 0-1), dev_id (bits 2-33) and dev_type (bits 34-36) from a peer word.
void zara_applyDevWord(hd_dstopara_t* hd, uint64_t word);
// Name of a ZARA peer: "No." and its number in decimal, at least 6 digits.
QString zara_tagName(uint32_t devId);
