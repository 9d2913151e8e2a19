// The map geometry that settings files and console pages hand to the map, checked where it is
// used: the coordinate rectangle, the AOA and distance views' radius, the floor-plan scales and
// the grid steps.
//
// A stored value is kept as it was read or typed, so a file round-trips; but a hand-edited
// "inf", "nan", "1e308" or "-7" must not leave the map empty, infinite or unreadable at every
// start. Where such a value would be used, the map takes the setting's default instead (a grid
// step is limited to its range), the way the track length is limited where the track is made.
#pragma once

#include <QRectF>

#include "struct_def.h"

namespace mapgeometry {

// The top of the console pages' fields, in metres (sizes, steps, the rectangle's corner either
// side of 0) and in floor-plan pixels per metre.
constexpr double SizeMax = 1000.0;
constexpr double PositionMax = 1000.0;
constexpr double ScaleMax = 1000.0;

// A width, height or radius in metres: above 0 and at most SizeMax, else `fallback`.
double size(double value, double fallback);
// A position in metres: finite and within ±PositionMax, else `fallback`.
double position(double value, double fallback);
// A floor-plan scale in pixels per metre: 0 (the plan placed unscaled) to ScaleMax, else
// `fallback`.
double floorPlanScale(double value, double fallback);
// A grid step for the map: 0 (no grid) to SizeMax, a step out of that range limited to it; not
// finite gives the default step.
double gridStep(double step);

// The TWR views' coordinate rectangle (corner, width, height), each part checked.
QRectF coordRect(const coord_t& coord);
// The AOA and distance views' radius (stored as the coordinate height), checked.
double radius(const coord_t& coord);
// A floor plan's placement with its scales checked.
map_t floorPlan(const map_t& map);

} // namespace mapgeometry
