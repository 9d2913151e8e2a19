// The AOA product view: the window for the AOA product line on the serial link.
//
// Three kinds of device reach it. The 120° anchors of the new protocol report each tag in
// binary frames (types 1 and 100), shown in the 120° view or, for the 360° product, from the
// 360° angle the anchor reports; the 360° product also sends frames of four antenna units
// (type 101), from which the view picks the unit that sees the tag and smooths its direction
// and distance; anchors of the old protocol talk in text lines and report tag lists and
// positions as JSON lines. Besides the map, table, curves and status panel that every AOA view
// shows, this one calibrates the anchor's phase and range offsets from 200 measurements of a
// tag at a known distance, and reads and writes four settings pages: the anchor's in either
// protocol, the tag's and the 360° unit's.
//
// Built on the shared view frame (ProductView) and on what both AOA views share (AoaView).
#pragma once

#include "LinkDevice.h"

#include "Aoa360Selection.h"
#include "AoaView.h"

namespace Ui {
class s_aoaView;
}

class s_aoaView : public AoaView {
    Q_OBJECT

public:
    explicit s_aoaView(QWidget* parent = nullptr);
    ~s_aoaView() override;

    // The reply keywords of the product line, in the order they are tried.
    static const char* const s_aoa_cmd[26];
    // The product of the selection window whose anchor measures all around (the 360° mode).
    static const QString FullAngleProduct;

    // How many measurements a calibration run drops before it keeps as many again.
    static constexpr int CalibrationSamples = 200;
    // How long a calibration run waits for the next usable measurement of its tag before it
    // stops.
    static constexpr int CalibrationStallMs = 5000;

    ViewForm<Ui::s_aoaView> ui{this};

    // What a calibration run is doing. The run's one timer serves the phase it is in.
    enum class CalibrationPhase {
        Idle,           // no run
        ReadingOffsets, // the anchor's offsets asked for; the timer repeats the question
        Counting,       // the anchor's offsets at zero, the tag's measurements counted; the timer
                        // stops the run when none comes
    };

    // The anchor antenna calibration of one tag standing at a known distance.
    struct Calibration {
        int calibInx = 0;
        double phaseCorection = 0.0;
        double rangeCorection = 0.0;
        double phaseHisCalib[CalibrationSamples] = {};
        double rangeHisCalib[CalibrationSamples] = {};
        double calibrationDistance = 3.0;
        bool calibrationDone = false;
        quint64 calibrationTagID = 0;
        // How closely the kept phases agree: the length of their mean on the unit circle, 0 to 1.
        double phaseAgreement = 0.0;
        // A run first reads the anchor's offsets (its getcfg reply), then sets them to zero and
        // counts. While it counts, the anchor's earlier offsets (degrees, millimetres) are what a
        // run that ends without its result writes back.
        CalibrationPhase phase = CalibrationPhase::Idle;
        int readTriesLeft = 0;
        int earlierPdoa = 0;
        int earlierRng = 0;
        int stallMs = CalibrationStallMs;
        // The anchor the run was started on: its questions and offsets go there, and only its
        // own live answers and measurements count, whatever is on the link meanwhile.
        LinkDevice device;

        // A run is in progress.
        bool calibrationStart() const { return phase != CalibrationPhase::Idle; }
    } m_calibration;

    // The product measures all around: the view selector, the 360° page and the 360° panel.
    bool m_fullAngle = false;

    const aoa::Aoa360Selection& selection360() const { return m_selection360; }

public slots:
    // One complete frame or line: replies to the reply parser, position frames and JSON lines
    // through their decoders to the display; anything else is reported. Firmware frames never
    // come here: the view's routing hands them to the firmware update first.
    void aoa_analysData(CommunicationData_t data);
    // An old-protocol line: cuts its text (without its line end) into `command` and settles the queued
    // command of its keyword; true when the line begins with a keyword of the view.
    bool aoa_analysOldAtData(CommunicationData_t data, char* command);
    // A type-1 or type-100 frame into the record; the position by the view selector (120°: the
    // reporting anchor's entry; 360°: the anchor's 360° angle and entry 0's range). False for a
    // type-1 measurement at a right angle, which the anchor sends when it has no angle.
    bool aoa_analysNewPositionData(CommunicationData_t data, hd_aoapara_t* hd_aoapara, bool rssi_judge);
    // A type-101 frame of the 360° product; true when a position came out.
    bool aoa_analys360PositionData(CommunicationData_t data, hd_aoapara_t* hd_aoapara);
    // A "JS" line of the old protocol: a measurement fills the record (true); tag-list news go
    // to the tag registry and settle the queued tag commands (false).
    bool aoa_analysOldPositionData(CommunicationData_t data, hd_aoapara_t* hd_aoapara);

    // Counts one measurement of the calibration tag: phase in radians, range error in metres. A
    // value that is not a finite number counts nothing.
    void aoa_phaseAndRangeCalibration(double phase, double range);
    // Sends the two corrections (phase in radians, range in metres, each as the whole degrees
    // and millimetres the anchor keeps) and the save command. A correction that does not fit
    // the anchor's signed 16-bit field (or is no number) sends nothing: false.
    bool aoa_sendPhaseAndRangeCorrectionToNode(double phase, double range);

    void tabBarOldUWBSettings() {}

private slots:
    void on_pushButton_calibration_clicked();
    // Old-protocol anchor page
    void on_pushButton_write_3_clicked();
    void on_pushButton_read_3_clicked();
    void on_pushButton_save_3_clicked();
    void on_pushButton_restore_3_clicked();
    // 360° page
    void on_pushButton_write_5_clicked();
    void on_pushButton_read_5_clicked();
    void on_pushButton_save_5_clicked();
    void on_pushButton_restore_5_clicked();

protected:
    void buildForm() override;
    void analysFrame(const CommunicationData_t& data, const QString& client) override;
    void linkSettings(const QString& appName) override;
    void tabBarSettings() override;
    AoaAnchorPage anchorReplyPage() const override;
    ReplyUse otherReply(const char* command, uint8_t cmd_type) override;
    QString tagLabelText(const aoa_Tag_t& tag) const override;
    void positionShown(aoa_Tag_t* tag, quint64 key) override;
    void anchorOffsetsRead(int pdoaOffset, int rngOffset) override;
    // A command of the calibration, to the anchor it is for.
    void sendTo(const QByteArray& text, const LinkDevice& to);
    // Whether the frame in hand is a live one of the run's anchor.
    bool fromRunsAnchor() const;
    // A calibration run under way ends with the window: the anchor gets its earlier offsets back.
    void closeEvent(QCloseEvent* event) override;

private:
    // How a calibration run that does not write its result ends.
    enum class CalibrationEnd { NoAnswer, Stalled, Refused, Closed };
    // The run goes into `phase`; the timer starts over on that phase's job, or stops with the run.
    void enterCalibrationPhase(CalibrationPhase phase);
    // The timer's time-out, for the phase the run is in.
    void calibrationTimeout();
    // Whole seconds (at least 1) until the run under way ends by itself: a run whose anchor has
    // left the link can neither get an answer nor count a measurement any more, so nothing
    // prolongs it.
    int calibrationSecondsLeft() const;
    void finishCalibration();
    // Ends the run without a result, the anchor's earlier offsets written back where they were
    // set to zero; `why` and `detail` make the message (none when the window closes).
    void endCalibration(CalibrationEnd why, const QString& detail = QString());
    // "pdoaoff", "rngoff" and "save" with the offsets in whole degrees and millimetres.
    void sendOffsets(int pdoaDeg, int rngMm, const LinkDevice& to);
    // Shows the pages, panels and selector of the chosen product.
    void applyProductMode();
    void oldProtocolLine(const CommunicationData_t& data);

    aoa::Aoa360Selection m_selection360;
    QTimer* m_calibrationTimer = nullptr; // the calibration phase's timer
};
