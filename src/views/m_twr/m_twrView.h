// The TWR module view: the window for the UWB module in TWR application on a development board,
// one device on the serial link, new protocol only, up to 10 anchors.
//
// Built on the shared view frame (ProductView) and what both TWR views share: the form, the
// serial link, the settings files and the map fields.
#pragma once

#include "ProductView.h"
#include "RawValueKeeper.h"
#include "TwrConfigFiles.h"
#include "TwrDevicePage.h"
#include "TwrDisplay.h"
#include "TwrConsolePage.h"
#include "TwrMapFields.h"
#include "TwrPositionSteps.h"

class QGraphicsScene;
#include "TwrScatter3D.h"

namespace Ui {
class m_twrView;
}

class Pthread_TcpClient;

class m_twrView : public ProductView,
                  public TwrMapFields,
                  public TwrPositionSteps,
                  public TwrScatter3DFields {
    Q_OBJECT

public:
    explicit m_twrView(QWidget* parent = nullptr);
    ~m_twrView() override;

    ViewForm<Ui::m_twrView> ui{this};

    // The tag whose ranges the waveform page plots, and whether the curves run.
    struct {
        uint16_t tagid = 0;
        bool start = false;
        QStringList curves; // the names the chart was given, in the language of that moment
    } m_waveform;
    bool m_smoothAxis_change = true;

    // The view's settings and device tables.
    TwrViewPara m_twr_para;

public slots:
    // Frame dispatch, command queue and device pages
    // The one entry of every cut frame (serial and replay): frame log, then by frame type to
    // reply matching and parsing, position decoding, firmware update, anchor self-positioning
    // and the custom-data print.
    void twr_analysData(CommunicationData_t data);
    // Reply matching: copies the reply into `command` (1024 zeroed bytes), settles the queued
    // command of its keyword; true when the reply begins with one of m_twr_cmd.
    bool twr_analysNewAtData(CommunicationData_t data, char* command);
    // Reply parsing into the device page.
    void twr_processAtData(char* command, bool anch_cmd);
    void on_pushButton_write_clicked();
    void on_pushButton_read_clicked();
    void on_pushButton_save_clicked();
    void on_pushButton_restore_clicked();

    // Map, tables, waveform and the display step
    // Shows one solved position record everywhere the view shows tags; the frame dispatch calls
    // it for every position frame.
    void twr_processPositionData(hd_twrpara_t hd_twrpara);
    // Writes x and y into an existing row of the anchor table.
    void twr_processAncPosData(uint16_t anch_Addr16, float x, float y);
    void on_pushButton_showRect_clicked();
    void on_pushButton_clearTrack_clicked();
    void on_pushButton_ancAutoPos_clicked();
    void on_pushButton_lookwave_clicked();
    void on_tarBarConsole_anchTable_Changed(int row, int column);
    void on_tarBarConsole_tagTable_Changed(int row, int column);

signals:
    void centerRect(QRectF visibleRect);
    void centerAt(double x, double y);

public:
    // Columns of the tag table (the table has no column ColumnIDr).
    enum Column {
        ColumnID = 0,
        ColumnX,
        ColumnY,
        ColumnZ,
        Column_TagLable,
        ColumnR95,
        ColumnA0Dist,
        ColumnA1Dist,
        ColumnA2Dist,
        ColumnA3Dist,
        ColumnA4Dist,
        ColumnA5Dist,
        ColumnA6Dist,
        ColumnA7Dist,
        ColumnA8Dist,
        ColumnA9Dist,
        ColumnAlarm,
        ColumnBattery,
        ColumnCHRG,
        Column_Ax,
        Column_Ay,
        Column_Az,
        Column_Gx,
        Column_Gy,
        Column_Gz,
        ColumnIDr,
        ColumnCount,
    };

    // The 2D page: scene, axis labels, the map fitted to the coordinate rectangle.
    void tabBar2DTrackSettings();
    // Hides every track line when tracks are switched off.
    void tabBar2DTracktagHistoryShow();
    // The waveform page has nothing to set up: its button starts the curves.
    void tabBarWaveSettings() {}
    // The console page's tables: headers, one row per anchor, the cell-change handlers.
    void tabBarConsoleTableSettings();
    void tarBarConsole_InsertAnchTable(int row, twr_Anch_t* anch);
    int tarBarConsole_InsertTagTable(twr_Tag_t* tag);

    QGraphicsScene* m_Positon_scene = nullptr; // the map scene, made by the 2D page set-up
    bool m_busy = false;                       // a pass over the tags runs

private:
    TwrDisplay twrDisplay();
    viewitems::TagHue m_tagHue;
    bounded::RefusalPace m_tagRefusals; // new tags past the bound, for the debug line
    TwrAnchorShare m_anchorShare{m_twr_para.anch_para};

public slots:
    // Console settings page, engine link and 3D page
    void tabBarConsoleSettings();
    void on_pushButton_coord_clicked();
    void on_toolButton_map_clicked();
    void on_pushButton_map_clicked();
    void on_pushButton_show_clicked();
    void on_pushButton_grid_clicked();
    void on_pushButton_track_clicked();
    void on_pushButton_thirdTcp_clicked();
    void on_pushButton_arithmetic_clicked();
    void on_comboBox_currentIndexChanged(int index);
    void tarBarConsole_Update_TcpClientConnectState(bool state);
    // One JSON position report to the positioning engine.
    void twr_fillJsonData(hd_twrpara_t hd_twrpara, QString cmd_type, QString cmd);
    // The device page's set-up: its fields keep the form's values until a read fills them.
    void tabBarBaseUWBSettings();
    void tabBar3DTrackSettings();
    void tabBar3DScatterUpdate(int index);
    void tabBar3DAncUpdate(bool show);
    // A solved position of a tag for its 3D track, from the data path.
    void tabBar3DTagUpdate(uint16_t tagid, vec3d_t pos);
    void on_pushButton_3D_clicked();
    void on_pushButton_3D_2_clicked();
    void on_pushButton_3DclearTrack_clicked();
    void on_ComboBox_3Dtheme_currentTextChanged(const QString& text);
    void on_SpinBox_3DhorAngle_valueChanged(int value);
    void on_SpinBox_3DverAngle_valueChanged(int value);
    void on_DoubleSpinBox_3Ddotsize_valueChanged(double value);
    void on_Slider_3Dscale_valueChanged(int value);
    void on_checkBox_3Dshadow_clicked();

    void on_pushButton_testTrack_clicked() {}

signals:
    // Console settings page, engine link and 3D page
    void Start_TcpClient(QString ip, int port, bool autoConnect);
    void ready_to_TcpClient_Connect_Set(QString ip, int port, bool autoConnect);
    void ready_to_tcpSever_send_data2TcpClinet(CommunicationData_t data);

protected:
    // Frame dispatch, command queue and device pages
    // Reply keywords, matched in this order.
    static const char* const m_twr_cmd[31];
    void analysFrame(const CommunicationData_t& data, const QString& client) override;
    ReplyUse parseReply(const char* command);
    // What the module reported behind each field of the device page.
    RawValueKeeper m_replyValues;
    // Console settings page, engine link and 3D page
    Pthread_TcpClient* t_TcpClient = nullptr; // the engine link's worker, on its own thread
    TwrConsolePage m_consolePage;

    void buildForm() override;
    void linkSettings(const QString& appName) override;
    void tabBarSettings() override;
    void retranslate() override;
};
