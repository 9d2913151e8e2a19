// The AOA module view: the window for the UWB module in AOA application, one anchor module on
// the serial link, new protocol only. The module reports the tags it hears in its tag lists and
// the angle and distance of each, which the view shows on a 120° or 360° map, in the tag table,
// as waveform curves and in the remote-control status panel; its anchor and tag settings pages
// read and write the module's settings.
//
// Built on the shared view frame (ProductView) and on what both AOA views share (AoaView): the
// tag registry and table, the position display, the map, waveform and settings pages, the
// tag-list poll and the settings file. Here: the form, the frame dispatch and the decoding of
// the module's position frames.
#pragma once

#include "AoaView.h"

namespace Ui {
class m_aoaView;
}

class m_aoaView : public AoaView {
    Q_OBJECT

public:
    explicit m_aoaView(QWidget* parent = nullptr);
    ~m_aoaView() override;

    // The reply keywords of the module, in the order they are tried.
    static const char* const m_aoa_cmd[19];

    ViewForm<Ui::m_aoaView> ui{this};

public slots:
    // One complete frame: text replies to the reply parser, position frames (types 1 and 100)
    // through decoding to the display; type 97 is dropped, anything else reported. Firmware
    // frames never come here: the view's routing hands them to the firmware update first.
    void aoa_analysData(CommunicationData_t data);
    // Decodes the payload of a type-1 (rssi_judge false) or type-100 frame into the record; the
    // position comes from the reporting anchor's entry. Always true.
    bool aoa_analysNewPositionData(CommunicationData_t data, hd_aoapara_t* hd_aoapara, bool rssi_judge);

private slots:
    // The calibration group is shown, but the module view measures no calibration.
    void on_pushButton_calibration_clicked() {}

protected:
    void buildForm() override;
    void analysFrame(const CommunicationData_t& data, const QString& client) override;
};
