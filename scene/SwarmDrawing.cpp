// The swarm on screen: per-pass state, the sprites, the feedback quad and the logo.
// The sprites' size, colour and opacity follow the music's level meters; their places and
// turns are blended between the swarm's last two steps. A software renderer pays for
// every draw call and matrix change, so the sixty quads of a frame are built once, on
// the processor, and each wedge copy draws them in one call.
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "scene/ButtonSwarm.h"
#include "scene/SpriteLook.h"

namespace {

// The logo's quad, in the plane z = 0 of the final pass: centre and half sizes.
constexpr float logoX = 5.0f, logoY = -5.0f, logoHalfWide = 2.0f, logoHalfHigh = 0.32f;

void blendOver()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

void ButtonSwarm::beginDraw(bool isFinal, int pass)
{
    // The logo is drawn in the last pass only, so no feedback texture ever holds it.
    if (isFinal) {
        blendOver();
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, logo.texture);
        glPushMatrix();
        glTranslatef(logoX, logoY, 0.0f);
        const float c = (std::cos(0.1f * scene.now) + 1.0f) * 0.5f;
        glColor4f(c, 0.5f, 1.0f - c, 0.15f);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 1.0f);
        glVertex3f(-logoHalfWide, -logoHalfHigh, 0.0f);
        glTexCoord2f(1.0f, 1.0f);
        glVertex3f(logoHalfWide, -logoHalfHigh, 0.0f);
        glTexCoord2f(1.0f, 0.0f);
        glVertex3f(logoHalfWide, logoHalfHigh, 0.0f);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(-logoHalfWide, logoHalfHigh, 0.0f);
        glEnd();
        glPopMatrix();
    }

    blendOver();
    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);

    if (pass == 0)
        buildQuads();

    // Each feedback pass turns back against the one before it.
    glPushMatrix();
    glRotatef(pass % 2 == 0 ? scene.now : -scene.now, 0.0f, 0.0f, 1.0f);
}

WedgeContent::Underlay ButtonSwarm::finalUnderlay() const
{
    // The quad's corner nearest the centre; it lies off both axes.
    return {std::hypot(std::fabs(logoX) - logoHalfWide, std::fabs(logoY) - logoHalfHigh), 0.0f};
}

void ButtonSwarm::buildQuads()
{
    // Interleaved as GL_T2F_C4F_N3F_V3F: texture, colour, normal, place.
    constexpr int stride = 12;
    quads.assign(sprites.size() * 4 * stride, 0.0f);
    const LevelMeters& m = meters();
    const float blend = scene.stepBlend;
    float* q = quads.data();
    float reach = 0.0f;
    bool flat = true;
    for (const ButtonSprite& s : sprites) {
        const Vec3 p = s.shownPos(blend);
        const float turn = s.shownSpin(blend) * 0.017453292f;
        const auto size = static_cast<float>(SpriteLook::scale(s.pulse, m) * s.radius);
        const float cs = std::cos(turn) * size;
        const float sn = std::sin(turn) * size;
        const std::array<double, 4> c = SpriteLook::colour(s.glow, m);
        const float corners[4][4] = {
            {-1.0f, -1.0f, s.texU, s.texV + s.texH},
            {1.0f, -1.0f, s.texU + s.texW, s.texV + s.texH},
            {1.0f, 1.0f, s.texU + s.texW, s.texV},
            {-1.0f, 1.0f, s.texU, s.texV},
        };
        for (const auto& k : corners) {
            q[0] = k[2];
            q[1] = k[3];
            for (int i = 0; i < 4; ++i)
                q[2 + i] = static_cast<float>(c[i]);
            q[8] = 1.0f;
            q[9] = p.x + cs * k[0] - sn * k[1];
            q[10] = p.y + sn * k[0] + cs * k[1];
            q[11] = p.z + 1.0f;
            reach = std::max(reach, std::hypot(q[9], q[10]));
            flat = flat && p.z == 0.0f;
            q += stride;
        }
    }
    quadsReach = flat && std::isfinite(reach) ? reach : 0.0f;
}

float ButtonSwarm::flatReach() const
{
    return quadsReach;
}

void ButtonSwarm::drawSprites()
{
    if (quads.empty())
        return;
    glInterleavedArrays(GL_T2F_C4F_N3F_V3F, 0, quads.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(quads.size() / 12));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void ButtonSwarm::drawFeedback(unsigned texture)
{
    // The copy is opaque (an RGB texture under an opaque colour): blending would only
    // reproduce it, at the cost of reading every pixel under it.
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    // Centred on the wedge's bisector, two units out.
    glPushMatrix();
    glRotatef(scene.shownAngle * 0.5f, 0.0f, 0.0f, 1.0f);
    glTranslatef(0.0f, -2.0f, 0.0f);
    const float size = lastSs + scene.stepBlend * (ss - lastSs);
    glScalef(size, size, 1.0f);
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-1.0f, -1.0f, 1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, 1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, 1.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-1.0f, 1.0f, 1.0f);
    glEnd();
    glPopMatrix();
}

void ButtonSwarm::endDraw()
{
    glPopMatrix();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}
