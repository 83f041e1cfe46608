// The swarm drawn at any frame rate against the swarm stepped once per block: the same
// states at every step, frames in between that lie between their two steps, and jumps
// that are drawn as jumps. A real scene in a real GL context, driven at moments of the
// test's own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "common/Random.h"
#include "common/VirtualKeys.h"
#include "scene/ButtonSwarm.h"
#include "scene/Kaleidoscope.h"
#include "tests/support/GLContext.h"

namespace {

constexpr double blockSeconds = 1024.0 / 22050.0;
constexpr unsigned seed = 1234;

// Meters that change every block, as music does: a fixed table from a small LCG.
std::vector<LevelMeters> meterTable(int steps)
{
    std::vector<LevelMeters> table(static_cast<std::size_t>(steps) + 2);
    unsigned state = 7;
    for (LevelMeters& m : table)
        for (double& level : m.level) {
            state = state * 1103515245u + 12345u;
            level = ((state >> 16) & 0x7FFF) / 32767.0 * 0.05;
        }
    return table;
}

// Everything a step changes, compared bit for bit.
struct State {
    std::vector<ButtonSprite> sprites;
    float spinRate, ss, nbrReflections, requestedAngle;
    int modeStep, modeLength, swarmCell, targetRef;
    bool sameCell;
    float refSpeed;
};

State stateOf(const ButtonSwarm& s)
{
    return {s.sprites, s.spinRate, s.ss, s.scene.nbrReflections, s.scene.requestedAngle, s.modeStep,
            s.modeLength, s.swarmCell, s.targetRef, s.sameCell, s.refSpeed};
}

void expectSame(const State& a, const State& b, long step)
{
    ASSERT_EQ(a.sprites.size(), b.sprites.size());
    for (std::size_t i = 0; i < a.sprites.size(); ++i) {
        const ButtonSprite &x = a.sprites[i], &y = b.sprites[i];
        const float ax[] = {x.pos.x, x.pos.y, x.vel.x, x.vel.y, x.spin, x.lifePhase, x.birthTime, x.radius, x.pulse, x.glow};
        const float bx[] = {y.pos.x, y.pos.y, y.vel.x, y.vel.y, y.spin, y.lifePhase, y.birthTime, y.radius, y.pulse, y.glow};
        ASSERT_EQ(std::memcmp(ax, bx, sizeof ax), 0) << "sprite " << i << " after step " << step;
        ASSERT_EQ(x.cell, y.cell) << "sprite " << i << " after step " << step;
    }
    const float af[] = {a.spinRate, a.ss, a.nbrReflections, a.requestedAngle, a.refSpeed};
    const float bf[] = {b.spinRate, b.ss, b.nbrReflections, b.requestedAngle, b.refSpeed};
    ASSERT_EQ(std::memcmp(af, bf, sizeof af), 0) << "swarm after step " << step;
    ASSERT_EQ(a.modeStep, b.modeStep) << step;
    ASSERT_EQ(a.modeLength, b.modeLength) << step;
    ASSERT_EQ(a.swarmCell, b.swarmCell) << step;
    ASSERT_EQ(a.sameCell, b.sameCell) << step;
}

class SwarmSteps : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.ok()); }

    std::unique_ptr<Kaleidoscope> scene()
    {
        SceneOptions options;
        options.seed = seed;
        options.music = false;
        return std::make_unique<Kaleidoscope>(gl.width(), gl.height(), defaultContent, options);
    }

    // The moment of frame f at fps, with the meter table behind the steps.
    FrameMoment moment(double t, const std::vector<LevelMeters>& table, std::vector<long>* taken = nullptr)
    {
        FrameMoment m;
        m.now = t0 + t;
        m.heardBlocks = t / blockSeconds;
        const auto at = static_cast<std::size_t>(std::floor(m.heardBlocks)) % table.size();
        m.meters = &table[at];
        m.stepMeters = [&table, taken](long step) {
            if (taken)
                taken->push_back(step);
            return &table[static_cast<std::size_t>(step) % table.size()];
        };
        return m;
    }

    GLContext gl{96, 64};
    double t0 = 0.0;
};

TEST_F(SwarmSteps, AtEveryStepTheStateIsTheSteppedSwarmsBitForBit)
{
    constexpr int steps = 2000;
    const std::vector<LevelMeters> table = meterTable(steps);

    // At 60 frames a second, drawn whole: keep the latest state after every step.
    std::vector<State> drawn(steps + 2);
    float startNow = 0.0f;
    {
        auto k = scene();
        startNow = k->now;
        t0 = startNow;
        auto* swarm = static_cast<ButtonSwarm*>(k->swarm.get());
        long last = 0;
        for (int f = 0; last < steps; ++f) {
            k->drawAt(Kaleidoscope::allowMirrors, moment(f / 60.0, table));
            const long latest = static_cast<long>(std::floor(f / 60.0 / blockSeconds)) + 1;
            ASSERT_GE(latest, last);
            last = latest;
            if (latest <= steps)
                drawn[static_cast<std::size_t>(latest)] = stateOf(*swarm);
        }
    }

    // The swarm stepped once per block, as a program drawing one frame a block steps it.
    SceneState state;
    seedRandom(seed);
    random15();
    state.nbrReflections = 10.0f;
    state.requestedAngle = 36.0f;
    state.now = startNow;
    ButtonSwarm swarm(state);
    swarm.init();
    double t = startNow;
    for (long step = 1; step <= steps; ++step) {
        state.levelMeters = &table[static_cast<std::size_t>(step) % table.size()];
        state.now = static_cast<float>(t);
        swarm.update();
        state.nbrReflections = 360.0f / state.requestedAngle;
        t += blockSeconds;
        expectSame(stateOf(swarm), drawn[static_cast<std::size_t>(step)], step);
        if (HasFatalFailure())
            return;
    }
}

TEST_F(SwarmSteps, FramesBetweenTwoStepsLieBetweenThemAndSpinsTakeTheShortWay)
{
    const std::vector<LevelMeters> table = meterTable(400);
    auto k = scene();
    t0 = k->now;
    auto* swarm = static_cast<ButtonSwarm*>(k->swarm.get());
    for (int f = 0; f < 600; ++f) {
        k->drawAt(Kaleidoscope::allowMirrors, moment(f / 144.0, table));
        const float b = k->stepBlend;
        ASSERT_GE(b, 0.0f);
        ASSERT_LE(b, 1.0f);
        const double expected = f / 144.0 / blockSeconds - std::floor(f / 144.0 / blockSeconds);
        ASSERT_NEAR(b, expected, 1e-4) << "the fraction of the block heard, frame " << f;
        for (const ButtonSprite& s : swarm->sprites) {
            const Vec3 p = s.shownPos(b);
            ASSERT_GE(p.x, std::min(s.lastPos.x, s.pos.x) - 1e-6f);
            ASSERT_LE(p.x, std::max(s.lastPos.x, s.pos.x) + 1e-6f);
            ASSERT_GE(p.y, std::min(s.lastPos.y, s.pos.y) - 1e-6f);
            ASSERT_LE(p.y, std::max(s.lastPos.y, s.pos.y) + 1e-6f);
        }
        // The count glides between its two steps: the angle lies between theirs.
        const float a0 = 360.0f / k->previousReflections, a1 = 360.0f / k->nbrReflections;
        ASSERT_GE(k->shownAngle, std::min(a0, a1) - 1e-4f) << "frame " << f;
        ASSERT_LE(k->shownAngle, std::max(a0, a1) + 1e-4f) << "frame " << f;
        ASSERT_NEAR(k->ms.angle, k->shownAngle, 1e-4f) << "the wedge is drawn at the blended count";
    }

    const struct {
        float last, spin, blend, shown;
    } spins[] = {
        {350.0f, 370.0f, 0.5f, 360.0f},
        {350.0f, 10.0f, 0.5f, 360.0f},     // across 360 the short way, not back through 180
        {10.0f, -10.0f, 0.25f, 5.0f},
        {720.0f + 179.0f, 720.0f + 181.0f, 0.5f, 900.0f},
        {5.0f, 355.0f, 0.5f, 0.0f},        // 350 forward is 10 back
        {100.0f, 100.0f, 0.7f, 100.0f},
    };
    for (const auto& c : spins) {
        ButtonSprite s;
        s.lastSpin = c.last;
        s.spin = c.spin;
        EXPECT_NEAR(std::remainder(s.shownSpin(c.blend) - c.shown, 360.0f), 0.0f, 1e-3f)
            << c.last << " to " << c.spin << " at " << c.blend;
        EXPECT_NEAR(s.shownSpin(c.blend), c.shown, 1e-3f) << "on the short arc from " << c.last << ", not a turn away";
    }
}

// The wedge of a frame between two steps, drawn at the count blended between theirs;
// frames within one block take no step.
TEST_F(SwarmSteps, TheWedgeIsDrawnAtTheBlendedReflectionCount)
{
    const std::vector<LevelMeters> table = meterTable(10);
    auto k = scene();
    t0 = k->now;
    k->drawAt(Kaleidoscope::allowMirrors, moment(0.1 * blockSeconds, table));
    const struct {
        float before, after, blend, angle;
    } cases[] = {
        {10, 12, 0.25f, 34.285714f},
        {12, 10, 0.5f, 32.727273f},
        {4, 36, 0.5f, 18},
        {8, 8, 0.6f, 45},
        {10, 12, 0.75f, 31.304348f},
    };
    const long steps = Kaleidoscope::stepsTaken();
    for (const auto& c : cases) {
        k->previousReflections = c.before;
        k->nbrReflections = c.after;
        k->drawAt(Kaleidoscope::allowMirrors, moment(c.blend * blockSeconds, table));
        ASSERT_EQ(Kaleidoscope::stepsTaken(), steps) << "a frame inside the block";
        ASSERT_FLOAT_EQ(k->stepBlend, c.blend);
        EXPECT_NEAR(k->shownAngle, c.angle, 1e-3f) << c.before << " to " << c.after << " at " << c.blend;
        EXPECT_NEAR(k->ms.angle, c.angle, 1e-3f) << c.before << " to " << c.after << " at " << c.blend;
    }
}

// Each sprite's quad of a frame between two steps: centred where the blend puts it and
// turned as far, in a running scene whose sprites move and turn at every step.
TEST_F(SwarmSteps, FramesBetweenStepsDrawEachSpriteAtItsBlendedPlaceAndTurn)
{
    const std::vector<LevelMeters> table = meterTable(200);
    auto k = scene();
    t0 = k->now;
    auto* swarm = static_cast<ButtonSwarm*>(k->swarm.get());
    int between = 0;
    for (int f = 0; f < 240; ++f) {
        k->drawAt(Kaleidoscope::allowMirrors, moment(f / 144.0, table));
        const float b = k->stepBlend;
        if (b < 0.2f || b > 0.8f)
            continue;
        ++between;
        ASSERT_EQ(swarm->quads.size(), swarm->sprites.size() * 4 * 12);
        int moved = 0, turned = 0;
        for (std::size_t i = 0; i < swarm->sprites.size(); ++i) {
            const ButtonSprite& s = swarm->sprites[i];
            moved += std::hypot(s.pos.x - s.lastPos.x, s.pos.y - s.lastPos.y) > 1e-3f;
            turned += std::fabs(s.spin - s.lastSpin) > 0.5f;
            const float* q = &swarm->quads[i * 4 * 12];
            const auto corner = [q](int c, int axis) { return q[12 * c + 9 + axis]; };
            const Vec3 p = s.shownPos(b);
            ASSERT_NEAR((corner(0, 0) + corner(1, 0) + corner(2, 0) + corner(3, 0)) / 4, p.x, 1e-5f)
                << "sprite " << i << ", frame " << f;
            ASSERT_NEAR((corner(0, 1) + corner(1, 1) + corner(2, 1) + corner(3, 1)) / 4, p.y, 1e-5f)
                << "sprite " << i << ", frame " << f;
            const double turn = std::atan2(corner(1, 1) - corner(0, 1), corner(1, 0) - corner(0, 0)) * 180.0 / M_PI;
            ASSERT_NEAR(std::remainder(turn - s.shownSpin(b), 360.0), 0.0, 0.01) << "sprite " << i << ", frame " << f;
        }
        ASSERT_GT(moved, 20) << "frame " << f << ": too few sprites move to tell";
        ASSERT_GT(turned, 20) << "frame " << f << ": too few sprites turn to tell";
    }
    EXPECT_GT(between, 50);
}

// A frame between two steps is drawn from where each sprite stood at the step before to
// where it stands now, both seen by the frames that took those steps; a sprite renewed in
// the step is drawn where it stands.
TEST_F(SwarmSteps, FramesBetweenStepsStartFromThePlacesOfTheStepBefore)
{
    const std::vector<LevelMeters> table = meterTable(200);
    auto k = scene();
    t0 = k->now;
    auto* swarm = static_cast<ButtonSwarm*>(k->swarm.get());
    std::vector<Vec3> before, after;
    long steps = Kaleidoscope::stepsTaken();
    bool known = false;
    int checked = 0;
    for (int f = 0; f < 240; ++f) {
        k->drawAt(Kaleidoscope::allowMirrors, moment(f / 144.0, table));
        if (Kaleidoscope::stepsTaken() != steps) {
            // Only one step since the last frame: the places before it were seen.
            known = Kaleidoscope::stepsTaken() == steps + 1 && !after.empty();
            steps = Kaleidoscope::stepsTaken();
            before = after;
            after.clear();
            for (const ButtonSprite& s : swarm->sprites)
                after.push_back(s.pos);
        }
        const float b = k->stepBlend;
        if (!known || b < 0.2f || b > 0.8f)
            continue;
        ++checked;
        int blended = 0;
        for (std::size_t i = 0; i < swarm->sprites.size(); ++i) {
            const float* q = &swarm->quads[i * 4 * 12];
            const float x = (q[9] + q[12 + 9] + q[24 + 9] + q[36 + 9]) / 4;
            const float y = (q[10] + q[12 + 10] + q[24 + 10] + q[36 + 10]) / 4;
            const float bx = before[i].x + b * (after[i].x - before[i].x);
            const float by = before[i].y + b * (after[i].y - before[i].y);
            if (std::hypot(x - bx, y - by) < 1e-4f) {
                blended += std::hypot(after[i].x - before[i].x, after[i].y - before[i].y) > 1e-3f;
                continue;
            }
            ASSERT_NEAR(x, after[i].x, 1e-5f) << "sprite " << i << ", frame " << f << ": neither blended nor renewed";
            ASSERT_NEAR(y, after[i].y, 1e-5f) << "sprite " << i << ", frame " << f << ": neither blended nor renewed";
        }
        ASSERT_GT(blended, 20) << "frame " << f << ": too few moving sprites drawn at their blend";
    }
    EXPECT_GT(checked, 50);
}

TEST_F(SwarmSteps, RespawnedAndRenewedSpritesAndANewSceneAreNotBlended)
{
    const std::vector<LevelMeters> table = meterTable(100);
    auto k = scene();
    t0 = k->now;
    auto* swarm = static_cast<ButtonSwarm*>(k->swarm.get());
    for (const ButtonSprite& s : swarm->sprites) {
        EXPECT_EQ(s.lastPos.x, s.pos.x) << "a new scene starts where it stands";
        EXPECT_EQ(s.lastSpin, s.spin);
    }
    for (int f = 0; f < 30; ++f)
        k->drawAt(Kaleidoscope::allowMirrors, moment(f / 60.0, table));

    // An expired sprite out of view renews as it steps: its new spin is no blend target.
    ButtonSprite& old = swarm->sprites[5];
    old.pos.set(-3.0f, 1.0f, 0.0f);
    old.birthTime = k->now - 40.0f;
    double t = 30 / 60.0;
    int moving = 0;
    for (; t < 31 / 60.0 + 2 * blockSeconds; t += 1 / 60.0)
        k->drawAt(Kaleidoscope::allowMirrors, moment(t, table));
    EXPECT_GT(old.birthTime, k->now - 20.0f) << "renewed: a new cycle began";
    for (const ButtonSprite& s : swarm->sprites)
        moving += s.lastPos.x != s.pos.x;
    EXPECT_GT(moving, 10) << "the others blend as they move";

    // Down respawns every sprite: nothing streaks from the old places.
    k->keyDown(vk::down);
    for (const ButtonSprite& s : swarm->sprites) {
        EXPECT_EQ(s.lastPos.x, s.pos.x);
        EXPECT_EQ(s.lastPos.y, s.pos.y);
        EXPECT_EQ(s.lastSpin, s.spin);
    }
    // The pointer sets the reflection count between steps: drawn at once, no glide.
    swarm->steer(0.9f, 0.0f);
    k->drawAt(Kaleidoscope::allowMirrors, moment(t + 0.5 * blockSeconds, table));
    const float v = 4.0f * std::pow(3.0f, 1.8f);
    EXPECT_NEAR(k->ms.angle, 360.0f / v, 0.5f);
}

// The pointer's count, drawn at once by the frames of the same block: none of them takes
// a step, so none may glide from the count before it.
TEST_F(SwarmSteps, SteeringIsDrawnAtOnceWithinABlock)
{
    const std::vector<LevelMeters> table = meterTable(10);
    auto k = scene();
    t0 = k->now;
    auto* swarm = static_cast<ButtonSwarm*>(k->swarm.get());
    k->drawAt(Kaleidoscope::allowMirrors, moment(0.1 * blockSeconds, table));
    const long steps = Kaleidoscope::stepsTaken();
    const struct {
        float x, blend, angle;
    } cases[] = {
        {0.5f, 0.3f, 30},          // 12 reflections
        {0.9f, 0.5f, 12.457309f},  // 4 times 3 to the power 1.8
        {0.0f, 0.6f, 90},
        {0.25f, 0.9f, 51.961524f},
    };
    for (const auto& c : cases) {
        swarm->steer(c.x, 0.0f);
        k->drawAt(Kaleidoscope::allowMirrors, moment(c.blend * blockSeconds, table));
        ASSERT_EQ(Kaleidoscope::stepsTaken(), steps) << "a frame inside the block";
        EXPECT_NEAR(k->shownAngle, c.angle, 1e-3f) << c.x;
        EXPECT_NEAR(k->ms.angle, c.angle, 1e-3f) << c.x;
    }
}

// After a gap too long to catch up (a stalled or hidden window), the swarm's steps go on
// from the frame's time: sprites spawned then age from there, never from before their birth.
TEST_F(SwarmSteps, AfterALongGapTheStepsTakeTheFramesTime)
{
    const std::vector<LevelMeters> table = meterTable(2000);
    auto k = scene();
    t0 = k->now;
    auto* swarm = static_cast<ButtonSwarm*>(k->swarm.get());
    for (int f = 0; f < 30; ++f)
        k->drawAt(Kaleidoscope::allowMirrors, moment(f / 60.0, table));
    const double gap = 20.0;
    k->drawAt(Kaleidoscope::allowMirrors, moment(gap, table));
    k->keyDown(vk::down);
    const float spawned = k->now;
    for (int f = 1; f <= 6; ++f) {
        k->drawAt(Kaleidoscope::allowMirrors, moment(gap + f / 60.0, table));
        for (std::size_t i = 0; i < swarm->sprites.size(); ++i) {
            const ButtonSprite& s = swarm->sprites[i];
            ASSERT_GE(s.lifePhase, 0.0f) << "sprite " << i << ", frame " << f << " after the gap";
            ASSERT_LE(s.birthTime, spawned) << "sprite " << i;
        }
    }
}

TEST_F(SwarmSteps, RenewalInsideAStepIsDrawnWithoutABlend)
{
    const std::vector<LevelMeters> table = meterTable(100);
    auto k = scene();
    t0 = k->now;
    auto* swarm = static_cast<ButtonSwarm*>(k->swarm.get());
    k->drawAt(Kaleidoscope::allowMirrors, moment(0.0, table));
    ButtonSprite& s = swarm->sprites[7];
    s.pos.set(-3.2f, 0.5f, 0.0f);
    s.vel.set(0.01f, 0.0f, 0.0f);
    s.birthTime = k->now - 40.0f;
    const float oldSpin = s.spin;
    // One more step (number 2): the sprite moves, expires out of view and takes a new
    // look and a new spin.
    k->drawAt(Kaleidoscope::allowMirrors, moment(1.2 * blockSeconds, table));
    EXPECT_GT(s.birthTime, k->now - 20.0f) << "renewed";
    EXPECT_EQ(s.lastPos.x, s.pos.x) << "its place until the next step stands still";
    EXPECT_EQ(s.lastPos.y, s.pos.y);
    // Its turn blends from the new spin by no more than the step's own turn, never from
    // the old spin.
    const float speed = std::sqrt(s.vel.x * s.vel.x + s.vel.y * s.vel.y);
    const double turn = 50.0 * speed + 200.0 * table[2][LevelMeters::fifthOctaveDrones];
    EXPECT_NEAR(s.spin - s.lastSpin, turn, 1e-3);
    EXPECT_NE(s.lastSpin, oldSpin);
}

}  // namespace
