#pragma once

// A point or vector in space, metres. Anchor positions, solver start points and results.
typedef struct vec3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
} vec3d_t;
