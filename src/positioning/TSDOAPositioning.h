#pragma once

// Multi-anchor solver: solves every group of three (planar) or four (spatial) anchors
// among anchors 0 to 7 in closed form, keeps the fixes near the area spanned by the
// anchors, averages them and smooths the result over time. Between calls it keeps per
// anchor the previous range and a count of consecutive missing ranges, so that a range
// that jumps is limited and a briefly missing range is bridged. One object per tag,
// used by one thread at a time.

#include "TSDOAPositioningTypes.h"

#include <QPointF>
#include <QVector>

#define TSDOA_TEAM_2D_COUNT 56
#define TSDOA_TEAM_3D_COUNT 70

// Every combination of anchor indices 0 to 7, in lexicographic order.
extern const int TSDOATeam_2D[TSDOA_TEAM_2D_COUNT][3];
extern const int TSDOATeam_3D[TSDOA_TEAM_3D_COUNT][4];

class TSDOAPositioning {
public:
    TSDOAPositioning();
    ~TSDOAPositioning();
    TSDOAPositioning(const TSDOAPositioning&) = delete;
    TSDOAPositioning& operator=(const TSDOAPositioning&) = delete;

    bool Setdatajump_threshold(double data_jump_para);
    // basePos: 3 x baseNum values, all x, then all y, then all z. Replaces the anchors,
    // clears the drop counts and previous ranges and starts the warm-up again.
    // False (nothing changed) for a count below 1 or when memory runs out.
    bool SetBasePosition(const double* basePos, int baseNum);
    void SetRangingCalibrationCoef(double a, double b);
    void SetPosDimension(int dim);
    bool CheckIsBaseSet() const { return isBasePositionSet; }
    bool CheckIsRangeCalibrated() const { return isRangeCalibrated; }
    bool CheckIsDimensionSet() const { return isDimensionSet; }

    // Dist: BASE_NUM ranges in metres, corrected in place. Pos: written on SUCCESSFUL only.
    TSDOAResult GetRealtimePos(double* Dist, double* Pos, QVector<QPointF> areaP);

private:
    int GetPositionFromThreeBase(const int* team, double* Dist, double* tempPos);
    int GetPositionFromFourBase(const int* team, double* Dist, double* tempPos);
    bool CheckIsColinearity(double* BP, const int* team);
    bool twr_exit_judge(QVector<QPointF> areaP, double x, double y);
    void ExponentialSmoother(double* Pos);
    void RecordPrePos(double* Pos);

    int POS_DIMENSION = 2;
    int BASE_NUM = 0;
    int MAX_MSG_DROPOUT = 3;
    double ETS_FILTER_PARA = 0.11;
    double DATA_JUMP_THRESHOLD = 0.25;
    double SMALL_DIST = 0.1;
    double REGRESSION_A = 1.0;
    double REGRESSION_B = 0.0;
    double* BasePos = nullptr;
    int* MsgDropCount = nullptr;
    int InitSignalExceptionCount = 5;
    bool isSignalException = false;
    bool isBasePositionSet = false;
    bool isRangeCalibrated = true;
    bool isDimensionSet = false;
    double* PreDist = nullptr;
    double* PrePos = nullptr;
    // PrePos holds a real position (a successful call since the dimension was set).
    bool hasPrePos = false;
};
