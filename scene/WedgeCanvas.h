// One wedge of content drawn once a frame into a texture, then placed by every wedge
// copy: a software renderer then shades each pixel of the kaleidoscope about once
// instead of once per overlapping sprite. The content must lie flat in the plane z = 1
// of its own coordinates, which the camera sees square on, so that placing its picture
// is the same as drawing it there. GL 1.1 plus framebuffer objects.
#pragma once
#include "scene/WedgeGeometry.h"

class WedgeCanvas {
public:
    // Texels of the canvas per pixel of the viewport it is placed in: a copy turns the
    // picture by any angle, and a finer grid keeps the resampled edges as sharp.
    static constexpr float oversample = 1.5f;

    WedgeCanvas() = default;
    ~WedgeCanvas();
    WedgeCanvas(const WedgeCanvas&) = delete;
    WedgeCanvas& operator=(const WedgeCanvas&) = delete;

    // Sizes the canvas for the wedge out to `reach` units from the centre, at
    // `pixelsPerUnit` in the viewport it will be placed in, binds it as the drawing
    // target with a projection of the wedge's plane onto it, clears it and clips to the
    // wedge with a small margin. False when the canvas cannot be had (too large a
    // region, no framebuffer objects, a wedge wider than a half-turn); then nothing
    // changed and the copies must draw the content themselves.
    bool begin(const WedgeGeometry& wedge, float reach, float pixelsPerUnit);
    // Back to the drawing target, projection and modelview matrix from before begin.
    void end();
    // In a wedge copy, with its matrix and clip planes set: the canvas's picture in the
    // plane z = 1, over what is drawn there already (premultiplied colour and coverage),
    // or, where that is black, in its place: a software renderer then need not read it.
    void place(bool overBlack) const;
    // After the copies: the texture environment and blending the content drew with.
    void endPlacing() const;
    // How far from the centre a placed copy reaches: its quad's farthest corner.
    float placedReach() const;

    // The region of the wedge's plane the canvas holds, and its size in texels.
    float left() const { return x0_; }
    float bottom() const { return y0_; }
    float right() const { return x1_; }
    float top() const { return y1_; }
    int texelsWide() const { return used_[0]; }
    int texelsHigh() const { return used_[1]; }

private:
    bool allocate(int width, int height);
    unsigned framebuffer_ = 0;
    unsigned texture_ = 0;
    int size_[2] = {0, 0};
    int used_[2] = {0, 0};
    float x0_ = 0.0f, y0_ = 0.0f, x1_ = 0.0f, y1_ = 0.0f;
    int savedDraw_ = 0, savedRead_ = 0;
    int savedViewport_[4] = {0, 0, 0, 0};
    int savedScissorBox_[4] = {0, 0, 0, 0};
    bool savedScissor_ = false;
    bool unusable_ = false;
};
