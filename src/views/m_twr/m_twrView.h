// The TWR module view: the window for the UWB module in TWR application on a development board,
// one device on the serial link, new protocol only, up to 10 anchors.
//
// Built on the shared view frame (ProductView) and what both TWR views share: the form, the
// serial link, the settings files and the map fields.
#pragma once

#include "ProductView.h"
#include "TwrConfigFiles.h"
#include "TwrMapFields.h"

namespace Ui {
class m_twrView;
}

class m_twrView : public ProductView, public TwrMapFields {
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
    void on_pushButton_testTrack_clicked() {}

protected:
    void linkSettings(const QString& appName) override;
    void tabBarSettings() override;
    void retranslate() override;
};
