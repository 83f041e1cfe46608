// Three floats, for the wedge geometry and the swarm's positions and motion.
#pragma once

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    void set(float nx, float ny, float nz)
    {
        x = nx;
        y = ny;
        z = nz;
    }
    void zero() { set(0.0f, 0.0f, 0.0f); }
};
