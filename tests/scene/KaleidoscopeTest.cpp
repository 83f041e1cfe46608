/*
 * Checks the scene that repeats a wedge of content around a circle, by giving it content that
 * draws next to nothing and instead records the matrix, clip planes and winding GL holds at each
 * call. One GL context serves the whole suite, while each test gets a scene of its own, which owns
 * the recorder the tests look into. Most frames go through drawAt, which sets the angle the
 * content will ask for, draws twice and keeps the records of the second draw. The tests then
 * compare those records with expected rotations and planes, or read pixels back from the window
 * and the feedback textures.
 */
#include "scene/Kaleidoscope.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/VirtualKeys.h"
#include "sound/MusicGenerator.h"
#include "tests/support/GLContext.h"

namespace {

constexpr double degToRad = 3.14159265358979 / 180.0;

// One copy of the content as the scene placed it: the 2x2 part of its transform
// relative to the content's own matrix, its clip planes in its own coordinates.
struct Copy {
    int pass;
    bool isFinal;
    bool sprites;
    unsigned texture;
    double a[2][2];
    // Coefficients a, b, c, d for each plane; a point is kept where ax + by + cz + d is not
    // negative.
    double planes[2][4];
    bool clipped;
    GLint frontFace;

    // A mirrored copy has its first column negated, and multiplying by the determinant of -1
    // undoes that, so both copies of a pair report the same angle. Mirrored at 72 degrees the
    // column is (-0.309, -0.951), which becomes (0.309, 0.951) and gives 72. The result lies
    // within -180 to 180, so 216 comes out as -144.
    double rotation() const { return std::atan2(a[1][0] * determinant(), a[0][0] * determinant()) / degToRad; }
    double determinant() const { return a[0][0] * a[1][1] - a[0][1] * a[1][0]; }
    bool mirrored() const { return determinant() < 0; }
    // Whether the scene point at direction degrees (radius 2) falls inside this copy.
    bool covers(double degrees) const
    {
        const double qx = 2.0 * std::cos(degrees * degToRad), qy = 2.0 * std::sin(degrees * degToRad);
        // The transform is orthonormal, so its inverse is its transpose.
        const double px = a[0][0] * qx + a[1][0] * qy, py = a[0][1] * qx + a[1][1] * qy;
        // The point lies at z = 0, so the planes' third coefficient drops out. The small tolerance
        // counts a point on an edge as inside.
        for (int p = 0; p < 2; ++p)
            if (planes[p][0] * px + planes[p][1] * py + planes[p][3] < -1e-9)
                return false;
        return true;
    }
};

// Content that draws nothing (or a green square) and records how it was asked to draw.
class Recorder : public WedgeContent {
public:
    // The scene is held by reference, because update writes the requested angle straight into it.
    explicit Recorder(SceneState& scene) : scene_(scene) {}

    void init() override { ++inits; }
    void update() override
    {
        ++updates;
        // Zero, the default, leaves the scene's own angle alone. Infinity passes this test and
        // reaches the scene, which the test of bad angles relies on.
        if (angleOnUpdate > 0.0f)
            scene_.requestedAngle = angleOnUpdate;
    }
    void beginDraw(bool isFinal, int pass) override
    {
        calls.push_back("begin " + std::to_string(pass) + (isFinal ? " final" : ""));
        // Kept so that record can stamp each copy with the pass it belongs to, as the draw calls
        // themselves do not carry it.
        pass_ = pass;
        isFinal_ = isFinal;
        // Paired with the pop in endDraw; without the pair the matrix stack would drift from pass
        // to pass.
        glPushMatrix();
    }
    void drawSprites() override
    {
        record(true, 0);
        if (fill) {
            glColor3f(0.0f, 1.0f, 0.0f);
            glRectf(-3.0f, -3.0f, 3.0f, 3.0f);
        }
    }
    // Draws nothing even when fill is set, so a pass made of feedback stays black. The capture
    // test depends on this.
    void drawFeedback(unsigned texture) override { record(false, texture); }
    void endDraw() override
    {
        glPopMatrix();
        calls.push_back("end");
    }
    bool allowsMirrors() const override { return mirrors; }
    void handleKey(int key) override { keys.push_back(key); }
    void steer(float, float) override {}

    std::vector<Copy> copiesOfPass(int pass) const
    {
        std::vector<Copy> out;
        for (const Copy& c : copies)
            if (c.pass == pass)
                out.push_back(c);
        return out;
    }

    int inits = 0;
    int updates = 0;
    float angleOnUpdate = 0.0f;
    bool mirrors = true;
    bool fill = false;
    std::vector<Copy> copies;
    std::vector<std::string> calls;
    std::vector<int> keys;

private:
    // Reads the state from GL at the moment of the call, so it sees what would really apply to the
    // drawing, whatever route the scene took to set it.
    void record(bool sprites, unsigned texture)
    {
        Copy c{};
        c.pass = pass_;
        c.isFinal = isFinal_;
        c.sprites = sprites;
        c.texture = texture;
        double m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        // The camera only moves back along z, so the upper-left block is the copy's own.
        c.a[0][0] = m[0];
        // GL stores matrices column by column, so m[4] is row 0 of column 1 and m[1] is row 1 of
        // column 0.
        c.a[0][1] = m[4];
        c.a[1][0] = m[1];
        c.a[1][1] = m[5];
        for (int p = 0; p < 2; ++p) {
            // A plane acts as a row vector: eye · (M v) equals (eye M) · v. Each coefficient is
            // therefore the product of the eye plane with one column of m, and no inverse is
            // needed.
            double eye[4];
            glGetClipPlane(GL_CLIP_PLANE0 + p, eye);
            // GL keeps planes in eye space: back to the copy's space through the matrix.
            for (int j = 0; j < 4; ++j)
                c.planes[p][j] = eye[0] * m[j * 4 + 0] + eye[1] * m[j * 4 + 1] + eye[2] * m[j * 4 + 2] +
                                 eye[3] * m[j * 4 + 3];
        }
        // True only with both planes on; a single one would not bound a wedge.
        c.clipped = glIsEnabled(GL_CLIP_PLANE0) && glIsEnabled(GL_CLIP_PLANE1);
        glGetIntegerv(GL_FRONT_FACE, &c.frontFace);
        copies.push_back(c);
    }

    SceneState& scene_;
    int pass_ = -1;
    bool isFinal_ = false;
};

std::unique_ptr<WedgeContent> makeRecorder(SceneState& scene)
{
    return std::make_unique<Recorder>(scene);
}

std::unique_ptr<AudioOutput> makeDiscard()
{
    return std::make_unique<DiscardOutput>();
}

// Compares the coefficients themselves, so the same half-space written with a scaled normal counts
// as different. The tolerance absorbs the rounding of the trip through GL's matrices.
bool samePlane(const double a[4], const double b[4])
{
    for (int j = 0; j < 4; ++j)
        if (std::fabs(a[j] - b[j]) > 1e-4)
            return false;
    return true;
}

class KaleidoscopeGL : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The factory is static state, so it is set before the first scene is built and cleared
        // again once the suite is done.
        MusicGenerator::setOutputFactory(makeDiscard);
        context = new GLContext(800, 600);
    }
    static void TearDownTestSuite()
    {
        delete context;
        context = nullptr;
        MusicGenerator::setOutputFactory(nullptr);
    }
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs without a context.
        ASSERT_TRUE(context->ok());
        fresh();
    }
    // A new scene; the old one goes first, as on a mode switch.
    void fresh()
    {
        scene.reset();
        scene = std::make_unique<Kaleidoscope>(context->width(), context->height(), makeRecorder);
        // Borrowed from the scene that owns it: the pointer dangles once the scene is reset, until
        // fresh sets it again. The cast holds because makeRecorder builds nothing but Recorders.
        recorder = static_cast<Recorder*>(scene->swarm.get());
    }
    // Ends the scene while the GL context still exists, as the context is deleted only after the
    // last test.
    void TearDown() override { scene.reset(); }

    // A frame whose content asks for the given angle, drawn once that step is shown: a
    // frame shows the step of the block being heard, blending towards the one after.
    void drawAt(float angle, int flags = Kaleidoscope::allowMirrors)
    {
        recorder->angleOnUpdate = angle;
        scene->draw(flags);
        // Only the second draw stays on record. The updates counter is not cleared, so it counts
        // both draws.
        recorder->copies.clear();
        recorder->calls.clear();
        scene->draw(flags);
    }

    std::vector<unsigned char> texturePixels(unsigned texture)
    {
        std::vector<unsigned char> rgb(Kaleidoscope::feedbackSize * Kaleidoscope::feedbackSize * 3);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Rows come without padding, so the buffer's width x height x 3 bytes fit whatever the
        // texture's size.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }

    static GLContext* context;
    std::unique_ptr<Kaleidoscope> scene;
    Recorder* recorder = nullptr;
};

GLContext* KaleidoscopeGL::context = nullptr;

TEST_F(KaleidoscopeGL, StartsWithOnePassMirrorsOnAndATenfoldWedge)
{
    EXPECT_EQ(recorder->inits, 1);
    EXPECT_EQ(scene->passes, 1);
    EXPECT_FALSE(scene->mirrorsOff);
    EXPECT_TRUE(scene->mirrorsThisFrame);
    EXPECT_EQ(scene->requestedAngle, 36.0f);
    // The plain ratio 360 / 36, while ms.nbrRef is the number of copies drawn. The two agree here
    // because the angle divides the circle; at 50 degrees they are 7.2 and 8.
    EXPECT_EQ(scene->nbrReflections, 10.0f);
    EXPECT_EQ(scene->ms.nbrRef, 10);
    EXPECT_NE(scene->levelMeters, nullptr);
    EXPECT_NE(scene->feedbackTextures[0], scene->feedbackTextures[1]);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

struct CopyOrder {
    float angle;
    // Per copy: rotation in degrees, mirrored, cut short.
    std::vector<std::tuple<int, bool, bool>> copies;
};

// Copies come in pairs, direct then mirrored, each pair turned by twice the angle from the one
// before. What is left of the circle goes to one cut copy. At 50 degrees seven whole copies cover
// 350 and the direct copy at 300 is cut to the last 10; at 42 eight cover 336 and the mirrored
// copy at 336 is cut to 24. At 40 nine whole copies fill the circle, so none is cut.
TEST_F(KaleidoscopeGL, CopiesAlternateDirectAndMirroredAndCloseTheCircle)
{
    const CopyOrder orders[] = {
        {36.0f, {{0, false, false}, {0, true, false}, {72, false, false}, {72, true, false},
                 {144, false, false}, {144, true, false}, {216, false, false}, {216, true, false},
                 {288, false, false}, {288, true, false}}},
        // Odd: the last direct copy would repeat the first mirrored one's sector.
        {40.0f, {{0, false, false}, {0, true, false}, {80, false, false}, {80, true, false},
                 {160, false, false}, {160, true, false}, {240, false, false}, {240, true, false},
                 {320, true, false}}},
        {50.0f, {{0, false, false}, {0, true, false}, {100, false, false}, {100, true, false},
                 {200, false, false}, {200, true, false}, {300, false, true}, {300, true, false}}},
        {42.0f, {{0, false, false}, {0, true, false}, {84, false, false}, {84, true, false},
                 {168, false, false}, {168, true, false}, {252, false, false}, {252, true, false},
                 {336, true, true}}},
    };
    for (const CopyOrder& order : orders) {
        drawAt(order.angle);
        ASSERT_EQ(scene->ms.angle, order.angle) << "the content's angle applies in the same frame";
        const std::vector<Copy>& copies = recorder->copies;
        ASSERT_EQ(copies.size(), order.copies.size()) << order.angle;
        for (std::size_t k = 0; k < copies.size(); ++k) {
            const auto [rotation, mirrored, cut] = order.copies[k];
            const Copy& c = copies[k];
            SCOPED_TRACE(testing::Message() << "angle " << order.angle << " copy " << k);
            // The remainder brings the difference into -180 to 180, so a measured -144 matches an
            // expected 216.
            EXPECT_NEAR(std::remainder(c.rotation() - rotation, 360.0), 0.0, 1e-3);
            EXPECT_EQ(c.mirrored(), mirrored);
            // Mirroring reverses the winding of every polygon, so the front face must switch with
            // it or culling and lighting would take the wrong side.
            EXPECT_EQ(c.frontFace, mirrored ? GL_CW : GL_CCW);
            EXPECT_TRUE(c.clipped);
            const auto& expected = cut ? scene->ms.partialPlanes : scene->ms.wedgePlanes;
            EXPECT_TRUE(samePlane(c.planes[0], expected[0]));
            EXPECT_TRUE(samePlane(c.planes[1], expected[1]));
        }
    }
}

TEST_F(KaleidoscopeGL, CopiesCoverEveryDirectionExactlyOnce)
{
    for (float angle : {36.0f, 40.0f, 50.0f, 42.0f, 90.0f, 10.0f, 35.999f}) {
        drawAt(angle);
        int gaps = 0;
        // Samples end in .13, .38, .63 or .88, so none falls on a whole degree, where two copies
        // could share an edge.
        for (double degrees = 0.13; degrees < 360.0; degrees += 0.25) {
            int covering = 0;
            for (const Copy& c : recorder->copies)
                covering += c.covers(degrees);
            EXPECT_LE(covering, 1) << "overlap at " << degrees << " for angle " << angle;
            gaps += covering == 0;
        }
        // 35.999 leaves a gap of a hundredth of a degree, which no sample lands in.
        EXPECT_EQ(gaps, 0) << angle;
    }
}

TEST_F(KaleidoscopeGL, WithoutMirrorsOneUnclippedCopyAndTheRedOutline)
{
    // Mirrors can be turned off in three independent ways, and each must be enough by itself.
    struct {
        const char* name;
        int flags;
        bool keyM;
        bool contentAllows;
    } cases[] = {
        {"M pressed", Kaleidoscope::allowMirrors, true, true},
        {"flags forbid", 0, false, true},
        {"content forbids", Kaleidoscope::allowMirrors, false, false},
    };
    for (const auto& c : cases) {
        // A new scene each time, since the M key would otherwise carry over into the next case.
        fresh();
        if (c.keyM)
            scene->keyDown('M');
        recorder->mirrors = c.contentAllows;
        drawAt(50.0f, c.flags);
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(scene->mirrorsThisFrame);
        // The same 50 degrees give eight copies with mirrors on.
        ASSERT_EQ(recorder->copies.size(), 1u);
        EXPECT_FALSE(recorder->copies[0].clipped);
        EXPECT_FALSE(recorder->copies[0].mirrored());
        int red = 0;
        const std::vector<unsigned char> rgb = context->readRGB();
        // The recorder paints nothing here, so a pure red pixel can only come from the scene's
        // outline.
        for (std::size_t i = 0; i < rgb.size(); i += 3)
            red += rgb[i] == 255 && rgb[i + 1] == 0 && rgb[i + 2] == 0;
        EXPECT_GT(red, 100);
    }
    fresh();
    drawAt(36.0f);
    int red = 0;
    const std::vector<unsigned char> rgb = context->readRGB();
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        red += rgb[i] == 255 && rgb[i + 1] == 0 && rgb[i + 2] == 0;
    EXPECT_EQ(red, 0) << "no outline while mirrors are on";
}

TEST_F(KaleidoscopeGL, LaterPassesShowThePreviousPassesPicture)
{
    scene->keyDown('9');
    drawAt(36.0f);
    // Ten passes of ten copies each.
    ASSERT_EQ(recorder->copies.size(), 100u);
    for (const Copy& c : recorder->copies) {
        SCOPED_TRACE(c.pass);
        EXPECT_EQ(c.sprites, c.pass == 0);
        EXPECT_EQ(c.isFinal, c.pass == 9);
        if (c.pass > 0) {
            // The two textures take turns: pass 1 shows texture 0, pass 2 texture 1, pass 3
            // texture 0 again. A pass thus never shows the texture its own picture will be
            // captured into.
            EXPECT_EQ(c.texture, scene->feedbackTextures[(c.pass - 1) % 2]);
        }
    }
    // One begin and one end for each of the ten passes, so entry 18 is the begin of the last.
    ASSERT_EQ(recorder->calls.size(), 20u);
    EXPECT_EQ(recorder->calls.front(), "begin 0");
    EXPECT_EQ(recorder->calls[18], "begin 9 final");
    // An output without a queue is heard at once: one step for each of the two frames.
    EXPECT_EQ(recorder->updates, 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(KaleidoscopeGL, CapturesCopyTheCentreOfWhatWasDrawn)
{
    recorder->fill = true;
    const auto centre = [](const std::vector<unsigned char>& rgb) {
        const std::size_t i = (256 * Kaleidoscope::feedbackSize + 256) * 3;
        return std::vector<int>{rgb[i], rgb[i + 1], rgb[i + 2]};
    };
    const std::vector<int> black{0, 0, 0}, green{0, 255, 0};

    drawAt(36.0f);  // one pass captures nothing
    EXPECT_EQ(centre(texturePixels(scene->feedbackTextures[0])), black);

    // Two passes: the first is captured into texture 0, and the final one is not captured, which
    // leaves texture 1 black.
    scene->keyDown('1');
    drawAt(36.0f);
    EXPECT_EQ(centre(texturePixels(scene->feedbackTextures[0])), green);
    EXPECT_EQ(centre(texturePixels(scene->feedbackTextures[1])), black);

    scene->keyDown('2');
    drawAt(36.0f);
    // The second capture holds pass 1, which shows only the (empty) feedback picture.
    EXPECT_EQ(centre(texturePixels(scene->feedbackTextures[1])), black);
    // The captures keep to their square; the final pass may draw anywhere.
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(KaleidoscopeGL, OutlineOnlyInTheLastPass)
{
    scene->keyDown('M');
    scene->keyDown('1');
    drawAt(36.0f);
    // This texture holds the first of two passes. The content draws nothing, so a lit byte could
    // only be the outline, which feedback would then repeat in every copy.
    const std::vector<unsigned char> captured = texturePixels(scene->feedbackTextures[0]);
    int lit = 0;
    for (unsigned char v : captured)
        lit += v != 0;
    EXPECT_EQ(lit, 0);
}

TEST_F(KaleidoscopeGL, KeysSetPassesAndMirrorsAndPassTheRestOn)
{
    // The characters '/' and ':' stand just before '0' and just after '9', so they show whether
    // the digit range ends where it should.
    const struct {
        int key;
        int passes;
        bool mirrorsOff;
        bool forwarded;
    } cases[] = {
        {'0', 1, false, false}, {'1', 2, false, false}, {'9', 10, false, false},
        {'M', 1, true, false},  {'G', 1, false, true},  {37, 1, false, true},
        {'A', 1, false, true},  {'/', 1, false, true},  {':', 1, false, true},
    };
    for (const auto& c : cases) {
        fresh();
        scene->keyDown(c.key);
        SCOPED_TRACE(c.key);
        EXPECT_EQ(scene->passes, c.passes);
        EXPECT_EQ(scene->mirrorsOff, c.mirrorsOff);
        EXPECT_EQ(recorder->keys, c.forwarded ? std::vector<int>{c.key} : std::vector<int>{});
    }
    // Continues with the last case's scene, whose mirrors are on, so two presses must come back to
    // on.
    scene->keyDown('M');
    scene->keyDown('M');
    EXPECT_FALSE(scene->mirrorsOff);
}

// + and - on either keyboard step our music's volume by 3 dB within its range, each with
// one line; the content never sees them.
TEST_F(KaleidoscopeGL, PlusAndMinusStepTheVolume)
{
    // A step that would overshoot stops at the limit: 10.5 + 3 is 13.5 and becomes 12. A press at
    // the limit changes nothing but still prints its line.
    const struct {
        double from;
        std::vector<int> keys;
        double to;
        const char* line;
    } cases[] = {
        {0.0, {vk::oemPlus}, 3.0, "Prismoth: music volume +3 dB.\n"},
        {0.0, {vk::add, vk::add}, 6.0, "Prismoth: music volume +6 dB.\n"},
        {0.0, {vk::oemMinus}, -3.0, "Prismoth: music volume -3 dB.\n"},
        {-3.0, {vk::add}, 0.0, "Prismoth: music volume 0 dB, as mixed.\n"},
        {-6.0, {vk::subtract, vk::subtract}, -12.0, "Prismoth: music volume -12 dB.\n"},
        {-4.5, {vk::oemMinus}, -7.5, "Prismoth: music volume -7.5 dB.\n"},
        {10.5, {vk::oemPlus}, 12.0, "Prismoth: music volume +12 dB, the most.\n"},
        {12.0, {vk::add}, 12.0, "Prismoth: music volume +12 dB, the most.\n"},
        {-30.0, {vk::subtract}, -30.0, "Prismoth: music volume -30 dB, the least.\n"},
    };
    for (const auto& c : cases) {
        fresh();
        // The volume is static and survives a new scene, so each case sets its own start and the
        // test puts 0 back at the end.
        MusicGenerator::setVolumeDb(c.from);
        testing::internal::CaptureStderr();
        for (int key : c.keys)
            scene->keyDown(key);
        const std::string err = testing::internal::GetCapturedStderr();
        SCOPED_TRACE(c.line);
        EXPECT_EQ(MusicGenerator::volumeDb(), c.to);
        // One line for each press; the search below then looks for the line of the final volume.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), static_cast<long>(c.keys.size()));
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        EXPECT_TRUE(recorder->keys.empty());
    }
    MusicGenerator::setVolumeDb(0.0);
}

TEST_F(KaleidoscopeGL, ZeroHeightIsTakenAsOne)
{
    scene->reshape(800, 0);
    EXPECT_EQ(scene->height, 1);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[3], 1);
    scene->keyDown('1');
    drawAt(36.0f);  // divides by the height twice
    // Two passes of ten copies: the frame is drawn in full rather than given up.
    EXPECT_EQ(recorder->copies.size(), 20u);
    // The viewport belongs to the context that the later tests share.
    scene->reshape(800, 600);
}

TEST_F(KaleidoscopeGL, AnglesThatAreNotPositiveOrNotFiniteLeaveTheGeometry)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {0.0f, -0.0f, -36.0f, std::nanf(""), -std::nanf(""), inf, -inf}) {
        SCOPED_TRACE(bad);
        // A good angle first, so that a bad one that got through would show as a change.
        scene->setAngle(50.0f);
        scene->setAngle(bad);
        EXPECT_EQ(scene->ms.angle, 50.0f);
        EXPECT_EQ(scene->ms.nbrRef, 8);
        EXPECT_EQ(scene->requestedAngle, 50.0f);
        EXPECT_EQ(scene->nbrReflections, 360.0f / 50.0f);
    }
    // A frame asked for at an infinite angle keeps the copies of the last good one.
    scene->keyDown('0');
    // Infinity is the one bad value that gets past the recorder's own test for a positive angle,
    // so here the scene itself must refuse it.
    drawAt(inf);
    EXPECT_EQ(scene->ms.angle, 50.0f);
    EXPECT_EQ(recorder->copies.size(), 8u);
}

TEST_F(KaleidoscopeGL, ALaterSceneContinuesTheClock)
{
    scene.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fresh();
    // Time went on while no scene existed; a clock started anew with each scene would read near
    // zero.
    EXPECT_GE(scene->now, 0.02f);
}

}  // namespace
