// The swarm's drawing on a real GL context, read back from the frame buffer: sprite
// colour and opacity from the meters, the clock's turn per pass, the logo in the last
// pass only and upright, the feedback quad's place and size and the matrix it leaves to
// the next copy, the sprites' quads between two steps, and a whole kaleidoscope of real
// buttons.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/Random.h"
#include "common/VirtualKeys.h"
#include "scene/ButtonSwarm.h"
#include "scene/ImageLoader.h"
#include "tests/support/GLContext.h"

namespace {

// Draws a button swarm into a small off-screen-sized context and checks the pixels that come back.
// The fixture supplies the context, scene, meters and swarm, and hides the sprites, so a test
// shows one by giving it a radius. The small tests set a view, change the scene or meters, draw
// between beginDraw and endDraw, and then sample model-space points; the view must be set through
// the fixture because sampling uses the same half-width. The kaleidoscope test instead brings its
// own larger context and perspective, and judges the whole image statistically.
unsigned lcgState = 7;
// Returns bits 16 to 30 of the state, so 0 to 32767; the unsigned multiplication wraps by
// definition. The state is not reseeded between tests, so a test's numbers depend on which ran
// before it in the process.
int lcg()
{
    lcgState = lcgState * 1103515245u + 12345u;
    return static_cast<int>((lcgState >> 16) & 0x7FFF);
}

struct Rgba {
    float r, g, b, a;
};

class SwarmDrawing : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running. The radii are cleared after
    // createSprites because there are no sprites of this swarm to hide before it.
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok());
        setRandomSource(lcg);
        scene.levelMeters = &meters;
        swarm.createSprites();
        for (ButtonSprite& s : swarm.sprites)
            s.radius = 0.0f;  // invisible unless a test says otherwise
        view(2.0f);
    }
    void TearDown() override { setRandomSource(nullptr); }

    // An orthographic view of half-width h around the centre.
    void view(float h)
    {
        halfWidth = h;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-h, h, -h, h, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    void frame(bool isFinal, int pass, float r, float g, float b, float a)
    {
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
        swarm.beginDraw(isFinal, pass);
        swarm.drawSprites();
        swarm.endDraw();
    }

    // The frame-buffer pixel under a point of model space, as 0..255 values.
    void pixelAt(float x, float y, unsigned char rgba[4]) const
    {
        // With h = 2 the 64 pixels span 4 units, 16 pixels to a unit, so the point (1, 0) reads
        // pixel (48, 32).
        const float perUnit = gl.width() / (2.0f * halfWidth);
        gl.pixel(static_cast<int>(gl.width() / 2 + x * perUnit),
                 static_cast<int>(gl.height() / 2 + y * perUnit), rgba);
    }

    // Colour and opacity drawn at a point, from the frame over black and over white.
    Rgba drawnAt(float x, float y, int pass = 0)
    {
        unsigned char overBlack[4], overWhite[4];
        frame(false, pass, 0, 0, 0, 0);
        pixelAt(x, y, overBlack);
        frame(false, pass, 1, 1, 1, 1);
        pixelAt(x, y, overWhite);
        // Blending gives c * a over black and c * a + (1 - a) over white, so the difference of the
        // two is 1 - a. White at 0.8 opacity reads 204 and 255: a = 1 - 51/255 = 0.8, and the
        // colour is 204/255/0.8 = 1. Red alone is enough for the opacity, since the background
        // shows through equally in each channel.
        const float a = 1.0f - (overWhite[0] - overBlack[0]) / 255.0f;
        const auto colour = [&](int k) { return a > 0.0f ? overBlack[k] / 255.0f / a : 0.0f; };
        return {colour(0), colour(1), colour(2), a};
    }

    // The threshold is a sum over three channels, low enough for the faint logo, whose 38 + 19
    // counts as lit. Alpha is ignored.
    static bool lit(const unsigned char rgba[4]) { return rgba[0] + rgba[1] + rgba[2] > 30; }

    // The corners, in model units, of the polygons the feedback quad is drawn as (GL's
    // feedback mode returns them instead of drawing them), read back through the view.
    std::vector<std::array<float, 2>> feedbackCorners()
    {
        std::vector<GLfloat> buffer(256);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        swarm.beginDraw(false, 1);
        swarm.drawFeedback(0);
        swarm.endDraw();
        const GLint used = glRenderMode(GL_RENDER);
        std::vector<std::array<float, 2>> corners;
        const float perUnit = gl.width() / (2.0f * halfWidth);
        for (GLint i = 0; i + 1 < used;) {
            const auto token = static_cast<GLint>(buffer[i]);
            if (token != GL_POLYGON_TOKEN)
                break;
            const auto n = static_cast<GLint>(buffer[i + 1]);
            for (GLint k = 0; k < n && i + 3 + 2 * k < used; ++k)
                corners.push_back({(buffer[i + 2 + 2 * k] - gl.width() / 2.0f) / perUnit,
                                   (buffer[i + 3 + 2 * k] - gl.height() / 2.0f) / perUnit});
            i += 2 + 2 * n;
        }
        return corners;
    }

    // The order of these members matters: the context is made first and destroyed last, so the
    // swarm lives entirely within it, and the scene exists before the swarm that is built on it.
    GLContext gl{64, 64};
    SceneState scene;
    LevelMeters meters;
    ButtonSwarm swarm{scene};
    float halfWidth = 2.0f;
};

TEST_F(SwarmDrawing, SpriteColourAndOpacityFollowTheMeters)
{
    // The expected opacities fit 0.8 + 20 * m4 * glow: the third row gives 0.8 + 20 * 0.01 * 0.5 =
    // 0.9. Each tint takes 20 times its meter from its channel, so 0.03 lowers blue from 1 to 0.4
    // in the second row.
    const struct {
        float glow;
        double m0, m1, m2, m4;
        Rgba expected;
    } cases[] = {
        {0.5f, 0, 0, 0, 0, {1, 1, 1, 0.8f}},                // silent: untinted
        {0.0f, 0.01, 0.02, 0.03, 0.5, {0.8f, 0.6f, 0.4f, 0.8f}},
        {0.5f, 0, 0, 0, 0.01, {1, 1, 1, 0.9f}},
        {1.0f, 0.005, 0.01, 0.02, 0.01, {1, 1, 0.8f, 1}},  // 1.2 less the tints, clamped
    };
    ButtonSprite& s = swarm.sprites[30];
    s.radius = 0.5f;
    s.pulse = 1.0f;
    for (const auto& c : cases) {
        s.glow = c.glow;
        meters[LevelMeters::rootDrone] = c.m0;
        meters[LevelMeters::fifthOctaveDrones] = c.m1;
        meters[LevelMeters::highDrone] = c.m2;
        meters[LevelMeters::sitar] = c.m4;
        const Rgba got = drawnAt(0.0f, 0.0f);
        EXPECT_NEAR(got.a, c.expected.a, 0.02f) << c.glow << " " << c.m4;
        EXPECT_NEAR(got.r, c.expected.r, 0.03f) << c.glow << " " << c.m4;
        EXPECT_NEAR(got.g, c.expected.g, 0.03f) << c.glow << " " << c.m4;
        EXPECT_NEAR(got.b, c.expected.b, 0.03f) << c.glow << " " << c.m4;
    }
}

TEST_F(SwarmDrawing, TheTablaSwellsTheSpriteByItsPulse)
{
    ButtonSprite& s = swarm.sprites[0];
    s.radius = 0.25f;
    s.pulse = 2.0f;
    unsigned char rgba[4];
    for (double tabla : {0.0, 0.5}) {
        meters[LevelMeters::tabla] = tabla;
        frame(false, 0, 0, 0, 0, 1);
        // This point lies outside the resting radius of 0.25, so it lights up only if the meter
        // enlarges the sprite; the point at 0.1 must be covered either way.
        pixelAt(0.4f, 0.0f, rgba);
        EXPECT_EQ(lit(rgba), tabla > 0.0) << tabla;
        pixelAt(0.1f, 0.0f, rgba);
        EXPECT_TRUE(lit(rgba)) << tabla;
    }
}

TEST_F(SwarmDrawing, EvenPassesTurnTheContentCounterClockwiseByTheClockOddOnesBack)
{
    ButtonSprite& s = swarm.sprites[0];
    s.radius = 0.3f;
    s.pos.set(1.0f, 0.0f, 0.0f);
    scene.now = 90.0f;  // seconds, taken as degrees
    // A quarter turn carries the sprite from (1, 0) to (0, 1), or to (0, -1) when turned back.
    // Checking the opposite point and the starting place as well rules out a sprite that stayed
    // put or was drawn twice.
    const struct {
        int pass;
        float y;
    } cases[] = {{0, 1.0f}, {1, -1.0f}, {2, 1.0f}, {3, -1.0f}};
    unsigned char rgba[4];
    for (const auto& c : cases) {
        frame(false, c.pass, 0, 0, 0, 1);
        pixelAt(0.0f, c.y, rgba);
        EXPECT_TRUE(lit(rgba)) << c.pass;
        pixelAt(0.0f, -c.y, rgba);
        EXPECT_FALSE(lit(rgba)) << c.pass;
        pixelAt(1.0f, 0.0f, rgba);
        EXPECT_FALSE(lit(rgba)) << c.pass;
    }
}

// An opaque texture of w x h texels, given as RGB rows from the first (t = 0).
GLuint texelTexture(int w, int h, const std::vector<unsigned char>& rgb)
{
    std::vector<unsigned char> rgba;
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

// Left half red, right half blue.
GLuint redBlueTexture()
{
    return texelTexture(2, 1, {255, 0, 0, 0, 0, 255});
}

// The logo's picture is shown as it is drawn: its first row at the top, its left column on
// the left.
TEST_F(SwarmDrawing, LogoIsShownUprightAndUnmirrored)
{
    // Red, blue over green, white.
    swarm.logo.texture = texelTexture(2, 2, {255, 0, 0, 0, 0, 255, 0, 255, 0, 255, 255, 255});
    // Four units square around the logo, which spans x 3..7 and y -5.32..-4.68.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(3, 7, -7, -3, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    frame(true, 0, 0, 0, 0, 1);
    // At now = 0 the logo's tint is (1, 0.5, 0) at 0.15 opacity: over black, red shows as
    // 38 red, green as 19 green, blue as nothing and white as both.
    const struct {
        float x, y;
        int red, green;
    } places[] = {{3.3f, -4.75f, 38, 0}, {6.7f, -4.75f, 0, 0}, {3.3f, -5.25f, 0, 19}, {6.7f, -5.25f, 38, 19}};
    const float perUnit = gl.width() / 4.0f;
    unsigned char rgba[4];
    for (const auto& p : places) {
        gl.pixel(static_cast<int>((p.x - 3) * perUnit), static_cast<int>((p.y + 7) * perUnit), rgba);
        EXPECT_NEAR(rgba[0], p.red, 3) << p.x << ", " << p.y;
        EXPECT_NEAR(rgba[1], p.green, 3) << p.x << ", " << p.y;
        EXPECT_LE(rgba[2], 2) << p.x << ", " << p.y;
    }
    glDeleteTextures(1, &swarm.logo.texture);
    swarm.logo.texture = 0;
}

TEST_F(SwarmDrawing, LogoAppearsFaintlyInTheLastPassOnly)
{
    ASSERT_TRUE(loadImage(swarm.logo, "IMG_WHITE"));
    view(8.0f);
    unsigned char rgba[4];
    frame(false, 0, 0, 0, 0, 1);
    pixelAt(4.5f, -5.0f, rgba);
    EXPECT_FALSE(lit(rgba));
    frame(true, 0, 0, 0, 0, 1);
    pixelAt(4.5f, -5.0f, rgba);
    // Orange at now = 0, at 0.15 opacity over black.
    EXPECT_NEAR(rgba[0], 38, 3);
    EXPECT_NEAR(rgba[1], 19, 3);
    EXPECT_LE(rgba[2], 2);
    pixelAt(4.5f, -4.0f, rgba);  // outside its 0.64 units of height
    EXPECT_FALSE(lit(rgba));
}

TEST_F(SwarmDrawing, FeedbackQuadSitsOnTheBisectorAndNegativeScaleTurnsIt)
{
    const GLuint texture = redBlueTexture();
    view(3.0f);
    scene.shownAngle = 90.0f;
    const float c = std::sqrt(2.0f);  // centre (c, -c): 45 degrees round from straight down
    const float d = 0.25f * std::sqrt(0.5f);
    for (float ss : {0.5f, -0.5f}) {
        swarm.ss = ss;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        swarm.beginDraw(false, 1);
        swarm.drawFeedback(texture);
        swarm.endDraw();
        unsigned char left[4], right[4], outside[4];
        pixelAt(c - d, -c - d, left);  // a quarter unit along the quad's own x axis
        pixelAt(c + d, -c + d, right);
        pixelAt(0.0f, -2.0f, outside);
        EXPECT_GT(left[ss > 0 ? 0 : 2], 200) << ss;
        EXPECT_GT(right[ss > 0 ? 2 : 0], 200) << ss;
        EXPECT_FALSE(lit(outside)) << ss;
    }
    glDeleteTextures(1, &texture);
}

// A wedge copy and its mirror image drawn one after the other, as the wedges are: the
// first leaves the place of the second as it found it.
TEST_F(SwarmDrawing, FeedbackCopiesFollowEachOtherInOneFrame)
{
    const GLuint texture = redBlueTexture();
    view(3.0f);
    scene.shownAngle = 90.0f;  // alone, centred at (c, -c)
    swarm.ss = 0.3f;
    swarm.snap();
    const float c = std::sqrt(2.0f);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    swarm.beginDraw(false, 1);
    glPushMatrix();
    glRotatef(90.0f, 0, 0, 1);
    swarm.drawFeedback(texture);  // at (c, c)
    glScalef(-1.0f, 1.0f, 1.0f);
    glFrontFace(GL_CW);
    swarm.drawFeedback(texture);  // mirrored, then turned: back at (c, -c)
    glFrontFace(GL_CCW);
    glPopMatrix();
    swarm.endDraw();
    const struct {
        float x, y;
        bool drawn;
    } places[] = {{c, c, true}, {c, -c, true}, {-c, -c, false}, {-c, c, false}};
    unsigned char rgba[4];
    for (const auto& p : places) {
        pixelAt(p.x, p.y, rgba);
        EXPECT_EQ(lit(rgba), p.drawn) << p.x << ", " << p.y;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &texture);
}

// The half-width of the feedback quad drawn between two steps: it follows the arrow keys
// at the step after them, and from that step on it is the new size at every blend.
TEST_F(SwarmDrawing, FeedbackQuadTakesTheKeysSizeFromTheStepAfterThem)
{
    view(8.0f);
    scene.shownAngle = 0.0f;  // centred straight down, its sides along the axes
    const struct {
        std::vector<int> keys;
        int steps;
        float blend, size;
    } cases[] = {
        {{}, 1, 0.5f, 2.4f},
        {{vk::right}, 1, 0.5f, 2.5f},
        {{vk::right}, 1, 0.0f, 2.5f},
        {{vk::right}, 2, 0.8f, 2.5f},
        {{vk::left, vk::left}, 1, 0.3f, 2.2f},
    };
    const auto expectSize = [&](float size, const std::string& label) {
        const auto corners = feedbackCorners();
        ASSERT_GE(corners.size(), 3u) << label;
        float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
        for (const auto& p : corners) {
            left = std::min(left, p[0]);
            right = std::max(right, p[0]);
            bottom = std::min(bottom, p[1]);
            top = std::max(top, p[1]);
        }
        EXPECT_NEAR(left, -size, 1e-3f) << label;
        EXPECT_NEAR(right, size, 1e-3f) << label;
        EXPECT_NEAR(bottom, -2.0f - size, 1e-3f) << label << ": two units down, on the bisector";
        EXPECT_NEAR(top, -2.0f + size, 1e-3f) << label;
    };
    // A new swarm, before its first step, has nothing to glide from.
    scene.stepBlend = 0.5f;
    expectSize(2.4f, "a new swarm");
    for (const auto& c : cases) {
        swarm.ss = 2.4f;
        swarm.snap();
        for (int key : c.keys)
            swarm.handleKey(key);
        for (int i = 0; i < c.steps; ++i)
            swarm.update();
        scene.stepBlend = c.blend;
        expectSize(c.size, std::to_string(c.keys.size()) + " keys, " + std::to_string(c.steps) +
                               " steps, blend " + std::to_string(c.blend));
    }
}

// The quads built for a frame between two steps: each centred where the sprite is drawn,
// the blend of the way from its place at the step before to its latest, and turned as far
// between its two spins, the short way round; its atlas cell upright in its own frame.
TEST_F(SwarmDrawing, QuadsAreBuiltAtTheBlendOfTheLastTwoSteps)
{
    const struct {
        float lastX, lastY, x, y, lastSpin, spin, blend;
        float centreX, centreY, turn;
    } cases[] = {
        {0, 0, 1, 0, 0, 90, 0.25f, 0.25f, 0, 22.5f},
        {-1, 2, 1, -2, 350, 10, 0.5f, 0, 0, 0},
        {0.5f, -0.5f, 1.5f, 0.5f, 100, 40, 0.75f, 1.25f, 0.25f, 55},
        {3, 0, 0, 3, 0, 60, 0, 3, 0, 0},
        {3, 0, 0, 3, 0, 60, 1, 0, 3, 60},
        {2, 1, 2, 1, 30, 30, 0.7f, 2, 1, 30},
    };
    ButtonSprite& s = swarm.sprites[12];
    s.radius = 0.5f;
    s.pulse = 1.0f;
    s.texU = 0.25f;
    s.texV = 0.5f;
    s.texW = 0.125f;
    s.texH = 0.25f;
    for (const auto& c : cases) {
        s.lastPos.set(c.lastX, c.lastY, 0.0f);
        s.pos.set(c.x, c.y, 0.0f);
        s.lastSpin = c.lastSpin;
        s.spin = c.spin;
        scene.stepBlend = c.blend;
        swarm.buildQuads();
        ASSERT_EQ(swarm.quads.size(), swarm.sprites.size() * 4 * 12);
        const float* q = &swarm.quads[12 * 4 * 12];
        const auto corner = [q](int k, int axis) { return q[12 * k + 9 + axis]; };
        const float cx = (corner(0, 0) + corner(1, 0) + corner(2, 0) + corner(3, 0)) / 4;
        const float cy = (corner(0, 1) + corner(1, 1) + corner(2, 1) + corner(3, 1)) / 4;
        // The first side runs along the sprite's own x axis.
        const double turn = std::atan2(corner(1, 1) - corner(0, 1), corner(1, 0) - corner(0, 0)) * 180.0 / M_PI;
        const std::string label = std::to_string(c.lastSpin) + " to " + std::to_string(c.spin) + " at " +
                                  std::to_string(c.blend);
        EXPECT_NEAR(cx, c.centreX, 1e-5f) << label;
        EXPECT_NEAR(cy, c.centreY, 1e-5f) << label;
        EXPECT_NEAR(std::remainder(turn - c.turn, 360.0), 0.0, 1e-3) << label;
        EXPECT_NEAR(std::hypot(corner(1, 0) - corner(0, 0), corner(1, 1) - corner(0, 1)), 1.0, 1e-5)
            << "twice the radius across";
        // Each corner, turned back into the sprite's frame, shows the cell's corner on the
        // same side: right is the cell's right, up its top row.
        const double back = -c.turn * M_PI / 180.0;
        for (int k = 0; k < 4; ++k) {
            const double dx = corner(k, 0) - c.centreX, dy = corner(k, 1) - c.centreY;
            const double x = dx * std::cos(back) - dy * std::sin(back);
            const double y = dx * std::sin(back) + dy * std::cos(back);
            EXPECT_FLOAT_EQ(q[12 * k], x > 0 ? 0.375f : 0.25f) << label << ", corner " << k;
            EXPECT_FLOAT_EQ(q[12 * k + 1], y > 0 ? 0.5f : 0.75f) << label << ", corner " << k;
        }
    }
}

TEST_F(SwarmDrawing, WedgeCopiesOfTheRealButtonsFillTheCircleSymmetrically)
{
    for (const char* name : {"JPEG_BUTTONS_RGB", "JPEG_BUTTONS_MASK"})
        ASSERT_TRUE(findResource(name).has_value()) << name << " is not embedded; the program would have no buttons";
    GLContext big(160, 160);  // made current over the fixture's
    ASSERT_TRUE(big.ok());
    swarm.init();
    ASSERT_NE(swarm.atlas.texture, 0u);
    for (int i = 0; i < 150; ++i)  // let the swarm settle into the lower wedge
        swarm.update();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(90, 1, 1, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 5.5, 0, 0, 0, 0, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);

    // Ten 36-degree wedges, direct and mirrored in turn, each clipped to its sector.
    const double k = M_PI / 180.0;
    // The planes keep x >= 0 and the side of the 306-degree ray towards straight down, which
    // leaves the sector from 270 to 306 degrees. At 288 degrees both give about 0.31, so the
    // middle of the wedge is kept.
    const double planes[2][4] = {{1, 0, 0, 0}, {-std::cos(36 * k), -std::sin(36 * k), 0, 0}};
    swarm.beginDraw(false, 0);
    glEnable(GL_CLIP_PLANE0);
    glEnable(GL_CLIP_PLANE1);
    // Steps of two wedges turn by 72 degrees. Each turn yields a direct copy at 270 to 306 degrees
    // plus the turn, and a mirrored one at 234 to 270 plus the turn, so the five turns close the
    // circle.
    for (int i = 0; i < 10; i += 2) {
        glPushMatrix();
        glRotatef(i * 36.0f, 0, 0, 1);
        for (int mirrored = 0; mirrored < 2; ++mirrored) {
            if (mirrored) {
                // Mirroring reverses the winding of the polygons, so the front face is switched
                // with it and restored before the next direct copy.
                glScalef(-1, 1, 1);
                glFrontFace(GL_CW);
            }
            // OpenGL transforms a clip plane by the modelview matrix in force at this call. The
            // planes must therefore be set again after each rotation and mirroring, or the copies
            // would all be cut to one sector.
            glClipPlane(GL_CLIP_PLANE0, planes[0]);
            glClipPlane(GL_CLIP_PLANE1, planes[1]);
            swarm.drawSprites();
        }
        glFrontFace(GL_CCW);
        glPopMatrix();
    }
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);
    swarm.endDraw();

    const std::vector<unsigned char> rgb = big.readRGB();
    const auto at = [&](int x, int y) { return &rgb[3 * (y * 160 + x)]; };
    int colouredPerSector[10] = {};
    long difference = 0, compared = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x) {
            const unsigned char* p = at(x, y);
            const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
            // A wide spread between channels marks a real button colour; black background and grey
            // pixels are not counted.
            if (hi - lo > 40) {
                const double a = std::atan2(y - 79.5, x - 79.5) / k;
                // Sectors are numbered counter-clockwise from straight down: -90 degrees becomes
                // 0, and -54 becomes 36, the start of sector 1. Adding 450 keeps the fmod argument
                // positive, and the final % 10 keeps the index within the array.
                ++colouredPerSector[static_cast<int>(std::fmod(a + 360.0 + 90.0, 360.0) / 36.0) % 10];
            }
            // The centre lies between columns 79 and 80, so column x pairs with 159 - x.
            // Reflection in this line swaps direct copies with mirrored ones.
            const unsigned char* q = at(159 - x, y);  // the mirror line through the centre
            difference += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
            compared += 3 * 255;
        }
    for (int sector = 0; sector < 10; ++sector)
        EXPECT_GT(colouredPerSector[sector], 40) << "sector " << sector;
    // The ratio is the mean channel difference as a share of full scale, over all pixels,
    // background included.
    EXPECT_LT(static_cast<double>(difference) / compared, 0.02);
    // The larger context ends with this test body while the swarm lives on in the fixture, so the
    // texture is deleted here and its name cleared.
    glDeleteTextures(1, &swarm.atlas.texture);  // while its context is current
    swarm.atlas.texture = 0;
}

}  // namespace
