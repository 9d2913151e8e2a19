#include "TwrViewSupport.h"

#include <QPushButton>

void twrToolTips(QPushButton* clearTrack, QPushButton* showRect, QPushButton* lookWave, QWidget* testTrackRow) {
    clearTrack->setToolTip(QStringLiteral("清除轨迹"));
    showRect->setToolTip(QStringLiteral("返回中心点"));
    lookWave->setToolTip(QStringLiteral("查看波形"));
    testTrackRow->hide();
}
