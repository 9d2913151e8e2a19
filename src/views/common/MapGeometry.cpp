/*
 * Each checker passes a value through when it is finite and in range, else returns the caller's
 * fallback. The struct functions check field by field against a default-constructed struct, so the
 * stored values stay as read.
 */
#include "MapGeometry.h"

#include <cmath>

namespace mapgeometry {

double size(double value, double fallback) {
    return std::isfinite(value) && value > 0.0 && value <= SizeMax ? value : fallback;
}

double position(double value, double fallback) {
    return std::isfinite(value) && std::fabs(value) <= PositionMax ? value : fallback;
}

double floorPlanScale(double value, double fallback) {
    return std::isfinite(value) && value >= 0.0 && value <= ScaleMax ? value : fallback;
}

double gridStep(double step) {
    // A non-finite step gives the default grid width; other steps are clamped, e.g. -3 gives 0 and
    // 1500 gives 1000.
    if (!std::isfinite(step))
        return grid_t().grid_W;
    return step < 0.0 ? 0.0 : (step > SizeMax ? SizeMax : step);
}

QRectF coordRect(const coord_t& coord) {
    const coord_t defaults;
    return QRectF(position(coord.coord_X, defaults.coord_X), position(coord.coord_Y, defaults.coord_Y),
                  size(coord.coord_W, defaults.coord_W), size(coord.coord_H, defaults.coord_H));
}

double radius(const coord_t& coord) {
    return size(coord.coord_H, coord_t().coord_H);
}

map_t floorPlan(const map_t& map) {
    const map_t defaults;
    // The copy keeps every other field of the placement; only the two scales are checked.
    map_t out = map;
    out.X_scale = floorPlanScale(map.X_scale, defaults.X_scale);
    out.Y_scale = floorPlanScale(map.Y_scale, defaults.Y_scale);
    return out;
}

} // namespace mapgeometry
