// The AOA product view's own pages: the old-protocol anchor page, the 360° page, and the
// anchor antenna calibration of the 2D page.
#include "s_aoaView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "CMessageBox.h"
#include "CmdQueue.h"
#include "Console.h"
#include "FrameSource.h"
#include "Loc_CoreLayor.h"
#include "Loc_client.h"
#include "SerialTool.h"
#include "UiLanguage.h"
#include "Upgrade.h"
#include "ui_s_aoaView.h"

namespace {

constexpr double Pi = 3.141592653589793;

// An offset as the anchor keeps it: a whole number of its signed 16-bit field, truncated toward
// zero, except that a value within a thousandth of a whole number is that number (the phase goes
// to radians and back, and a range error of whole centimetres is a binary fraction of a metre
// only nearly, so a steady 4 degrees comes back as 3.9999999999999836 and must not go out as 3).
// None when the value is no number or does not fit the field: a wrapped offset would be another
// offset.
std::optional<int> anchorOffset(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double nearest = std::round(value);
    const double whole = std::fabs(value - nearest) < 1e-3 ? nearest : std::trunc(value);
    if (whole < std::numeric_limits<qint16>::min() || whole > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return int(whole);
}

// The command word of an offset: its 16 bits unsigned, at least four digits (-5 goes out as 65531).
QString offsetWord(int offset) {
    return QStringLiteral("%1").arg(ushort(offset), 4, 10, QChar('0'));
}

// "pdoaoff 0012 (12°), rngoff 65336 (-200 mm)": what the anchor gets, and what it means.
QString offsetsText(int pdoaDeg, int rngMm) {
    return QStringLiteral("pdoaoff %1 (%2°), rngoff %3 (%4 mm)")
        .arg(offsetWord(pdoaDeg))
        .arg(pdoaDeg)
        .arg(offsetWord(rngMm))
        .arg(rngMm);
}

// The anchor reports a range in centimetres in 16 bits; at the field's end (327.67 m) it has
// none. A range that far, or a phase at the end of its 32-bit field (the old protocol's number
// beyond it), is no measurement of a tag standing at a known distance of at most 99.99 m.
constexpr double kRangeLimitM = 327.67;
constexpr double kPhaseLimitDeg = 2147483647.0;

bool usableMeasurement(double pdoaDeg, double rangeM) {
    return std::isfinite(pdoaDeg) && std::fabs(pdoaDeg) < kPhaseLimitDeg && std::isfinite(rangeM) &&
           std::fabs(rangeM) < kRangeLimitM;
}

// The kept phases must agree enough to name a direction: their mean on the unit circle at
// least this long (phases scattered around the whole circle come near 0).
constexpr double kLeastPhaseAgreement = 0.1;

} // namespace

// ---------------------------------------------------------------------------
// Old-protocol anchor page
// ---------------------------------------------------------------------------

void s_aoaView::on_pushButton_write_3_clicked() {
    const QString anchorId = m_raw.toDevice(ui->spinBox_14, QString::number(ui->spinBox_14->value()));
    const QString format = m_raw.toDevice(ui->comboBox_12, QString::number(ui->comboBox_12->currentIndex()));
    const QString filter =
        m_raw.toDevice(ui->checkBox_21, ui->checkBox_21->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // The page has no field for the lists and the rate: they go back as the anchor last reported
    // them (before any read, 1, 1 and 100).
    const QByteArray setcfg =
        QStringLiteral("setcfg %1 %2 %3 %4 %5 %6 %7\r\n")
            .arg(m_raw.unshown(QStringLiteral("Dlist"), QStringLiteral("1")),
                 m_raw.unshown(QStringLiteral("KList"), QStringLiteral("1")), ui->lineEdit_17->text(), anchorId,
                 m_raw.unshown(QStringLiteral("Rate"), QStringLiteral("100")), filter, format)
            .toLatin1();
    commandQueue()->startWrite({{"GETVER", "GETVER\r\n"}, {"GETCFG", setcfg}}, ui->lineEdit_10,
                               ui->progressBar_5);
}

void s_aoaView::on_pushButton_read_3_clicked() {
    startBatch({{"GETVER", "GETVER\r\n"}, {"GETCFG", "GETCFG\r\n"}}, ui->lineEdit_10, ui->progressBar_5);
}

void s_aoaView::on_pushButton_save_3_clicked() {
    commandQueue()->sendAfterWrite(Cmd_Type_uwb_anccfg, "save\r\n", ui->lineEdit_10);
}

void s_aoaView::on_pushButton_restore_3_clicked() {
    commandQueue()->sendAfterWrite(Cmd_Type_uwb_anccfg, "rtoken\r\n", ui->lineEdit_10);
}

// ---------------------------------------------------------------------------
// 360° page
// ---------------------------------------------------------------------------

void s_aoaView::on_pushButton_write_5_clicked() {
    // The 360° unit has nothing to write yet: the run ends at once as completed.
    commandQueue()->startWrite({}, ui->lineEdit_40, ui->progressBar_7);
}

void s_aoaView::on_pushButton_read_5_clicked() {
    startBatch({{"EM_GETVER", "EM_GETVER\r\n", Cmd_Type_cloud_cfg},
                {"EM_GMODE", "EM_GMODE\r\n", Cmd_Type_cloud_cfg}},
               ui->lineEdit_40, ui->progressBar_7);
}

void s_aoaView::on_pushButton_save_5_clicked() {
    commandQueue()->sendAfterWrite(Cmd_Type_cloud_cfg, "em_save\r\n", ui->lineEdit_40);
}

void s_aoaView::on_pushButton_restore_5_clicked() {
    commandQueue()->sendAfterWrite(Cmd_Type_cloud_cfg, "em_rtoken\r\n", ui->lineEdit_40);
}

// ---------------------------------------------------------------------------
// Antenna calibration
// ---------------------------------------------------------------------------
//
// A run reads the anchor's offsets, sets them to zero (the anchor measures its raw phase and
// range only so), counts the chosen tag's measurements and writes the mean corrections at the
// 401st. While it counts, the anchor's earlier offsets are owed back: a run that ends without
// its result (no measurement for a while, a result that does not fit the anchor, the window
// closed) writes them back. A run that could not read them changes nothing. Bytes replayed from
// a log are no answer of the anchor and no measurement of the tag: they count in no run.

void s_aoaView::on_pushButton_calibration_clicked() {
    auto& c = m_calibration;
    const QString name = ui->comboBox_9->currentText();
    bool named = false;
    const quint64 tag = name.toULongLong(&named, 16);
    if (name.isEmpty() || !named || !m_aoa_para.tag_para.contains(tag)) {
        // Nothing to measure: nothing is sent, a run under way goes on.
        new CMessageBox(uiText("Prompts", " 提示"), uiText("Prompts", "没有可校准的标签,校准未开始."), nullptr);
        return;
    }
    // A run under way keeps its anchor; a new one is for the anchor on the link now. A press that
    // can reach neither (no port open, the run's anchor gone with an earlier opening) sends
    // nothing, changes nothing and says why.
    const LinkDevice anchor = c.phase == CalibrationPhase::Idle ? chosenDevice() : c.device;
    const Console* console = Loc_CoreLayor::console();
    QString why = console ? console->unreachableReason(anchor) : uiText("Prompts", "串口未连接");
    // The run's anchor left with an earlier opening and another device is on the link: the press
    // is meant for that one, which a run can measure once the earlier one has ended.
    if (!why.isEmpty() && c.phase != CalibrationPhase::Idle && console && console->deviceGone(c.device))
        why = uiText("Prompts", "上一台基站的校准仍在结束(该基站已断开),%1秒后可再按")
                  .arg(calibrationSecondsLeft());
    if (!why.isEmpty()) {
        new CMessageBox(uiText("Prompts", " 提示"), uiText("Prompts", "校准未开始:%1").arg(why), nullptr);
        return;
    }
    if (!m_calibrationTimer) {
        m_calibrationTimer = new QTimer(this);
        m_calibrationTimer->setSingleShot(true);
        // A coarse timer may end a wait of 5 s up to 5 % early or late; the run is to wait its
        // time to the millisecond.
        m_calibrationTimer->setTimerType(Qt::PreciseTimer);
        connect(m_calibrationTimer, &QTimer::timeout, this, &s_aoaView::calibrationTimeout);
    }
    c.calibInx = 0;
    c.phaseCorection = 0.0;
    c.rangeCorection = 0.0;
    c.phaseAgreement = 0.0;
    std::fill(std::begin(c.phaseHisCalib), std::end(c.phaseHisCalib), 0.0);
    std::fill(std::begin(c.rangeHisCalib), std::end(c.rangeHisCalib), 0.0);
    c.device = anchor;
    c.calibrationDistance = ui->doubleSpinBox_13->value();
    c.calibrationDone = false;
    c.calibrationTagID = tag;
    ui->progressBar_3->setValue(0);
    if (c.phase == CalibrationPhase::Counting) {
        // A run under way starts again: the anchor's offsets are zero already, and its earlier
        // ones stay what a run that ends otherwise writes back.
        aoa_sendPhaseAndRangeCorrectionToNode(0.0, 0.0);
        enterCalibrationPhase(CalibrationPhase::Counting);
        return;
    }
    c.readTriesLeft = CmdQueue::kTries - 1;
    sendTo("GETCFG\r\n", c.device);
    enterCalibrationPhase(CalibrationPhase::ReadingOffsets);
}

void s_aoaView::enterCalibrationPhase(CalibrationPhase phase) {
    m_calibration.phase = phase;
    if (!m_calibrationTimer)
        return;
    switch (phase) {
    case CalibrationPhase::Idle:
        m_calibrationTimer->stop();
        break;
    case CalibrationPhase::ReadingOffsets:
        m_calibrationTimer->start(CmdQueue::kTickMs);
        break;
    case CalibrationPhase::Counting:
        m_calibrationTimer->start(m_calibration.stallMs);
        break;
    }
}

int s_aoaView::calibrationSecondsLeft() const {
    int ms = m_calibrationTimer && m_calibrationTimer->isActive() ? m_calibrationTimer->remainingTime() : 0;
    // A read still asking waits its remaining questions out.
    if (m_calibration.phase == CalibrationPhase::ReadingOffsets)
        ms += m_calibration.readTriesLeft * CmdQueue::kTickMs;
    return qMax(1, (qMax(0, ms) + 999) / 1000);
}

void s_aoaView::anchorOffsetsRead(int pdoaOffset, int rngOffset) {
    auto& c = m_calibration;
    // A replayed reply is an earlier anchor's, not this one's answer; nor is one of another
    // device that came on the link since the run began.
    if (c.phase != CalibrationPhase::ReadingOffsets || Upgrade::replayedInput() || !fromRunsAnchor())
        return;
    c.earlierPdoa = pdoaOffset;
    c.earlierRng = rngOffset;
    // The anchor measures the run with its corrections at zero.
    aoa_sendPhaseAndRangeCorrectionToNode(0.0, 0.0);
    enterCalibrationPhase(CalibrationPhase::Counting);
}

void s_aoaView::calibrationTimeout() {
    auto& c = m_calibration;
    switch (c.phase) {
    case CalibrationPhase::Idle:
        break;
    case CalibrationPhase::ReadingOffsets:
        if (c.readTriesLeft > 0) {
            --c.readTriesLeft;
            sendTo("GETCFG\r\n", c.device);
            enterCalibrationPhase(CalibrationPhase::ReadingOffsets);
        } else {
            endCalibration(CalibrationEnd::NoAnswer);
        }
        break;
    case CalibrationPhase::Counting:
        endCalibration(CalibrationEnd::Stalled);
        break;
    }
}

void s_aoaView::aoa_phaseAndRangeCalibration(double phase, double range) {
    auto& c = m_calibration;
    if (!std::isfinite(phase) || !std::isfinite(range))
        return;
    if (c.calibInx >= CalibrationSamples && c.calibInx < 2 * CalibrationSamples) {
        c.phaseHisCalib[c.calibInx - CalibrationSamples] = phase;
        c.rangeHisCalib[c.calibInx - CalibrationSamples] = range;
        ++c.calibInx;
    } else if (c.calibInx == 2 * CalibrationSamples) {
        // The phase is an angle: its mean is the direction of the mean on the unit circle, so
        // that +179 and -179 degrees average to 180, not to 0.
        double sinSum = 0.0;
        double cosSum = 0.0;
        double rangeSum = 0.0;
        for (int i = 0; i < CalibrationSamples; ++i) {
            sinSum += std::sin(c.phaseHisCalib[i]);
            cosSum += std::cos(c.phaseHisCalib[i]);
            rangeSum += c.rangeHisCalib[i];
        }
        c.phaseCorection = std::atan2(sinSum, cosSum);
        c.phaseAgreement = std::hypot(sinSum, cosSum) / double(CalibrationSamples);
        c.rangeCorection = rangeSum / double(CalibrationSamples);
        c.calibrationDone = true;
    } else {
        // The first measurements of a run settle the anchor; they are dropped.
        ++c.calibInx;
    }
}

bool s_aoaView::aoa_sendPhaseAndRangeCorrectionToNode(double phase, double range) {
    const std::optional<int> pdoa = anchorOffset(phase * 180.0 / Pi);
    const std::optional<int> rng = anchorOffset(range * 1000.0);
    if (!pdoa || !rng)
        return false;
    // Within a run, to the run's anchor; else to the device on the link now.
    sendOffsets(*pdoa, *rng, m_calibration.calibrationStart() ? m_calibration.device : chosenDevice());
    return true;
}

void s_aoaView::sendOffsets(int pdoaDeg, int rngMm, const LinkDevice& to) {
    // A negative value goes out as its 16-bit complement.
    sendTo(QStringLiteral("pdoaoff %1\r\n").arg(offsetWord(pdoaDeg)).toLocal8Bit(), to);
    sendTo(QStringLiteral("rngoff %1\r\n").arg(offsetWord(rngMm)).toLocal8Bit(), to);
    sendTo("save\r\n", to);
}

void s_aoaView::sendTo(const QByteArray& text, const LinkDevice& to) {
    if (Console* console = Loc_CoreLayor::console())
        console->Console_sendAtData(Cmd_Type_uwb_anccfg, text, m_newVersion, to);
}

bool s_aoaView::fromRunsAnchor() const {
    const FrameSource* source = FrameSource::current();
    return !source || (!source->replayed && source->device == m_calibration.device);
}

void s_aoaView::finishCalibration() {
    auto& c = m_calibration;
    // The mean phase in (-180, 180]: a mean at -180 degrees is written as 180.
    double phaseDeg = c.phaseCorection * 180.0 / Pi;
    if (phaseDeg <= -180.0 + 1e-3)
        phaseDeg += 360.0;
    const std::optional<int> pdoa = anchorOffset(phaseDeg);
    const std::optional<int> rng = anchorOffset(c.rangeCorection * 1000.0);
    if (!pdoa || c.phaseAgreement < kLeastPhaseAgreement) {
        endCalibration(CalibrationEnd::Refused,
                       uiText("Prompts", "校准结果未写入:标签的相位测量分散在整个圆周上,得不出角度修正."));
        return;
    }
    if (!rng) {
        const double mm = c.rangeCorection * 1000.0;
        endCalibration(CalibrationEnd::Refused,
                       uiText("Prompts", "校准结果未写入:距离修正%1 mm超出基站可存的范围(-32768至32767 mm),"
                                         "请检查校准距离.")
                           .arg(std::isfinite(mm) ? QString::number(mm, 'f', 0) : QStringLiteral("?")));
        return;
    }
    // The result replaces the earlier offsets: nothing is owed back any more.
    enterCalibrationPhase(CalibrationPhase::Idle);
    sendOffsets(*pdoa, *rng, c.device);
    new CMessageBox(uiText("Prompts", " 提示"),
                    uiText("Prompts", " 校准参数已生成,验证是否写入基站.\n   第一步:[读取所有参数]\n   "
                                      "第二步:[保存所有参数]") +
                        uiText("Prompts", "\n   已写入基站: %1").arg(offsetsText(*pdoa, *rng)),
                    nullptr);
}

void s_aoaView::endCalibration(CalibrationEnd why, const QString& detail) {
    auto& c = m_calibration;
    // Only a run that set the anchor's offsets to zero owes it the earlier ones.
    const bool restore = c.phase == CalibrationPhase::Counting;
    // Whether the earlier offsets reach the run's anchor, and if not, whether it left the link
    // (the port was closed and another device may be on it now) or the link is down.
    const Console* console = Loc_CoreLayor::console();
    const bool reached = console && console->unreachableReason(c.device).isEmpty();
    const bool gone = console && console->deviceGone(c.device);
    enterCalibrationPhase(CalibrationPhase::Idle);
    ui->progressBar_3->setValue(0);
    if (restore)
        sendOffsets(c.earlierPdoa, c.earlierRng, c.device);
    QString text;
    switch (why) {
    case CalibrationEnd::Closed:
        return;
    case CalibrationEnd::NoAnswer:
        text = uiText("Prompts", "基站未应答,校准未开始,基站的校准参数未改变.");
        break;
    case CalibrationEnd::Stalled:
        text = uiText("Prompts", "校准已停止:%1秒内没有收到标签的可用测量(已计%2/%3).")
                   .arg(QString::number(c.stallMs / 1000.0))
                   .arg(c.calibInx)
                   .arg(2 * CalibrationSamples);
        break;
    case CalibrationEnd::Refused:
        text = detail;
        break;
    }
    if (restore) {
        const QString earlier = offsetsText(c.earlierPdoa, c.earlierRng);
        if (reached)
            text += uiText("Prompts", "\n   已恢复基站原有的校准参数: %1").arg(earlier);
        else if (gone)
            text += uiText("Prompts", "\n   基站已断开,基站原有的校准参数未能恢复: %1").arg(earlier);
        else
            text += uiText("Prompts", "\n   串口未连接,基站原有的校准参数未能恢复: %1").arg(earlier);
    }
    new CMessageBox(uiText("Prompts", " 提示"), text, nullptr);
}

void s_aoaView::closeEvent(QCloseEvent* event) {
    if (m_calibration.calibrationStart()) {
        endCalibration(CalibrationEnd::Closed);
        // Closing the window ends the program before its event loop would write the link's
        // buffer out: the earlier offsets go to the port now.
        if (LocClient* client = Loc_CoreLayor::locClient())
            if (client->_serialtool)
                client->_serialtool->flush();
    }
    AoaView::closeEvent(event);
}

void s_aoaView::positionShown(aoa_Tag_t* tag, quint64 key) {
    if (!tag)
        return;
    const hd_aoapara_t::hw_t& hw = tag->hd_aoapara.hw;
    auto& c = m_calibration;
    // Only live measurements the anchor took with its corrections at zero count, and only those
    // that can be real.
    if (c.phase == CalibrationPhase::Counting && !c.calibrationDone && c.calibrationTagID == key &&
        !hw.is_rangecalibration && !hw.is_anglecalibration && !hw.pdoaOrRangeMissing &&
        usableMeasurement(hw.pdoa_deg, double(hw.selfdata.range)) && !Upgrade::replayedInput() &&
        fromRunsAnchor()) {
        // The anchor sent whole centimetres, which single precision holds only nearly (40.01 m
        // is 40.0099983 m): the range error is taken from the centimetres themselves, so that a
        // far range's offset comes out to the millimetre.
        const double rangeCm = std::round(double(hw.selfdata.range) * 100.0);
        const double distanceCm = std::round(c.calibrationDistance * 100.0);
        aoa_phaseAndRangeCalibration(hw.pdoa_rad, (rangeCm - distanceCm) / 100.0);
        ui->progressBar_3->setValue(int(c.calibInx / double(2 * CalibrationSamples) * 100.0));
        // Each counted measurement gives the tag the whole wait again.
        enterCalibrationPhase(CalibrationPhase::Counting);
        if (c.calibrationDone)
            finishCalibration();
    }
    // A frame cut short before its 360° angle brought none.
    const QString none = QStringLiteral("-");
    ui->lineEdit_37->setText(hw.cloudAngleMissing ? none : QString::number(hw.cloudAngle.angle_360));
    ui->lineEdit_38->setText(hw.cloudAngleMissing ? none : QString::number(hw.cloudAngle.angle_dir));
}
