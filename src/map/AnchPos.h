// Anchor self-positioning dialog of the TWR views.
//
// Minimal version: the dialog, its data and its title bar exist; the anchor table, the start/stop
// command and the distance display come with the dialog's own work.
#pragma once

#include <QMap>
#include <QWidget>

#include <cstdint>

#include "vec3d.h"

struct twr_Anch_t;
class Title;

struct AnchPosSet {
    int anch_cnt = 0;
    int16_t anch_Addr16[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    double A0_X = 0.0;
    double A0_Y = 0.0;
    double A1_Y = 0.0;
    double A2_X = 0.0;
};

struct AnchPosResult {
    int his_idx = 0;
    vec3d_t h_ancCoord[8][50] = {};
    vec3d_t ancCoord[8] = {};
};

struct AnchPosPara {
    QMap<int, twr_Anch_t*> anch_para; // the opening view's anchors, shared, not owned
    AnchPosSet set;
    AnchPosResult result;
    bool state = false;
};

class AnchPos : public QWidget {
    Q_OBJECT

public:
    explicit AnchPos(QWidget* parent = nullptr);
    ~AnchPos() override;

    AnchPosPara m_anchPos_para;

    void AnchPos_openView();
    void titleBarSettings();

public slots:
    void processAnchPosData(uint8_t* buf);

private:
    Title* m_titleBar = nullptr;
};
