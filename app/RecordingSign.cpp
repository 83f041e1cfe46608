// The recording sign, in plain OpenGL 1.1 over whatever the frame holds.
#include "app/RecordingSign.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

void drawRecordingSign(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // About 1/100 of the height: seen when looked for, small beside the picture.
    const float radius = std::max(3.0f, height / 100.0f);
    // The centre lies three radii in from the right and top edges: at 1920 x 1080 the radius is
    // 10.8 and the centre (1887.6, 32.4).
    const float x = width - 3.0f * radius;
    const float y = 3.0f * radius;

    // The attribute stack holds the matrix mode but not the matrices, so both are pushed
    // separately below and popped before glPopAttrib restores the mode.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glColor3f(0.9f, 0.05f, 0.05f);
    glBegin(GL_TRIANGLE_FAN);
    glVertex2f(x, y);
    constexpr int segments = 24;
    // The end is inclusive: the 25th rim point falls on the first again and closes the fan.
    for (int i = 0; i <= segments; ++i) {
        const float angle = 2.0f * static_cast<float>(M_PI) * i / segments;
        glVertex2f(x + radius * std::cos(angle), y + radius * std::sin(angle));
    }
    glEnd();

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}
