// The swarm on screen: per-pass state, the sprites, the feedback quad and the logo.
// The sprites' size, colour and opacity follow the music's level meters.
#include <GL/gl.h>

#include <array>
#include <cmath>

#include "scene/ButtonSwarm.h"
#include "scene/SpriteLook.h"

namespace {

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
        glTranslatef(5.0f, -5.0f, 0.0f);
        const float c = (std::cos(0.1f * scene.now) + 1.0f) * 0.5f;
        glColor4f(c, 0.5f, 1.0f - c, 0.15f);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 1.0f);
        glVertex3f(-2.0f, -0.32f, 0.0f);
        glTexCoord2f(1.0f, 1.0f);
        glVertex3f(2.0f, -0.32f, 0.0f);
        glTexCoord2f(1.0f, 0.0f);
        glVertex3f(2.0f, 0.32f, 0.0f);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(-2.0f, 0.32f, 0.0f);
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

    // Each feedback pass turns back against the one before it.
    glPushMatrix();
    glRotatef(pass % 2 == 0 ? scene.now : -scene.now, 0.0f, 0.0f, 1.0f);
}

void ButtonSwarm::drawSprites()
{
    for (const ButtonSprite& s : sprites)
        s.draw();
}

void ButtonSprite::draw() const
{
    const ButtonSwarm& swarm = *ButtonSwarm::current;
    glPushMatrix();
    glTranslatef(pos.x, pos.y, pos.z);
    glRotatef(spin, 0.0f, 0.0f, 1.0f);
    const LevelMeters& meters = swarm.meters();
    const auto s = static_cast<float>(SpriteLook::scale(pulse, meters) * radius);
    glScalef(s, s, 1.0f);

    const std::array<double, 4> c = SpriteLook::colour(glow, meters);
    glColor4f(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
              static_cast<float>(c[3]));

    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glTexCoord2f(texU, texV + texH);
    glVertex3f(-1.0f, -1.0f, 1.0f);
    glTexCoord2f(texU + texW, texV + texH);
    glVertex3f(1.0f, -1.0f, 1.0f);
    glTexCoord2f(texU + texW, texV);
    glVertex3f(1.0f, 1.0f, 1.0f);
    glTexCoord2f(texU, texV);
    glVertex3f(-1.0f, 1.0f, 1.0f);
    glEnd();
    glPopMatrix();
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
    glRotatef(scene.requestedAngle * 0.5f, 0.0f, 0.0f, 1.0f);
    glTranslatef(0.0f, -2.0f, 0.0f);
    glScalef(ss, ss, 1.0f);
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
