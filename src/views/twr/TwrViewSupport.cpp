/*
 * Sets the three buttons' tool tips through uiText and hides the test-track row.
 */
#include "TwrViewSupport.h"

#include <QPushButton>

#include "UiLanguage.h"

void twrToolTips(QPushButton* clearTrack, QPushButton* showRect, QPushButton* lookWave, QWidget* testTrackRow) {
    clearTrack->setToolTip(uiText("MapButtons", "清除轨迹"));
    showRect->setToolTip(uiText("MapButtons", "返回中心点"));
    lookWave->setToolTip(uiText("MapButtons", "查看波形"));
    testTrackRow->hide();
}
