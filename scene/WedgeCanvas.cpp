// See WedgeCanvas.h.
#define GL_GLEXT_PROTOTYPES 1
#include "scene/WedgeCanvas.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

namespace {

// Texels drawn beyond the wedge's edges and rim, so that a copy's filtering at its clip
// line reads the content there and not the cleared outside.
constexpr float marginTexels = 2.0f;

}  // namespace

// Names still 0 were never generated, so a canvas that was never begun makes no GL call here.
// Otherwise the context that made them must be current.
WedgeCanvas::~WedgeCanvas()
{
    if (framebuffer_)
        glDeleteFramebuffers(1, &framebuffer_);
    if (texture_)
        glDeleteTextures(1, &texture_);
}

// Gives the texture room for at least width x height texels and never shrinks it; begin uses only
// the lower left part. size_ takes a new size only once the framebuffer has proved complete.
bool WedgeCanvas::allocate(int width, int height)
{
    if (width <= size_[0] && height <= size_[1])
        return true;
    // Once a framebuffer was incomplete, larger requests are refused without trying GL again every
    // frame.
    if (unusable_)
        return false;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (width > largest || height > largest)
        return false;
    // Grown with headroom, so a swelling swarm does not reallocate every frame.
    const int w = std::min(std::max(size_[0], width + width / 4), static_cast<int>(largest));
    // A height of 400 allocates 500, so 450 in a later frame still fits. Each side keeps at least
    // its earlier size, so growing one does not shrink the other.
    const int h = std::min(std::max(size_[1], height + height / 4), static_cast<int>(largest));
    if (!texture_)
        glGenTextures(1, &texture_);
    // The caller's texture binding is read here and put back below, as is the drawing framebuffer,
    // so growing the canvas disturbs neither.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // There are no mipmaps, and GL's default minifying filter would need them for the texture to
    // be usable.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));

    GLint drawn = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    if (!framebuffer_)
        glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    const bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawn));
    if (!complete) {
        unusable_ = true;
        return false;
    }
    size_[0] = w;
    size_[1] = h;
    return true;
}

bool WedgeCanvas::begin(const WedgeGeometry& wedge, float reach, float pixelsPerUnit)
{
    const float angle = wedge.angle;
    // The comparisons are negated so that NaN fails them too; infinity would pass them and needs
    // its own test.
    if (!(angle > 0.0f && angle <= 180.0f) || !(reach > 0.0f) || !std::isfinite(reach) ||
        !(pixelsPerUnit > 0.0f) || !std::isfinite(pixelsPerUnit))
        return false;
    const float texelsPerUnit = pixelsPerUnit * oversample;
    // The margin in wedge units: 100 pixels per unit make 150 texels per unit, so two texels are
    // about 0.0133.
    const float margin = marginTexels / texelsPerUnit;
    const float r = reach + margin;

    // The wedge runs from straight down counter-clockwise by its angle: its box holds the
    // centre, both rim ends and every axis direction in between.
    constexpr float k = 3.14159265f / 180.0f;
    float lo[2] = {0.0f, -r}, hi[2] = {0.0f, 0.0f};
    const auto take = [&](float x, float y) {
        lo[0] = std::min(lo[0], x), lo[1] = std::min(lo[1], y);
        hi[0] = std::max(hi[0], x), hi[1] = std::max(hi[1], y);
    };
    // At 60 degrees the far rim end points to 330 degrees, (0.866 r, -0.5 r), and the box is 0 to
    // 0.866 r wide and -r to 0 high.
    take(r * std::cos((270.0f + angle) * k), r * std::sin((270.0f + angle) * k));
    // From 90 degrees on the arc includes the direction of positive x, where it reaches farther
    // right than at a rim end beyond it.
    if (angle >= 90.0f)
        take(r, 0.0f);
    if (angle >= 180.0f)
        take(0.0f, r);
    // A further margin around the box, because the clip planes move outward too: content is kept a
    // little left of x = 0, and the box must hold it.
    x0_ = lo[0] - margin;
    y0_ = lo[1] - margin;
    const int wide = static_cast<int>(std::ceil((hi[0] + margin - x0_) * texelsPerUnit));
    const int high = static_cast<int>(std::ceil((hi[1] + margin - y0_) * texelsPerUnit));
    if (!allocate(wide, high))
        return false;
    used_[0] = wide;
    used_[1] = high;
    // Whole texels, so the canvas's grid is the projection's.
    x1_ = x0_ + wide / texelsPerUnit;
    y1_ = y0_ + high / texelsPerUnit;

    // Nothing below returns false, so a begin that gets here needs its end before the next begin:
    // there is one set of saved values, and two matrices are pushed.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedDraw_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &savedRead_);
    glGetIntegerv(GL_VIEWPORT, savedViewport_);
    savedScissor_ = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, savedScissorBox_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, wide, high);
    // glClear ignores the viewport but obeys the scissor box, so only the texels in use are
    // cleared.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, wide, high);
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(x0_, x1_, y0_, y1_, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    // The wedge's own planes, moved out by the margin.
    for (int p = 0; p < 2; ++p) {
        const double* w = wedge.wedgePlanes[p];
        // A point is kept while a x + b y + d >= 0. Adding the margin times the normal's length
        // moves the edge out by exactly the margin: the plane x >= 0 becomes x >= -0.0133 in the
        // example above.
        const double plane[4] = {w[0], w[1], w[2], w[3] + margin * std::hypot(w[0], w[1])};
        // GL transforms the plane by the current modelview matrix, so the identity has to be
        // loaded before this.
        glClipPlane(GL_CLIP_PLANE0 + p, plane);
    }
    glEnable(GL_CLIP_PLANE0);
    glEnable(GL_CLIP_PLANE1);
    // Colour as drawn over black, alpha as the coverage: the picture can go over anything.
    glEnable(GL_BLEND);
    // Red 1 at alpha 0.5 over the cleared canvas leaves red 0.5 and alpha 0.5. With the colour
    // factors used for alpha as well, it would be 0.25 and the coverage too low.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    return true;
}

void WedgeCanvas::end()
{
    // Sets the colour and alpha factors together, which ends the separate alpha rule; blending
    // itself stays on.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(savedDraw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(savedRead_));
    glViewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
    glScissor(savedScissorBox_[0], savedScissorBox_[1], savedScissorBox_[2], savedScissorBox_[3]);
    if (!savedScissor_)
        glDisable(GL_SCISSOR_TEST);
}

void WedgeCanvas::place(bool overBlack) const
{
    // The picture may fill only part of the texture: 400 texels used of 500 give u = 0.8, so the
    // unused rest stays off the quad.
    const float u = static_cast<float>(used_[0]) / static_cast<float>(size_[0]);
    const float v = static_cast<float>(used_[1]) / static_cast<float>(size_[1]);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The texel as it is: no colour to multiply by, a simpler shader for every pixel.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Premultiplied colour over black is the colour itself.
    if (overBlack)
        glDisable(GL_BLEND);
    else
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(x0_, y0_, 1.0f);
    glTexCoord2f(u, 0.0f);
    glVertex3f(x1_, y0_, 1.0f);
    glTexCoord2f(u, v);
    glVertex3f(x1_, y1_, 1.0f);
    glTexCoord2f(0.0f, v);
    glVertex3f(x0_, y1_, 1.0f);
    glEnd();
}

void WedgeCanvas::endPlacing() const
{
    // Undoes both ways place can leave blending, off or with premultiplied factors. The canvas's
    // texture stays bound.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

float WedgeCanvas::placedReach() const
{
    // The centre is not in the middle of the box, so all four corners are tried. At 60 degrees the
    // lower right one is farthest, about 1.32 r before the outer margin.
    return std::max({std::hypot(x0_, y0_), std::hypot(x1_, y0_), std::hypot(x1_, y1_), std::hypot(x0_, y1_)});
}
