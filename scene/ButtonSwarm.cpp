// The swarm's state and motion (see ButtonSwarm.h). Motion is counted per step, one step
// per block of heard sound.
#include "scene/ButtonSwarm.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "common/Random.h"
#include "common/VirtualKeys.h"
#include "scene/ImageLoader.h"

namespace {

constexpr float kGravity = 0.003f;
// Applied after the acceleration is added, so a steady pull has a limit: gravity alone settles at
// 0.003 * 0.82 / 0.18, about 0.014 a step.
constexpr float kDamping = 0.82f;
constexpr float kPushStrength = 0.3f;
constexpr float kWallRadius = 4.0f;
constexpr float kGlideStep = 0.001f;
constexpr double kSwarmSpinPerMeter = 0.05;
constexpr double kSwarmSpinDecay = 0.9;


}  // namespace

ButtonSwarm* ButtonSwarm::current = nullptr;

// The choice of sameCell takes one number from the shared random source, so creating a swarm
// shifts every later draw.
ButtonSwarm::ButtonSwarm(SceneState& owner) : scene(owner), sameCell(rnd() < 0.5f)
{
    current = this;
}

ButtonSwarm::~ButtonSwarm()
{
    // Needs a current GL context if a texture was made; name 0 means there is none.
    if (atlas.texture) {
        const GLuint name = atlas.texture;
        glDeleteTextures(1, &name);
    }
    std::free(atlas.pixels);
    std::free(logo.pixels);
    // A swarm constructed later may already have taken the pointer, and must keep it.
    if (current == this)
        current = nullptr;
}

std::unique_ptr<WedgeContent> makeButtonSwarm(SceneState& scene)
{
    return std::make_unique<ButtonSwarm>(scene);
}

float ButtonSwarm::rnd()
{
    return static_cast<float>(random15()) / 32767.0f;
}

int ButtonSwarm::randomCell() const
{
    return static_cast<int>(rnd() * static_cast<float>(nbrCells));
}

double ButtonSwarm::meter(int k) const
{
    return meters()[k];
}

const LevelMeters& ButtonSwarm::meters() const
{
    // Static, so the reference returned stays valid while the scene has no meters.
    static const LevelMeters silence;
    return scene.levelMeters ? *scene.levelMeters : silence;
}

void ButtonSwarm::createSprites()
{
    sprites.assign(spriteCount, ButtonSprite{});
}

// The order matters: renew, reached through spawnAll, reads the atlas's size and may read
// swarmCell, so both are set before any sprite spawns.
void ButtonSwarm::init()
{
    createSprites();
    swarmCell = randomCell();
    atlas = MaskedImage{};
    logo = MaskedImage{};
    loadMaskedImage(atlas, "JPEG_BUTTONS_RGB", "JPEG_BUTTONS_MASK");
    loadImage(logo, "LOGO_MASK");
    glDisable(GL_LIGHTING);
    spawnAll();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void ButtonSwarm::spawnAll()
{
    // The index staggers the life cycles: sprite 30 starts at phase 0.5, eight seconds into its
    // sixteen, so the sprites don't all expire together.
    for (int i = 0; i < static_cast<int>(sprites.size()); ++i)
        sprites[i].spawn(i);
}

void ButtonSwarm::startMode(float seconds)
{
    // Counts cycle completions, not seconds: sixty sprites with 16-second cycles complete 3.75 a
    // second. Half a second gives 1.875, cut to 1, and 17 seconds give 63.
    modeLength = static_cast<int>(seconds * 60.0f * 0.0625f);
    modeStep = 0;
    sameCell = !sameCell;
    swarmCell = randomCell();
}

// Called by a sprite's age at each completed cycle, before that sprite may renew, so it already
// takes the new mode's look. With modeLength 3 the fourth completion starts the next mode.
void ButtonSwarm::advanceMode()
{
    ++modeStep;
    if (modeStep > modeLength)
        startMode(1.0f + 16.0f * rnd());
}

void ButtonSwarm::snap()
{
    for (ButtonSprite& s : sprites)
        s.snap();
    lastSs = ss;
    scene.previousReflections = scene.nbrReflections;
}

void ButtonSwarm::update()
{
    // What the frames until the next step blend from.
    for (ButtonSprite& s : sprites)
        s.snap();
    lastSs = ss;

    if (snapRef) {
        const float target = static_cast<float>(targetRef);
        float cur = scene.nbrReflections;
        if (target != cur) {
            // The speed itself grows by this step, so the glide accelerates: from rest at 6
            // reflections it reaches 8 in about 63 steps.
            const float step = target - cur > 0.0f ? kGlideStep : -kGlideStep;
            refSpeed += step;
            const float next = cur + refSpeed;
            // Never overshoot: the wedges must close the circle exactly on arrival.
            if ((step > 0.0f && next > target) || (step < 0.0f && next < target))
                cur = target;
            else
                cur = next;
            scene.nbrReflections = cur;
            scene.requestedAngle = 360.0f / cur;
        }
    }

    // Turns each position about the centre, keeping its distance, and restarts the acceleration at
    // gravity. The pushes below add to that, so this loop must finish first.
    for (ButtonSprite& s : sprites) {
        const float r = std::sqrt(s.pos.x * s.pos.x + s.pos.y * s.pos.y);
        const float phi = std::atan2(s.pos.y, s.pos.x) + spinRate;
        s.pos.x = r * std::cos(phi);
        s.pos.y = r * std::sin(phi);
        s.accel.set(0.0f, -kGravity, 0.0f);
    }

    // Sprite k meets only sprites 0..58-k: the pairs are deliberately one-sided.
    const int n = static_cast<int>(sprites.size());
    for (int k = 0; k < n; ++k) {
        ButtonSprite& a = sprites[k];
        // Only sprite k is pushed here. Since k + j <= n - 2 holds either way round, j gets its
        // own push on its turn; pairs beyond that sum, such as 58 and 59, pass through each other.
        for (int j = 0; j <= n - 2 - k; ++j) {
            const ButtonSprite& b = sprites[j];
            const float dx = a.pos.x - b.pos.x;
            const float dy = a.pos.y - b.pos.y;
            const float sum = a.radius + b.radius;
            // Cheap box test that spares most distant pairs the square root.
            if (std::fabs(dx) >= sum || std::fabs(dy) >= sum)
                continue;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float overlap = sum - d;
            // The test on d avoids a division by zero, both for coinciding centres and for a
            // sprite that meets itself, as the first half do.
            if (overlap > 0.0f && d > 0.0f) {
                const float o = overlap / sum;
                // Grows with the square of the overlap; dividing by d makes dx and dy a direction.
                // Radii of 0.4 at distance 0.6 overlap by a quarter of their sum, a push of 0.0625
                // * 0.3 = 0.01875.
                const float f = o * o * kPushStrength / d;
                a.accel.x += f * dx;
                a.accel.y += f * dy;
            }
        }
        const float qx = a.pos.x + a.vel.x;
        const float qy = a.pos.y + a.vel.y;
        const float dist = std::sqrt(qx * qx + qy * qy);
        // Tested where the sprite is heading, not where it is. With radius 0.5 the limit is 3; at
        // distance 3.5 the penetration is half the diameter, so the inward push is 0.25 * 0.3 =
        // 0.075.
        const float pen = dist - (kWallRadius - 2.0f * a.radius);
        if (pen > 0.0f && dist > 0.0f) {
            const float p = pen / (2.0f * a.radius);
            const float g = p * p * kPushStrength / dist;
            a.accel.x -= g * qx;
            a.accel.y -= g * qy;
        }
    }

    // Moves only after all pushes are gathered, so each pair was measured on the same step's
    // positions. age comes last because it uses the new speed and place.
    for (ButtonSprite& s : sprites) {
        s.vel.x = (s.vel.x + s.accel.x) * kDamping;
        s.vel.y = (s.vel.y + s.accel.y) * kDamping;
        s.vel.z = (s.vel.z + s.accel.z) * kDamping;
        s.pos.x += s.vel.x;
        s.pos.y += s.vel.y;
        s.pos.z += s.vel.z;
        s.age();
    }

    // Takes effect at the next step's turn. With a steady meter sum m the rate settles at 0.45 m,
    // and in silence it loses a tenth a step.
    spinRate = static_cast<float>(
        (spinRate + kSwarmSpinPerMeter * (meter(LevelMeters::rootDrone) + meter(LevelMeters::highDrone))) *
        kSwarmSpinDecay);
}

void ButtonSwarm::handleKey(int key)
{
    switch (key) {
    case vk::left:
        ss -= 0.1f;
        break;
    case vk::up:
        spinRate += 0.0043633198f;  // a quarter degree
        break;
    case vk::right:
        ss += 0.1f;
        break;
    case vk::down:
        // Before spawnAll, so that the respawned sprites take the new mode's sameCell and
        // swarmCell.
        startMode(0.5f);
        spawnAll();
        break;
    case vk::g:
        snapRef = !snapRef;
        break;
    default:
        break;
    }
}

void ButtonSwarm::steer(float x, float y)
{
    // Exponential in x: 0 gives 4 reflections, 0.5 gives 12 and 1 gives 36.
    const float v = 4.0f * std::pow(3.0f, 2.0f * x);
    scene.nbrReflections = v;
    scene.requestedAngle = 360.0f / v;
    // The pointer sets the count outright, between steps: no glide from the old one.
    scene.previousReflections = v;
    refSpeed = 0.0f;
    // Cut to a whole number, then raised if odd: 12.6 aims for 12 and 13.2 for 14. While snapRef
    // is on, update glides there from v, starting at rest.
    targetRef = static_cast<int>(v);
    if (targetRef % 2 != 0)
        ++targetRef;
    spinRate += y * 0.034906559f;  // two degrees at the bottom edge
}

bool ButtonSwarm::allowsMirrors() const
{
    return true;
}
