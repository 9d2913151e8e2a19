// The TWR product view's 3D page.
#include "s_twrView.h"

#include <QCheckBox>

#include "TwrConsolePage.h"
#include "ui_s_twrView.h"

// Sets up the 3D page from the stored scatter3D settings; the callback it passes redraws through
// tabBar3DScatterUpdate with index 3.
void s_twrView::tabBar3DTrackSettings() {
    scatter3DPageSetUp(twrScatter3DWidgets(ui), m_twr_para.base_para.scatter3D,
                       [this] { tabBar3DScatterUpdate(3); });
}

void s_twrView::tabBar3DScatterUpdate(int index) {
    scatter3DUpdate(index, m_twr_para.base_para.scatter3D, m_twr_para.anch_para);
}

void s_twrView::tabBar3DAncUpdate(bool show) {
    scatter3DAnchors(show, m_twr_para.anch_para);
}

void s_twrView::tabBar3DTagUpdate(uint16_t tagid, vec3d_t pos) {
    scatter3DTagPoint(tagid, pos, m_twr_para.base_para.scatter3D);
}

// Reads the function fields into the stored scatter3D settings before the redraw with index 1, so
// the redraw already sees the new values.
void s_twrView::on_pushButton_3D_clicked() {
    twrRead3DFunctionFields(twrScatter3DWidgets(ui), m_twr_para.base_para.scatter3D);
    twrPrompt(QT_TRANSLATE_NOOP("Prompts", "3D功能参数导入成功!!!!"));
    tabBar3DScatterUpdate(1);
}

// Same order as the function fields: the visual fields are stored first, then the page redraws
// with index 2.
void s_twrView::on_pushButton_3D_2_clicked() {
    twrRead3DVisualFields(twrScatter3DWidgets(ui), m_twr_para.base_para.scatter3D);
    twrPrompt(QT_TRANSLATE_NOOP("Prompts", "3D视觉参数导入成功!!!!"));
    tabBar3DScatterUpdate(2);
}

void s_twrView::on_pushButton_3DclearTrack_clicked() {
    scatter3DClearTracks();
}

// The shadow flag passed here is the stored setting, not the check box's current state.
void s_twrView::on_ComboBox_3Dtheme_currentTextChanged(const QString&) {
    // By entry: the entries' texts are in the interface's language.
    scatter3DThemeIndex(ui->ComboBox_3Dtheme->currentIndex(), m_twr_para.base_para.scatter3D.show_shadow);
}

void s_twrView::on_SpinBox_3DhorAngle_valueChanged(int value) {
    scatter3DHorAngle(value);
}

void s_twrView::on_SpinBox_3DverAngle_valueChanged(int value) {
    scatter3DVerAngle(value);
}

void s_twrView::on_DoubleSpinBox_3Ddotsize_valueChanged(double value) {
    // The spin box's double is narrowed to float for the scatter.
    scatter3DDotSize(float(value));
}

void s_twrView::on_Slider_3Dscale_valueChanged(int value) {
    scatter3DZoom(value);
}

// Reads the check box after the click, so the state passed on is the new one.
void s_twrView::on_checkBox_3Dshadow_clicked() {
    scatter3DBackground(ui->checkBox_3Dshadow->isChecked());
}
