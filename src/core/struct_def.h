#pragma once

// Plain records that the views, the links and the services pass between each other.
// Every field starts at a defined value: the listed default, else zero, false or empty.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <cstdint>

// State of a serial port or socket, as the links announce it.
enum ConnectionState {
    Disconnected = 0, // the port or socket is closed
    Connected = 1,    // the port or socket is open
};

// Size of the buffer that carries one frame or text line; the frame decoders use the same size.
constexpr int COMMUNICATION_DATA_SIZE = 1024;

// One complete device frame or text line as cut by a frame decoder, or one JSON report on
// its way to the positioning-engine client. Passed by value, also through queued signals.
struct CommunicationData_t {
    uint16_t len = 0;                        // number of valid bytes in buf
    char buf[COMMUNICATION_DATA_SIZE] = {};  // only the first len bytes count
};

// Fills `out` with `len` bytes from `bytes`. A frame that does not fit (len above the buffer
// size, or negative) cannot be carried: `out` is left empty and the function returns false.
// The rest of the buffer is zero afterwards in either case.
bool setCommunicationData(CommunicationData_t* out, const char* bytes, int len);

// One pending device command of a view's command queue.
struct cmd_t {
    int cmd_type = 0;       // frame type the text is sent with (a Cmd_Type_e value)
    QByteArray detail_cmd;  // the command text including its closing "\r\n"
    int fault_idx = 0;      // sends left; the queue sets and counts it down
};

// Network address of one device (an anchor of the UDP product).
struct Net_t {
    QString IP;         // sender address text
    quint16 port = 0;   // sender port
};

// Solve dimension (arithmetic_t::dimen).
enum Cfg_Dimension_e {
    Cfg_Dimension_Two = 0,
    Cfg_Dimension_Three = 1,
};

// Position solver (arithmetic_t::method).
enum Cfg_Arithmetic_e {
    Cfg_Arithmetic_TS_AVG = 0,     // averaged closed-form trilateration
    Cfg_Arithmetic_TS_SMOOTH = 1,  // multi-anchor solver
    Cfg_Arithmetic_LS_SMOOTH = 2,  // least squares (Gauss-Newton) with smoothing
    Cfg_Arithmetic_NT_KALMAN = 3,  // 3D solver with Kalman filter
};

// Floor-plan picture under the map.
struct map_t {
    QString path;          // picture file name
    int X_offset = 0;      // picture pixel column on the map origin
    int Y_offset = 0;      // picture pixel row on the map origin
    double X_scale = 1.0;  // picture pixels per metre along x (0: placed unscaled)
    double Y_scale = 1.0;  // picture pixels per metre along y (0: placed unscaled)
    bool X_turn = false;   // mirror about the x axis
    bool Y_turn = false;   // mirror about the y axis
};

// Map grid.
struct grid_t {
    double grid_H = 1.0;    // cell height, metres
    double grid_W = 1.0;    // cell width, metres
    bool gird_Show = true;  // the grid is drawn
};

// Visible map area and axes.
struct coord_t {
    double coord_X = 0.0;   // left edge, metres
    double coord_Y = 0.0;   // bottom edge, metres
    double coord_W = 20.0;  // width, metres
    double coord_H = 10.0;  // height, metres
    bool coord_Show = true; // axes (AOA views: the angle sector) drawn
};

// Origin marker.
struct origin_t {
    bool origin_Show = true;
};

// Tag tracks.
struct track_t {
    int track_num = 10;     // past positions kept and drawn per tag
    bool track_Show = true; // tracks drawn
};

// What the map shows of anchors and tags.
struct show_t {
    bool show_AncIco = true;
    bool show_AncName = true;
    bool show_TagName = true;
    bool show_AncDist = true;
};

// Range correction and position algorithm of the TWR views.
struct arithmetic_t {
    double paraA = 1.0;       // range = measured * paraA + paraB
    double paraB = 0.0;       // millimetres
    bool distKalman = true;   // per-anchor range Kalman filter on
    uint8_t dimen = Cfg_Dimension_Two;
    uint8_t method = Cfg_Arithmetic_TS_SMOOTH;
    int smoothSigma = 10;     // position smoothing window (0 = off, at most 100)
    double kalmanAlpha = 0.02;
    double kalmanDt = 0.02;
    double kalmanQx = 0.001;
    double kalmanQy = 0.001;
    double kalmanQz = 0.001;
    double kalmanRx = 0.001;
    double kalmanRy = 0.001;
    double kalmanRz = 0.001;
    bool sysntag = false;     // send each solved position back to its tag
};

// The solver that a stored `method` selects: values outside the known ones act as the
// averaged trilateration.
Cfg_Arithmetic_e arithmeticMethod(uint8_t method);

// Positioning-engine server that receives the JSON reports.
struct third_connect_t {
    QString IP = QStringLiteral("127.0.0.1");
    int port = 8888;
    bool is_auto_connect = false;
    bool state = false;  // the TCP link is up; never stored
};

// Anchor server address kept with the settings.
struct anc_connect_t {
    QString IP = QStringLiteral("127.0.0.1");
    int port = 8080;
    bool is_auto_connect = false;
    bool state = false;
};

// Motion detection settings (kept at their defaults).
struct motion_t {
    int motion_times = 20;
    bool motion_judge = true;
};

// The TWR views' 3D page.
struct scatter3D_t {
    bool enable = false;
    int track_num = 100;    // points kept per tag
    int theme = 1;          // 0 light, 1 dark
    int horAngle = 5;       // camera X rotation, degrees
    int verAngle = 0;       // camera Y rotation, degrees
    double dotsize = 0.1;
    int scale = 120;        // camera zoom, percent
    bool show_shadow = false;
    bool show_axisName = true;
    bool show_axisAnc = true;
    double x_min = 0.0;
    double x_max = 5.0;
    double y_min = 0.0;
    double y_max = 5.0;
    double z_min = 0.0;
    double z_max = 5.0;
};

// The base settings at the head of every view's parameter record.
struct s_twr_para_t {
    map_t map;
    grid_t grid;
    coord_t coord;
    origin_t origin;
    track_t track;
    show_t show;
    arithmetic_t arithmetic;
    third_connect_t third_connect;
    anc_connect_t anc_connect;
    motion_t motion;
    scatter3D_t scatter3D;
};

Q_DECLARE_METATYPE(CommunicationData_t)
Q_DECLARE_METATYPE(ConnectionState)

// Registers the records that travel through queued signals. Called once at start-up,
// before any worker thread is started; calling it again is harmless.
void registerSharedMetaTypes();
