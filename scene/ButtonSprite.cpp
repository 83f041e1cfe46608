// A button's life: spawn, renew and age (see ButtonSprite.h); draw is in SwarmDrawing.cpp.
#include "scene/ButtonSprite.h"

#include <cmath>

#include "scene/ButtonSwarm.h"

namespace {

constexpr float kCycleSeconds = 16.0f;
constexpr float kPhasePerSecond = 0.0625f;
constexpr float kStagger = 0.016666668f;
constexpr float kCellPixels = 128.0f;
// Cell layout assumed when the atlas failed to load, so the coordinates stay finite.
constexpr float kNominalAtlasWidth = 1024.0f;
constexpr float kNominalAtlasHeight = 512.0f;

}  // namespace

void ButtonSprite::spawn(int index)
{
    const float theta = ButtonSwarm::rnd() * 6.28318f;
    const float d = ButtonSwarm::rnd() * 4.0f;
    pos.set(d * std::cos(theta), d * std::sin(theta), 0.0f);
    vel.zero();
    accel.zero();
    radius = 0.2f + ButtonSwarm::rnd() * 0.40000004f;
    lifePhase = static_cast<float>(index) * kStagger;
    renew();
}

void ButtonSprite::renew()
{
    ButtonSwarm& swarm = *ButtonSwarm::current;
    birthTime = swarm.scene.now - lifePhase * kCycleSeconds;
    cell = swarm.sameCell ? swarm.swarmCell : swarm.randomCell();
    const float w = swarm.atlas.width ? static_cast<float>(swarm.atlas.width) : kNominalAtlasWidth;
    const float h = swarm.atlas.height ? static_cast<float>(swarm.atlas.height) : kNominalAtlasHeight;
    texU = static_cast<float>(cell % 8) * kCellPixels / w;
    texV = static_cast<float>(cell / 8) * kCellPixels / h;
    texW = kCellPixels / w;
    texH = kCellPixels / h;
    spin = ButtonSwarm::rnd() * 360.0f;
    const float a = ButtonSwarm::rnd();
    const float b = ButtonSwarm::rnd();
    pulse = a + b;
    glow = ButtonSwarm::rnd();
    // A new look starts where it is: a renewed sprite must not streak from its old spin.
    snap();
}

void ButtonSprite::snap()
{
    lastPos = pos;
    lastSpin = spin;
}

Vec3 ButtonSprite::shownPos(float blend) const
{
    Vec3 p;
    p.set(lastPos.x + blend * (pos.x - lastPos.x), lastPos.y + blend * (pos.y - lastPos.y),
          lastPos.z + blend * (pos.z - lastPos.z));
    return p;
}

float ButtonSprite::shownSpin(float blend) const
{
    return lastSpin + blend * std::remainder(spin - lastSpin, 360.0f);
}

void ButtonSprite::age()
{
    ButtonSwarm& swarm = *ButtonSwarm::current;
    lifePhase = (swarm.scene.now - birthTime) * kPhasePerSecond;
    if (lifePhase > 1.0f) {
        lifePhase -= std::trunc(lifePhase);
        swarm.advanceMode();
        // Only a sprite out of the lower-right quadrant changes its look, so no visible
        // button switches picture in place.
        if (pos.x + radius < 0.0f || pos.y - radius > 0.0f)
            renew();
    }
    const float speed = std::sqrt(vel.x * vel.x + vel.y * vel.y + vel.z * vel.z);
    spin = static_cast<float>(spin + 50.0f * speed + 200.0 * swarm.meter(LevelMeters::fifthOctaveDrones));
}
