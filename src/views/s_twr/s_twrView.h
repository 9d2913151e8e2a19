// The TWR product view: the main window for the TWR product line, the Kestro kits on the serial
// link and the Varn product whose anchors send UDP datagrams. Its form holds nine pages; the
// view removes those of the protocol generation it does not run.
//
// Built on the shared view frame (ProductView): window, opening, receive paths, logging,
// translator, command queue. Here: the form, the links chosen by product, the UDP anchor list.
#pragma once

#include <QMap>
#include <QString>

#include "ProductView.h"
#include "RawValueKeeper.h"
#include "TwrConfigFiles.h"
#include "TwrDevicePage.h"
#include "TwrDisplay.h"
#include "TwrConsolePage.h"
#include "TwrMapFields.h"
#include "TwrPositionSteps.h"
#include "TwrScatter3D.h"
#include "struct_def.h"

class QGraphicsScene;
class QTreeWidgetItem;

namespace Ui {
class s_twrView;
}

class Pthread_TcpClient;

class s_twrView : public ProductView,
                  public TwrMapFields,
                  public TwrPositionSteps,
                  public TwrScatter3DFields {
    Q_OBJECT

public:
    explicit s_twrView(QWidget* parent = nullptr);
    ~s_twrView() override;

    // Most UDP anchors a site has: the list of heard device addresses stops growing there, so a
    // sender inventing addresses cannot exhaust memory.
    static constexpr int MaxNetAnchors = 4096;

    ViewForm<Ui::s_twrView> ui{this};

    // The tag whose ranges the strip chart shows, and whether it runs.
    struct {
        uint16_t tagid = 0;
        bool start = false;
        QStringList curves; // the names the chart was given, in the language of that moment
    } m_waveform;
    bool m_smoothAxis_change = true;
    bool m_net = false; // the view serves the UDP product

    // The view's settings and device tables.
    TwrViewPara m_twr_para;

public slots:
    // Frame dispatch, command queue and device pages
    // The one entry of every cut frame or line (serial, UDP with its sender, replay): frame log,
    // then by protocol generation and frame type to reply matching and parsing, position
    // decoding, firmware update, anchor self-positioning and the custom-data print.
    void twr_analysData(CommunicationData_t data, QString client);
    // Reply matching: copies the reply into `command` (1024 zeroed bytes), settles the queued
    // command of its keyword; true when the reply begins with one of s_twr_cmd.
    bool twr_analysNewAtData(CommunicationData_t data, char* command);
    bool twr_analysOldAtData(CommunicationData_t data, char* command);
    // Reply parsing into one device page: the old page with the old protocol, else the anchor
    // page (anch_cmd) or the tag page.
    void twr_processAtData(uint64_t s_longaddr, QString client, char* command, bool anch_cmd);
    void on_pushButton_write_clicked();
    void on_pushButton_read_clicked();
    void on_pushButton_save_clicked();
    void on_pushButton_restore_clicked();
    void on_pushButton_write_4_clicked();
    void on_pushButton_read_4_clicked();
    void on_pushButton_save_4_clicked();
    void on_pushButton_restore_4_clicked();
    void on_pushButton_write_2_clicked();
    void on_pushButton_read_2_clicked();
    void on_pushButton_save_2_clicked();
    void on_pushButton_restore_2_clicked();

    // Position pipeline: the steps are TwrPositionSteps'; the display step is below.
    bool twr_analysOldPositionData(CommunicationData_t data, hd_twrpara_t* hd_twrpara);

    // Map, tables, waveform and the display step
    // Shows one solved position record everywhere the view shows tags; the frame dispatch calls
    // it for every accepted record (the sender's address and UDP client are not used).
    void twr_processPositionData(uint64_t s_longaddr, QString client, hd_twrpara_t hd_twrpara);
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

public:
    // Columns of the tag table.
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
        ColumnA10Dist,
        ColumnA11Dist,
        ColumnA12Dist,
        ColumnA13Dist,
        ColumnA14Dist,
        ColumnA15Dist,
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
    // The console page's tables: headers, one row per anchor, the cell-change handlers.
    void tabBarConsoleTableSettings();
    void tarBarConsole_InsertAnchTable(int ridx, twr_Anch_t* anch);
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

    void on_pushButton_open_clicked();
    void on_pushButton_server_clicked();
    void on_pushButton_testTrack_clicked() {}
    void network_openState(ConnectionState state);
    void network_readData(QString client, QByteArray data);
    void network_listShow(QString client, quint64 Mac);
    void on_treeWidget_anchTable_4_itemClicked(QTreeWidgetItem* item, int column);

signals:
    // Console settings page, engine link and 3D page
    void Start_TcpClient(QString ip, int port, bool autoConnect);
    void ready_to_TcpClient_Connect_Set(QString ip, int port, bool autoConnect);
    void ready_to_tcpSever_send_data2TcpClinet(CommunicationData_t data);

protected:
    // Frame dispatch, command queue and device pages
    // Reply keywords, matched in this order.
    static const char* const s_twr_cmd[25];
    void analysFrame(const CommunicationData_t& data, const QString& client) override;
    void buildForm() override;
    // Device page set-up: the old page's channel and rate lists, with the old protocol.
    void tabBarNewUWBSettings();
    void tabBarOldUWBSettings();
    ReplyUse parseReply(const char* command, bool anch_cmd);
    ReplyUse parseOldReply(const char* command);
    // What the device reported behind each field of the device pages.
    RawValueKeeper m_replyValues;
    // Console settings page, engine link and 3D page
    Pthread_TcpClient* t_TcpClient = nullptr; // the engine link's worker, on its own thread
    TwrConsolePage m_consolePage;

    void linkSettings(const QString& appName) override;
    void tabBarSettings() override;
    void frameArrived(const CommunicationData_t& data, const QString& client) override;
    void retranslate() override;
};
