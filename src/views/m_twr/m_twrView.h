// The TWR module view: the window for the UWB module in TWR application on a development board,
// one device on the serial link, new protocol only, up to 10 anchors.
//
// Built on the shared view frame (ProductView) and what both TWR views share: the form, the
// serial link, the settings files and the map fields.
#pragma once

#include "ProductView.h"
#include "ReplyValues.h"
#include "TwrConfigFiles.h"
#include "TwrDevicePage.h"
#include "TwrMapFields.h"
#include "TwrPositionSteps.h"

namespace Ui {
class m_twrView;
}

class m_twrView : public ProductView, public TwrMapFields, public TwrPositionSteps {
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

    // Position pipeline: the steps are TwrPositionSteps'; the display step is the view's.
    void twr_processPositionData(hd_twrpara_t hd_twrpara);

    void on_pushButton_testTrack_clicked() {}

protected:
    // Frame dispatch, command queue and device pages
    // Reply keywords, matched in this order.
    static const char* const m_twr_cmd[31];
    void analysFrame(const CommunicationData_t& data, const QString& client) override;
    TwrReply parseReply(const char* command);
    // What the module reported behind each field of the device page.
    ReplyValues m_replyValues;

    void linkSettings(const QString& appName) override;
    void tabBarSettings() override;
    void retranslate() override;
};
