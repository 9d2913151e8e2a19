/*
 * Small fixed-size matrix routines for the 2 x 2 and 3 x 3 systems of the multi-anchor solver,
 * plus helpers that print row-major arrays to stdout or to a file.
 */
#include "TSDOAPositioningTypes.h"

#include <cmath>

// Inverts by adjugate over determinant. Every entry is read into a local before any output is
// written, which is what lets mat and invMat be the same array. The negated comparison also
// rejects a NaN determinant.
int GetMatInverse(double* mat, double* invMat, int dim) {
    if (dim == 2) {
        const double a = mat[0], b = mat[1], c = mat[2], d = mat[3];
        const double det = a * d - b * c;
        if (!(std::fabs(det) >= 1e-6))
            return -1;
        invMat[0] = d / det;
        invMat[1] = -b / det;
        invMat[2] = -c / det;
        invMat[3] = a / det;
        return 0;
    }
    if (dim == 3) {
        const double a = mat[0], b = mat[1], c = mat[2];
        const double d = mat[3], e = mat[4], f = mat[5];
        const double g = mat[6], h = mat[7], i = mat[8];
        const double det = a * e * i - a * f * h - b * d * i + b * f * g + c * d * h - c * e * g;
        if (!(std::fabs(det) >= 1e-6))
            return -1;
        invMat[0] = (e * i - f * h) / det;
        invMat[1] = -(b * i - c * h) / det;
        invMat[2] = (b * f - c * e) / det;
        invMat[3] = -(d * i - f * g) / det;
        invMat[4] = (a * i - c * g) / det;
        invMat[5] = -(a * f - c * d) / det;
        invMat[6] = (d * h - e * g) / det;
        invMat[7] = -(a * h - b * g) / det;
        invMat[8] = (a * e - b * d) / det;
        return 0;
    }
    return -2;
}

void GetMatVecMultipicity(double* mat, double* vec, double* nVec, int dim) {
    if (dim != 2 && dim != 3)
        return;
    // The result goes to a local first, so nVec may be the same array as vec.
    double out[3] = {0, 0, 0};
    for (int i = 0; i < dim; ++i)
        for (int j = 0; j < dim; ++j)
            out[i] += mat[i * dim + j] * vec[j];
    for (int i = 0; i < dim; ++i)
        nVec[i] = out[i];
}

// Cofactor expansion along the first row, the same formula as the determinant in GetMatInverse.
double GetMatDet3D(double* mat) {
    const double a = mat[0], b = mat[1], c = mat[2];
    const double d = mat[3], e = mat[4], f = mat[5];
    const double g = mat[6], h = mat[7], i = mat[8];
    return a * e * i - a * f * h - b * d * i + b * f * g + c * d * h - c * e * g;
}

// Prints n rows of m values, tab-separated, one row per line.
void PrintMat(double* mat, int n, int m) {
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j)
            std::printf("%lf\t", mat[i * m + j]);
        std::printf("\n");
    }
}

void PrintMatInt(int* mat, int n, int m) {
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j)
            std::printf("%d\t", mat[i * m + j]);
        std::printf("\n");
    }
}

void PrintVec(double* vec, int n) {
    for (int i = 0; i < n; ++i)
        std::printf("%lf\t", vec[i]);
    std::printf("\n");
}

void PrintVecInt(int* vec, int n) {
    for (int i = 0; i < n; ++i)
        std::printf("%d\t", vec[i]);
    std::printf("\n");
}

void PrintVecToFile(FILE* file, double* vec, int n) {
    // A null file writes nothing.
    if (!file)
        return;
    for (int i = 0; i < n; ++i)
        std::fprintf(file, "%lf\t", vec[i]);
    std::fprintf(file, "\n");
}
