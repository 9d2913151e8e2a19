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
#include "TwrConfigFiles.h"
#include "TwrConsolePage.h"
#include "TwrMapFields.h"
#include "TwrScatter3D.h"
#include "struct_def.h"

class QTreeWidgetItem;

namespace Ui {
class s_twrView;
}

class Pthread_TcpClient;

class s_twrView : public ProductView, public TwrMapFields, public TwrScatter3DFields {
    Q_OBJECT

public:
    explicit s_twrView(QWidget* parent = nullptr);
    ~s_twrView() override;

    // Most UDP anchors a site has: the list of heard device addresses stops growing there, so a
    // sender inventing addresses cannot exhaust memory.
    static constexpr int MaxNetAnchors = 4096;

    Ui::s_twrView* ui = nullptr;

    // The tag whose ranges the strip chart shows, and whether it runs.
    struct {
        uint16_t tagid = 0;
        bool start = false;
    } m_waveform;
    bool m_smoothAxis_change = true;
    bool m_net = false; // the view serves the UDP product

    // The view's settings and device tables.
    TwrViewPara m_twr_para;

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
    // Console settings page, engine link and 3D page
    Pthread_TcpClient* t_TcpClient = nullptr; // the engine link's worker, on its own thread
    TwrConsolePage m_consolePage;

    // Placeholder of the 2D page's track switch (defined in s_twrView_mapstub.cpp), until the
    // 2D page is merged.
    void tabBar2DTracktagHistoryShow();

    void linkSettings(const QString& appName) override;
    void tabBarSettings() override;
    void frameArrived(const CommunicationData_t& data, const QString& client) override;
    void retranslate() override;
};
