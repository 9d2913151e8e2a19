// The AOA product view's own pages: the old-protocol anchor page, the 360° page, and the
// anchor antenna calibration of the 2D page.
#include "s_aoaView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <limits>

#include "CMessageBox.h"
#include "UiLanguage.h"
#include "ui_s_aoaView.h"

namespace {

constexpr double Pi = 3.141592653589793;

// A correction as the anchor takes it: truncated to a whole 32-bit number (a value beyond that
// range, which only a broken measurement gives, stops at its end), its low 16 bits unsigned, at
// least four digits. A mean that lies within a thousandth of a whole number is that number: the
// phase goes to radians and back and the range passes through single precision, so a steady 4°
// comes back as 3.9999999999999836 and must not go out as 3.
QString deviceWord(double value) {
    const double nearest = std::round(value);
    double whole = std::fabs(value - nearest) < 1e-3 ? nearest : std::trunc(value);
    if (!std::isfinite(whole))
        whole = 0.0;
    whole =
        qBound(double(std::numeric_limits<qint32>::min()), whole, double(std::numeric_limits<qint32>::max()));
    return QStringLiteral("%1").arg(ushort(qint32(whole)), 4, 10, QChar('0'));
}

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
    startBatch({{"GETVER", "GETVER\r\n"}, {"GETCFG", setcfg}}, ui->lineEdit_10, ui->progressBar_5);
}

void s_aoaView::on_pushButton_read_3_clicked() {
    startBatch({{"GETVER", "GETVER\r\n"}, {"GETCFG", "GETCFG\r\n"}}, ui->lineEdit_10, ui->progressBar_5);
}

void s_aoaView::on_pushButton_save_3_clicked() {
    sendNow(Cmd_Type_uwb_anccfg, "save\r\n");
}

void s_aoaView::on_pushButton_restore_3_clicked() {
    sendNow(Cmd_Type_uwb_anccfg, "rtoken\r\n");
}

// ---------------------------------------------------------------------------
// 360° page
// ---------------------------------------------------------------------------

void s_aoaView::on_pushButton_write_5_clicked() {
    // The 360° unit has nothing to write yet: the run ends at once as completed.
    startBatch({}, ui->lineEdit_40, ui->progressBar_7);
}

void s_aoaView::on_pushButton_read_5_clicked() {
    startBatch({{"EM_GETVER", "EM_GETVER\r\n", Cmd_Type_cloud_cfg},
                {"EM_GMODE", "EM_GMODE\r\n", Cmd_Type_cloud_cfg}},
               ui->lineEdit_40, ui->progressBar_7);
}

void s_aoaView::on_pushButton_save_5_clicked() {
    sendNow(Cmd_Type_cloud_cfg, "em_save\r\n");
}

void s_aoaView::on_pushButton_restore_5_clicked() {
    sendNow(Cmd_Type_cloud_cfg, "em_rtoken\r\n");
}

// ---------------------------------------------------------------------------
// Antenna calibration
// ---------------------------------------------------------------------------

void s_aoaView::on_pushButton_calibration_clicked() {
    auto& c = m_calibration;
    c.calibInx = 0;
    c.phaseCorection = 0.0;
    c.rangeCorection = 0.0;
    std::fill(std::begin(c.phaseHisCalib), std::end(c.phaseHisCalib), 0.0);
    std::fill(std::begin(c.rangeHisCalib), std::end(c.rangeHisCalib), 0.0);
    c.calibrationDistance = ui->doubleSpinBox_13->value();
    c.calibrationStart = true;
    c.calibrationDone = false;
    c.calibrationTagID = ui->comboBox_9->currentText().toULongLong(nullptr, 16);
    // The anchor measures the run with its corrections at zero.
    aoa_sendPhaseAndRangeCorrectionToNode(0.0, 0.0);
    ui->progressBar_3->setValue(0);
}

void s_aoaView::aoa_phaseAndRangeCalibration(double phase, double range) {
    auto& c = m_calibration;
    if (c.calibInx >= CalibrationSamples && c.calibInx < 2 * CalibrationSamples) {
        c.phaseHisCalib[c.calibInx - CalibrationSamples] = phase;
        c.rangeHisCalib[c.calibInx - CalibrationSamples] = range;
        ++c.calibInx;
    } else if (c.calibInx == 2 * CalibrationSamples) {
        double phaseSum = 0.0;
        double rangeSum = 0.0;
        for (int i = 0; i < CalibrationSamples; ++i) {
            phaseSum += c.phaseHisCalib[i];
            rangeSum += c.rangeHisCalib[i];
        }
        c.phaseCorection = phaseSum / double(CalibrationSamples);
        c.rangeCorection = rangeSum / double(CalibrationSamples);
        c.calibrationDone = true;
    } else {
        // The first measurements of a run settle the anchor; they are dropped.
        ++c.calibInx;
    }
}

void s_aoaView::aoa_sendPhaseAndRangeCorrectionToNode(double phase, double range) {
    // Degrees and millimetres, truncated; a negative value goes out as its 16-bit complement.
    const QString pdoa = QStringLiteral("pdoaoff %1\r\n").arg(deviceWord(phase * 180.0 / Pi));
    const QString rng = QStringLiteral("rngoff %1\r\n").arg(deviceWord(range * 1000.0));
    sendNow(Cmd_Type_uwb_anccfg, pdoa.toLocal8Bit());
    sendNow(Cmd_Type_uwb_anccfg, rng.toLocal8Bit());
    sendNow(Cmd_Type_uwb_anccfg, "save\r\n");
}

void s_aoaView::positionShown(aoa_Tag_t* tag, quint64 key) {
    if (!tag)
        return;
    const hd_aoapara_t::hw_t& hw = tag->hd_aoapara.hw;
    auto& c = m_calibration;
    // Only measurements the anchor took with its corrections at zero count.
    if (c.calibrationStart && !c.calibrationDone && c.calibrationTagID == key && !hw.is_rangecalibration &&
        !hw.is_anglecalibration) {
        aoa_phaseAndRangeCalibration(hw.pdoa_rad, double(hw.selfdata.range) - c.calibrationDistance);
        ui->progressBar_3->setValue(int(c.calibInx / double(2 * CalibrationSamples) * 100.0));
        if (c.calibrationDone) {
            c.calibrationStart = false;
            aoa_sendPhaseAndRangeCorrectionToNode(c.phaseCorection, c.rangeCorection);
            new CMessageBox(uiText("Prompts", " 提示"),
                            uiText("Prompts", " 校准参数已生成,验证是否写入基站.\n   第一步:[读取所有参数]\n   "
                                              "第二步:[保存所有参数]"),
                            nullptr);
        }
    }
    ui->lineEdit_37->setText(QString::number(hw.cloudAngle.angle_360));
    ui->lineEdit_38->setText(QString::number(hw.cloudAngle.angle_dir));
}
