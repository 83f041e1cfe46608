// The swarm's motion and controls, without a window: a scene state and meters of the
// test's own, and a scripted random source.
#include "scene/ButtonSwarm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/Random.h"

namespace {

// Raw draws handed out in order. Tests that depend on the order also set `scriptAt` to 0, since
// building a swarm has already consumed a draw.
std::vector<int> script;
std::size_t scriptAt = 0;
// The script repeats when it runs out, so a script of one value is a constant source.
int scripted()
{
    return script.empty() ? 0 : script[scriptAt++ % script.size()];
}

// A small LCG, for tests that only need many varied draws.
unsigned lcgState = 1;
// Returns 0 to 32767, the range the scripted draws use. The state carries over from one test to
// the next, so tests using it must hold for whatever draws they get.
int lcg()
{
    // Unsigned arithmetic wraps by definition, so the overflow here is part of the generator.
    lcgState = lcgState * 1103515245u + 12345u;
    return static_cast<int>((lcgState >> 16) & 0x7FFF);
}

// The swarm under test is built in each test body and refers to `scene`, which the fixture owns
// and which therefore outlives it. The random source is global, so it is set before each test and
// reset after it.
class ButtonSwarmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        script = {16384};
        scriptAt = 0;
        setRandomSource(scripted);
        scene.levelMeters = &meters;
    }
    void TearDown() override { setRandomSource(nullptr); }

    // What the scene does with the requested angle before the next frame.
    void frame(ButtonSwarm& swarm)
    {
        // Closes the loop between frames: the swarm leaves an angle, and the count it reads next
        // time is derived from that, so 45 degrees becomes 8 reflections.
        swarm.update();
        scene.nbrReflections = 360.0f / scene.requestedAngle;
    }

    // The sprites as still, tiny and far apart as the wall allows, so that a test can
    // place the few it looks at.
    static void quietSprites(ButtonSwarm& swarm)
    {
        // The sprites must exist before they are placed. Spaced 0.1 apart with radii of 0.001 they
        // cannot touch, and index 59 ends up at x = 2.95, about 3.56 from the centre.
        swarm.createSprites();
        for (int i = 0; i < ButtonSwarm::spriteCount; ++i) {
            ButtonSprite& s = swarm.sprites[i];
            s.radius = 0.001f;
            s.pos.set(-2.95f + 0.1f * i, 2.0f, 0.0f);
            s.birthTime = 0.0f;
        }
    }

    SceneState scene;
    LevelMeters meters;
};

TEST_F(ButtonSwarmTest, IsTheOneCurrentSwarmWhileItLives)
{
    {
        // The inner scope destroys the swarm before the last check, which expects `current` to be
        // cleared by then.
        auto content = makeButtonSwarm(scene);
        auto* swarm = dynamic_cast<ButtonSwarm*>(content.get());
        ASSERT_NE(swarm, nullptr);
        EXPECT_EQ(ButtonSwarm::current, swarm);
        EXPECT_EQ(&swarm->scene, &scene);
        EXPECT_FLOAT_EQ(swarm->ss, 2.4f);
        EXPECT_EQ(swarm->targetRef, 8);
        EXPECT_TRUE(swarm->snapRef);
        EXPECT_TRUE(swarm->allowsMirrors());
    }
    EXPECT_EQ(ButtonSwarm::current, nullptr);
}

// The cases place the switch from true to false between the draws 16382 and 16384.
TEST_F(ButtonSwarmTest, ConstructorDrawsSameCellFromOneRandomValue)
{
    const struct {
        int value;
        bool sameCell;
    } cases[] = {{0, true}, {16382, true}, {16384, false}, {32767, false}};
    for (const auto& c : cases) {
        script = {c.value};
        ButtonSwarm swarm(scene);
        EXPECT_EQ(swarm.sameCell, c.sameCell) << c.value;
    }
}

// The figures fit a speed that grows by 0.001 each frame: 62 frames cover 1.953 and 63 cover
// 2.016, the first total to pass the distance of 2. The final speed is then 63 times 0.001,
// downwards.
TEST_F(ButtonSwarmTest, GlidesFromTenToEightReflectionsInSixtyThreeFrames)
{
    ButtonSwarm swarm(scene);
    int frames = 0;
    // The exact comparison works because the glide lands on the target itself. The frame limit
    // ends the loop if it never does.
    while (scene.nbrReflections != 8.0f && frames < 1000) {
        frame(swarm);
        ++frames;
    }
    EXPECT_EQ(frames, 63);
    EXPECT_EQ(scene.requestedAngle, 45.0f);
    EXPECT_NEAR(swarm.refSpeed, -0.063f, 1e-5f);  // kept on arrival
    for (int i = 0; i < 5; ++i)
        frame(swarm);
    EXPECT_EQ(scene.nbrReflections, 8.0f);
    EXPECT_EQ(scene.requestedAngle, 45.0f);
}

TEST_F(ButtonSwarmTest, EveryEvenTargetIsReachedExactlyAndStays)
{
    for (int target = 4; target <= 36; target += 2) {
        ButtonSwarm swarm(scene);
        // Just below the target, where steer rounds up to it (4 is the left edge).
        const float v = target == 4 ? 4.0f : target - 0.5f;
        // Inverts the pointer mapping, reflections = 4 * 9^x, to find the x that gives `v`. For
        // target 12, `v` is 11.5 and the glide has half a reflection to cover.
        swarm.steer(std::log(v / 4.0f) / (2.0f * std::log(3.0f)), 0.0f);
        ASSERT_EQ(swarm.targetRef, target);
        for (int i = 0; i < 200; ++i)
            frame(swarm);
        EXPECT_EQ(360.0f / scene.requestedAngle, static_cast<float>(target)) << target;
        EXPECT_EQ(scene.nbrReflections, static_cast<float>(target)) << target;
    }
}

// Position 0 gives 4 reflections, 0.5 gives 12, and the right edge approaches 36. The target is
// the nearest even number, with a tie going up: 8.5 gives 8, but 9 gives 10.
TEST_F(ButtonSwarmTest, SteerSetsTheReflectionsUnderThePointerAndAnEvenTarget)
{
    const auto xFor = [](float v) { return std::log(v / 4.0f) / (2.0f * std::log(3.0f)); };
    const struct {
        float x;
        float reflections;
        int target;
    } cases[] = {
        {0.0f, 4.0f, 4},         {0.5f, 12.0f, 12},       {0.9999f, 35.992f, 36},
        {xFor(7.3f), 7.3f, 8},   {xFor(8.5f), 8.5f, 8},   {xFor(9.0f), 9.0f, 10},
    };
    for (const auto& c : cases) {
        ButtonSwarm swarm(scene);
        // A nonzero speed beforehand shows that steering cancels a glide in progress.
        swarm.refSpeed = 0.5f;
        swarm.steer(c.x, 0.0f);
        EXPECT_NEAR(scene.nbrReflections, c.reflections, 1e-3f) << c.x;
        EXPECT_FLOAT_EQ(scene.requestedAngle, 360.0f / scene.nbrReflections) << c.x;
        EXPECT_EQ(swarm.targetRef, c.target) << c.x;
        EXPECT_EQ(swarm.refSpeed, 0.0f);
        EXPECT_EQ(swarm.spinRate, 0.0f);
    }
    ButtonSwarm swarm(scene);
    EXPECT_LT(scene.nbrReflections, 36.0f);
    // The second argument adds to the spin from call to call, so 1.0 and 0.5 make 1.5 times the
    // unit kick.
    swarm.steer(0.5f, 1.0f);
    swarm.steer(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(swarm.spinRate, 1.5f * 0.034906559f);
}

TEST_F(ButtonSwarmTest, WithoutTheGlideTheCountStaysWhereThePointerLeftIt)
{
    ButtonSwarm swarm(scene);
    swarm.handleKey(71);  // G
    ASSERT_FALSE(swarm.snapRef);
    swarm.steer(0.3f, 0.0f);
    const float v = scene.nbrReflections;
    for (int i = 0; i < 100; ++i)
        frame(swarm);
    // The tolerance allows for rounding, as the count passes through 360 / angle in each frame.
    EXPECT_NEAR(scene.nbrReflections, v, 1e-4f);
    swarm.handleKey(71);
    EXPECT_TRUE(swarm.snapRef);
}

// The limit is on the sum of the indices: 29 and 28 give 57 and push, 30 and 29 give 59 and do
// not. Index 59 exceeds it with any partner, which is why other tests use that sprite when they
// want no pushes from neighbours.
TEST_F(ButtonSwarmTest, OnlyPairsWhoseIndicesAddUpToAtMost58PushEachOther)
{
    const struct {
        int a, b;
        bool aPushed, bPushed;
    } cases[] = {
        {58, 0, true, true}, {29, 28, true, true}, {58, 1, false, false},
        {30, 29, false, false}, {59, 0, false, false}, {59, 10, false, false},
    };
    for (const auto& c : cases) {
        ButtonSwarm swarm(scene);
        quietSprites(swarm);
        ButtonSprite& a = swarm.sprites[c.a];
        ButtonSprite& b = swarm.sprites[c.b];
        a.radius = b.radius = 0.3f;
        a.pos.set(0.1f, -1.0f, 0.0f);
        b.pos.set(-0.1f, -1.0f, 0.0f);
        swarm.update();
        // Overlap 0.4 of a sum of 0.6: 0.3 * (2/3)^2, damped once.
        const float push = 0.82f * 0.3f * (4.0f / 9.0f);
        // The push comes to about 0.109, equal and opposite for the two sprites.
        EXPECT_NEAR(a.vel.x, c.aPushed ? push : 0.0f, 1e-5f) << c.a << " by " << c.b;
        EXPECT_NEAR(b.vel.x, c.bPushed ? -push : 0.0f, 1e-5f) << c.b << " by " << c.a;
        // Gravity takes 0.003 from the vertical speed each frame and is damped like the push. The
        // sprites share a height, so the pair push adds nothing vertical.
        EXPECT_NEAR(a.vel.y, -0.82f * 0.003f, 1e-6f);
    }
}

// For a radius of 0.3 the push begins at distance 3.4. The third case starts at 3.3 and moves 0.2,
// so it reaches 3.5, which is 0.1 in: (0.1 / 0.6)^2 is 1/36. The look-ahead uses the speed before
// gravity; adding 0.003 to it would miss the tolerance.
TEST_F(ButtonSwarmTest, TheWallPushesWhereTheNextPositionReachesIt)
{
    const struct {
        float y, vy;
        float push;  // towards the centre, before damping
    } cases[] = {
        {-3.3f, 0.0f, 0.0f},
        {-3.7f, 0.0f, 0.3f * 0.25f},          // 0.3 in: (0.3 / 0.6)^2 * 0.3
        {-3.3f, -0.2f, 0.3f * (1.0f / 36.0f)}, // moving 0.1 past it
    };
    for (const auto& c : cases) {
        ButtonSwarm swarm(scene);
        quietSprites(swarm);
        ButtonSprite& s = swarm.sprites[59];
        s.radius = 0.3f;
        s.pos.set(0.0f, c.y, 0.0f);
        s.vel.set(0.0f, c.vy, 0.0f);
        swarm.update();
        EXPECT_NEAR(s.vel.y, 0.82f * (c.vy - 0.003f + c.push), 1e-5f) << c.y << " " << c.vy;
        EXPECT_NEAR(s.vel.x, 0.0f, 1e-6f);
    }
}

TEST_F(ButtonSwarmTest, TheSwarmTurnsAboutTheCentreAndItsSpinDecays)
{
    ButtonSwarm swarm(scene);
    quietSprites(swarm);
    ButtonSprite& s = swarm.sprites[59];
    s.pos.set(2.0f, 0.0f, 0.0f);
    // The spin is in radians per frame, so this is a quarter turn in one update.
    swarm.spinRate = static_cast<float>(M_PI / 2);
    swarm.update();
    // A quarter turn counter-clockwise, then one frame of gravity.
    EXPECT_NEAR(s.pos.x, 0.0f, 1e-5f);
    EXPECT_NEAR(s.pos.y, 2.0f - 0.82f * 0.003f, 1e-5f);
    // The full spin is applied first and then reduced to nine tenths.
    EXPECT_NEAR(swarm.spinRate, M_PI / 2 * 0.9, 1e-5);

    swarm.spinRate = 0.1f;
    for (int i = 0; i < 10; ++i)
        swarm.update();
    EXPECT_NEAR(swarm.spinRate, 0.1 * std::pow(0.9, 10), 1e-6);

    // Loud root and high drones hold it near 0.05 * 0.3 * 0.9 / 0.1.
    meters[LevelMeters::rootDrone] = 0.2;
    meters[LevelMeters::highDrone] = 0.1;
    meters[LevelMeters::fifthOctaveDrones] = 1.0;  // spins sprites, not the swarm
    for (int i = 0; i < 300; ++i)
        swarm.update();
    EXPECT_NEAR(swarm.spinRate, 0.135, 1e-4);
}

TEST_F(ButtonSwarmTest, SilentSwarmSinksAndGathersAgainstTheLowerWall)
{
    // Varied draws are needed here, since the constant script would give the sprites the same
    // position.
    setRandomSource(lcg);
    ButtonSwarm swarm(scene);
    swarm.createSprites();
    swarm.spawnAll();
    swarm.spinRate = 0.05f;
    for (int i = 0; i < 1000; ++i)
        swarm.update();
    EXPECT_LT(swarm.spinRate, 1e-6f);
    float meanY = 0.0f;
    for (const ButtonSprite& s : swarm.sprites) {
        const float dist = std::hypot(s.pos.x, s.pos.y);
        EXPECT_LT(dist, 4.0f - s.radius);  // the wall holds, with a little give
        meanY += s.pos.y / ButtonSwarm::spriteCount;
    }
    EXPECT_LT(meanY, -1.5f);
}

TEST_F(ButtonSwarmTest, SpawnAndRenewFollowTheRandomDrawsAndTheAtlasLayout)
{
    ButtonSwarm swarm(scene);
    swarm.createSprites();
    // The size is set by hand because the texture coordinates depend on it: 128-pixel cells make 8
    // columns of 0.125 and 4 rows of 0.25.
    swarm.atlas.width = 1024;
    swarm.atlas.height = 512;
    swarm.sameCell = false;
    scene.now = 100.0f;
    // theta, distance, radius, cell, spin, pulse twice, glow
    script = {8192, 32767, 0, 32767, 32767, 32767, 0, 16384};
    scriptAt = 0;
    ButtonSprite& s = swarm.sprites[12];
    // A nonzero velocity beforehand shows that spawning clears it.
    s.vel.set(1.0f, 1.0f, 0.0f);
    s.spawn(12);
    EXPECT_NEAR(s.pos.x, 0.0f, 1e-3f);  // a quarter turn out at radius 4
    EXPECT_NEAR(s.pos.y, 4.0f, 1e-3f);
    EXPECT_EQ(s.vel.x, 0.0f);
    EXPECT_FLOAT_EQ(s.radius, 0.2f);
    EXPECT_FLOAT_EQ(s.lifePhase, 12 * 0.016666668f);
    // Phase 12/60 is 0.2 of a 16 second life, so the sprite counts as born 3.2 seconds ago, at
    // 96.8.
    EXPECT_FLOAT_EQ(s.birthTime, 100.0f - 12 * 0.016666668f * 16.0f);
    EXPECT_EQ(s.cell, 32);  // just below the atlas: wraps to cell 0
    EXPECT_FLOAT_EQ(s.texU, 0.0f);
    EXPECT_FLOAT_EQ(s.texV, 1.0f);
    EXPECT_FLOAT_EQ(s.texW, 0.125f);
    EXPECT_FLOAT_EQ(s.texH, 0.25f);
    EXPECT_FLOAT_EQ(s.spin, 360.0f);
    EXPECT_FLOAT_EQ(s.pulse, 1.0f);
    EXPECT_NEAR(s.glow, 0.5f, 1e-4f);

    swarm.sameCell = true;
    swarm.swarmCell = 13;
    // With `sameCell` set, the shared cell is taken in place of a drawn one. Cell 13 is column 5
    // of row 1, hence 0.625 and 0.25.
    s.renew();
    EXPECT_EQ(s.cell, 13);
    EXPECT_FLOAT_EQ(s.texU, 5 * 0.125f);
    EXPECT_FLOAT_EQ(s.texV, 0.25f);
}

TEST_F(ButtonSwarmTest, ExpiredSpriteKeepsItsPictureUntilItLeavesTheLowerRightQuadrant)
{
    const struct {
        float x, y;
        bool renewed;
    } cases[] = {
        {1.0f, -1.0f, false}, {-0.1f, -1.0f, false}, {1.0f, 0.1f, false},
        {-0.3f, -1.0f, true}, {1.0f, 0.3f, true},    {-1.0f, 1.0f, true},
    };
    for (const auto& c : cases) {
        ButtonSwarm swarm(scene);
        swarm.createSprites();
        swarm.sameCell = true;
        swarm.swarmCell = 7;
        // A long mode keeps the steps counted here from starting a new one, which would change
        // `sameCell` and `swarmCell`.
        swarm.modeLength = 100;
        ButtonSprite& s = swarm.sprites[0];
        s.radius = 0.2f;
        s.cell = 3;
        s.birthTime = 0.0f;
        s.pos.set(c.x, c.y, 0.0f);
        for (int f = 0; f < 3; ++f) {
            scene.now = 17.0f + f;
            s.age();
            // An expired sprite advances the mode on each call to `age`, even while it keeps its
            // picture, so waiting three frames counts three steps.
            EXPECT_EQ(swarm.modeStep, c.renewed ? 1 : f + 1) << c.x << "," << c.y;
            if (c.renewed)
                break;
        }
        EXPECT_EQ(s.cell, c.renewed ? 7 : 3) << c.x << "," << c.y;
        // Renewed, the new cycle starts where the old one ended.
        EXPECT_FLOAT_EQ(s.birthTime, c.renewed ? 16.0f : 0.0f);
    }
}

// Completions come 60 to every 16 seconds, so 17 seconds hold 63.75 of them, cut to 63. The step
// runs from 0 to 63 inclusive, and the 64th call after the start begins the next mode and flips
// the choice back.
TEST_F(ButtonSwarmTest, ModesStartAtTheFirstCompletionAndFlipTheCellChoice)
{
    ButtonSwarm swarm(scene);
    const bool same = swarm.sameCell;
    script = {32767, 16384};  // 17 seconds, then cell 16
    scriptAt = 0;
    swarm.advanceMode();
    EXPECT_EQ(swarm.modeLength, 63);  // 17 s of completions every 16/60 s
    EXPECT_EQ(swarm.modeStep, 0);
    EXPECT_NE(swarm.sameCell, same);
    EXPECT_EQ(swarm.swarmCell, 16);
    for (int i = 0; i < 63; ++i)
        swarm.advanceMode();
    EXPECT_EQ(swarm.modeStep, 63);
    EXPECT_NE(swarm.sameCell, same);
    swarm.advanceMode();
    EXPECT_EQ(swarm.modeStep, 0);
    EXPECT_EQ(swarm.sameCell, same);
}

TEST_F(ButtonSwarmTest, DownArrowRespawnsEverySpriteNearTheCentreInAFreshShortMode)
{
    setRandomSource(lcg);
    ButtonSwarm swarm(scene);
    swarm.createSprites();
    swarm.spawnAll();
    scene.now = 50.0f;
    swarm.spinRate = 0.2f;
    // Lets the sprites move and pick up speed first, so that the zero velocities below can only
    // come from the key.
    for (int i = 0; i < 30; ++i)
        swarm.update();
    const bool same = swarm.sameCell;
    swarm.handleKey(40);
    EXPECT_EQ(swarm.modeLength, 1);
    EXPECT_EQ(swarm.modeStep, 0);
    EXPECT_NE(swarm.sameCell, same);
    for (int i = 0; i < ButtonSwarm::spriteCount; ++i) {
        const ButtonSprite& s = swarm.sprites[i];
        EXPECT_LE(std::hypot(s.pos.x, s.pos.y), 4.0f + 1e-5f);
        EXPECT_EQ(s.vel.x, 0.0f);
        EXPECT_EQ(s.vel.y, 0.0f);
        EXPECT_FLOAT_EQ(s.lifePhase, i * 0.016666668f);
        // Neighbouring indices are born 16/60 of a second apart, which spreads their expiries
        // evenly over the cycle: index 0 at 50, index 30 at 42.
        EXPECT_FLOAT_EQ(s.birthTime, 50.0f - s.lifePhase * 16.0f);
        EXPECT_GE(s.radius, 0.2f);
        EXPECT_LE(s.radius, 0.6f);
    }
}

TEST_F(ButtonSwarmTest, ArrowsScaleTheFeedbackAndKickTheRotationOthersDoNothing)
{
    ButtonSwarm swarm(scene);
    // Each press takes 0.1 away, so 25 presses bring 2.4 down to -0.1.
    for (int i = 0; i < 25; ++i)
        swarm.handleKey(37);
    EXPECT_LT(swarm.ss, 0.0f);  // no lower bound
    EXPECT_NEAR(swarm.ss, -0.1f, 1e-4f);
    swarm.handleKey(39);
    swarm.handleKey(39);
    EXPECT_NEAR(swarm.ss, 0.1f, 1e-4f);
    swarm.handleKey(38);
    EXPECT_FLOAT_EQ(swarm.spinRate, 0.0043633198f);
    // Includes 36 and 41, the codes either side of the arrows, and 103, lower-case g, which must
    // not toggle the glide as 71 does.
    for (int key : {0, 36, 41, 65, 77, 103, 255}) {
        swarm.handleKey(key);
        EXPECT_FLOAT_EQ(swarm.spinRate, 0.0043633198f) << key;
        EXPECT_NEAR(swarm.ss, 0.1f, 1e-4f) << key;
        EXPECT_TRUE(swarm.snapRef) << key;
    }
}

}  // namespace
