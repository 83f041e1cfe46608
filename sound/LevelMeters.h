// One audio block's decaying peak levels, written by the music generator and read by
// the swarm and its drawing. Values start at 0 and are never negative.
#pragma once

struct LevelMeters {
    enum Index { rootDrone, fifthOctaveDrones, highDrone, tabla, sitar, count };

    double level[count] = {0.0, 0.0, 0.0, 0.0, 0.0};

    double operator[](int k) const { return level[k]; }
    double& operator[](int k) { return level[k]; }
};
