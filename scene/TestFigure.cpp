// The stand-in wedge content: three coloured shapes inside the wedge below the centre,
// and the previous pass's picture on a square for the feedback passes.
#include "scene/TestFigure.h"

#include <GL/gl.h>

#include "scene/SceneState.h"

namespace {

// Draws flat coloured shapes in the first pass and the previous pass's picture on a square in
// later ones, all turned by the scene clock. It keeps no motion of its own, so init, update and
// the input handlers do nothing. beginDraw pushes the matrix that endDraw pops, so the two must be
// called in pairs around the drawing.
class TestFigure : public WedgeContent {
public:
    explicit TestFigure(SceneState& scene) : scene_(scene) {}

    void init() override {}
    void update() override {}

    void beginDraw(bool, int) override
    {
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glPushMatrix();
        // The angle comes straight from the clock, so it doesn't depend on the frame rate: at now
        // = 15 the figure stands at 90 degrees. Both arguments are ignored, so every pass turns
        // the same way.
        glRotatef(scene_.now * degreesPerSecond, 0.0f, 0.0f, 1.0f);
    }

    void drawSprites() override
    {
        // Counter-clockwise shapes between straight down and 60 degrees further round.
        glBegin(GL_TRIANGLES);
        glColor3f(0.9f, 0.2f, 0.1f);
        glVertex2f(0.2f, -3.6f);
        glVertex2f(1.6f, -3.2f);
        glVertex2f(0.4f, -1.4f);
        glColor3f(0.1f, 0.8f, 0.3f);
        glVertex2f(0.3f, -0.8f);
        glVertex2f(1.0f, -1.2f);
        glVertex2f(0.9f, -0.3f);
        glEnd();
        glBegin(GL_QUADS);
        glColor3f(0.2f, 0.4f, 1.0f);
        glVertex2f(1.3f, -2.6f);
        glVertex2f(2.2f, -2.0f);
        glVertex2f(2.0f, -1.7f);
        glVertex2f(1.1f, -2.3f);
        glColor3f(1.0f, 0.9f, 0.2f);
        glVertex2f(0.05f, -3.0f);
        glVertex2f(0.25f, -3.0f);
        glVertex2f(0.25f, -2.0f);
        glVertex2f(0.05f, -2.0f);
        glEnd();
    }

    void drawFeedback(unsigned texture) override
    {
        // Enabled here and not in beginDraw, because the shapes of drawSprites carry no texture
        // coordinates.
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        // White keeps the texture's own colours when it is modulated by the current colour.
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        // The square reaches from y = -2.4 - 1.2 = -3.6 up to 2.4 - 1.2 = 1.2, so it still covers
        // the centre.
        glVertex2f(-feedbackHalf, -feedbackHalf - feedbackDrop);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(feedbackHalf, -feedbackHalf - feedbackDrop);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(feedbackHalf, feedbackHalf - feedbackDrop);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(-feedbackHalf, feedbackHalf - feedbackDrop);
        glEnd();
    }

    void endDraw() override
    {
        glPopMatrix();
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
        // Depth testing is left on whatever it was before beginDraw.
        glEnable(GL_DEPTH_TEST);
    }

    bool allowsMirrors() const override { return true; }
    void handleKey(int) override {}
    void steer(float, float) override {}

private:
    static constexpr float degreesPerSecond = 6.0f;
    // The previous picture sits a little below the centre so each pass folds it inwards.
    static constexpr float feedbackHalf = 2.4f;
    static constexpr float feedbackDrop = 1.2f;
    // Held by reference: the scene must outlive the figure.
    SceneState& scene_;
};

}  // namespace

std::unique_ptr<WedgeContent> makeTestFigure(SceneState& scene)
{
    return std::make_unique<TestFigure>(scene);
}
