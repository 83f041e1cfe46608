// See screen_patch.h.
#include "screen_patch.h"

#include <X11/Xutil.h>

#include <cstdint>

namespace {

// Every other pixel of every other row is plenty for means and keeps the tool light.
constexpr int stride = 2;
// A channel at a quarter of full scale counts as lit; the background is black.
constexpr unsigned litLevel = 64;

// Counts the zero bits below a channel mask, so that a masked pixel can be shifted down to start
// at 0: 0xff00 gives 8. An empty mask gives 0; without the test for it the loop would never end.
int shiftOf(unsigned long mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

}  // namespace

// The names stand in the order of the Feature enum, and the index is not checked: it must be from
// 0 to 3.
const char* ScreenPatch::name(int feature)
{
    static const char* names[featureCount] = {"red", "green", "blue", "lit"};
    return names[feature];
}

bool ScreenPatch::open(Display* display, Drawable drawable, int x, int y, int w, int h,
                       std::string& error)
{
    Window root = 0;
    int dx = 0, dy = 0;
    unsigned dw = 0, dh = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, drawable, &root, &dx, &dy, &dw, &dh, &border, &depth)) {
        error = "cannot read the window's geometry";
        return false;
    }
    // Half of each side makes a quarter of the area: an 800x600 window gives 400x300+200+150. The
    // caller's x and y are dropped too.
    if (w <= 0 || h <= 0) {
        w = static_cast<int>(dw) / 2;
        h = static_cast<int>(dh) / 2;
        x = static_cast<int>(dw) / 4;
        y = static_cast<int>(dh) / 4;
    }
    // XGetImage fails with BadMatch on a rectangle that reaches outside the window.
    if (x < 0 || y < 0 || x + w > static_cast<int>(dw) || y + h > static_cast<int>(dh)) {
        error = "the patch does not lie inside the window";
        return false;
    }
    // Stored only after every check, so a failed open leaves the earlier patch in place.
    display_ = display;
    drawable_ = drawable;
    x_ = x;
    y_ = y;
    w_ = w;
    h_ = h;
    return true;
}

std::string ScreenPatch::describe() const
{
    return std::to_string(w_) + "x" + std::to_string(h_) + "+" + std::to_string(x_) + "+" +
           std::to_string(y_);
}

bool ScreenPatch::grab(Features& features) const
{
    XImage* image = XGetImage(display_, drawable_, x_, y_, static_cast<unsigned>(w_),
                              static_cast<unsigned>(h_), AllPlanes, ZPixmap);
    if (!image)
        return false;
    const int rs = shiftOf(image->red_mask), gs = shiftOf(image->green_mask),
              bs = shiftOf(image->blue_mask);
    // With this common layout a pixel is read straight from its row, sparing a call per pixel;
    // XGetPixel handles the others.
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
                        image->green_mask == 0xff00 && image->blue_mask == 0xff;
    double r = 0, g = 0, b = 0, lit = 0, n = 0;
    for (int y = 0; y < h_; y += stride) {
        const auto* row = reinterpret_cast<const uint32_t*>(image->data + y * image->bytes_per_line);
        for (int x = 0; x < w_; x += stride) {
            const unsigned long p = direct ? row[x] : XGetPixel(image, x, y);
            const unsigned pr = (p & image->red_mask) >> rs, pg = (p & image->green_mask) >> gs,
                           pb = (p & image->blue_mask) >> bs;
            r += pr;
            g += pg;
            b += pb;
            // One bright channel is enough, so pure blue counts.
            lit += (pr >= litLevel || pg >= litLevel || pb >= litLevel) ? 1 : 0;
            n += 1;
        }
    }
    XDestroyImage(image);
    // n counts sampled pixels, not the area: a 5x3 patch has 3 * 2 = 6.
    features = {r / (255 * n), g / (255 * n), b / (255 * n), lit / n};
    return true;
}
