// The TWR module view: the window for the UWB module in TWR application on a development board,
// one device on the serial link, new protocol only, up to 10 anchors.
//
// Built on the shared view frame (ProductView) and what both TWR views share: the form, the
// serial link, the settings files and the map fields.
#pragma once

#include "ProductView.h"
#include "TwrConfigFiles.h"
#include "TwrConsolePage.h"
#include "TwrMapFields.h"
#include "TwrScatter3D.h"

namespace Ui {
class m_twrView;
}

class Pthread_TcpClient;

class m_twrView : public ProductView, public TwrMapFields, public TwrScatter3DFields {
    Q_OBJECT

public:
    explicit m_twrView(QWidget* parent = nullptr);
    ~m_twrView() override;

    Ui::m_twrView* ui = nullptr;

    // The tag whose ranges the waveform page plots, and whether the curves run.
    struct {
        uint16_t tagid = 0;
        bool start = false;
    } m_waveform;
    bool m_smoothAxis_change = true;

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
    // Console settings page, engine link and 3D page
    Pthread_TcpClient* t_TcpClient = nullptr; // the engine link's worker, on its own thread
    TwrConsolePage m_consolePage;

    // Placeholder of the 2D page's track switch (defined in m_twrView_mapstub.cpp), until the
    // 2D page is merged.
    void tabBar2DTracktagHistoryShow();

    void linkSettings(const QString& appName) override;
    void tabBarSettings() override;
    void retranslate() override;
};
