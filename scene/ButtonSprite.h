// One button of the swarm: where it is, how it moves, and the look it took at the start
// of its current 16-second life cycle, with where it was one step before for the frames
// drawn between steps. Sprites reach their swarm, the scene and the atlas
// through ButtonSwarm::current.
#pragma once
#include "common/Vec3.h"

struct ButtonSprite {
    Vec3 pos;              // in the wedge's plane; z stays 0
    Vec3 vel;              // movement per frame
    Vec3 accel;            // gathered during the current frame
    float lifePhase = 0;   // fraction of the current cycle that has passed
    float birthTime = 0;   // scene clock (seconds) when the cycle began
    float radius = 0;      // 0.2..0.6: half the quad's width, and the collision radius
    float spin = 0;        // own rotation, degrees, unbounded
    int cell = 0;          // atlas cell shown
    float texU = 0;        // cell's left and top edges in texture coordinates
    float texV = 0;
    float texW = 0;        // cell's size in texture coordinates
    float texH = 0;
    float pulse = 0;       // 0..2: how strongly the tabla swells it
    float glow = 0;        // 0..1: how strongly the sitar brightens it
    Vec3 lastPos;          // pos and spin after the step before the latest one, which
    float lastSpin = 0;    // the frames in between blend from

    // New place, size, staggered cycle and look; index is the sprite's place in the swarm.
    void spawn(int index);
    // New look; place, motion and size stay.
    void renew();
    // Advances the life cycle after the move; an expired sprite renews once out of view.
    void age();
    // Where it is drawn and how far turned, `blend` of the way from its last step to its
    // latest; the turn goes the short way round.
    Vec3 shownPos(float blend) const;
    float shownSpin(float blend) const;
    // From here on nothing blends from before: a jump is drawn as a jump.
    void snap();
};
