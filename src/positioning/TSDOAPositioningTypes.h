#pragma once

// Result codes of the multi-anchor solver and the small dense-matrix helpers it uses.
// Matrices are dim x dim doubles stored row by row (dim 2 or 3).

#include <cstdio>

enum TSDOAResult {
    SUCCESSFUL = 0,
    ERROR_BASE_POSITION_NOT_SET = 1,
    ERROR_DIMENSION_NOT_SET = 2,
    ERROR_DIMENSION_NOT_PROPER = 3,
    ERROR_NO_ENOUGH_BASE = 4,
    ERROR_NO_ENOUGH_SIGNAL = 5,
    ERROR_BASE_CONFIGURATION_NOT_VALID = 6,
    ERROR_RANGE_NOT_CALIBRATED = 7,
    ERROR_UNKNOWN = 8,
};

// 0 with invMat written; -1 when abs(det) < 1e-6 (invMat untouched); -2 for another dim.
// mat and invMat may be the same array.
int GetMatInverse(double* mat, double* invMat, int dim);
// nVec = mat * vec for dim 2 or 3; nothing for other dims.
void GetMatVecMultipicity(double* mat, double* vec, double* nVec, int dim);
double GetMatDet3D(double* mat);

void PrintMat(double* mat, int n, int m);
void PrintMatInt(int* mat, int n, int m);
void PrintVec(double* vec, int n);
void PrintVecInt(int* vec, int n);
void PrintVecToFile(FILE* file, double* vec, int n);
