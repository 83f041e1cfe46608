// A patch of an X drawable, grabbed with XGetImage and boiled down to four figures: the
// mean red, green and blue, and the share of lit pixels. Depends on Xlib.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <string>

class ScreenPatch {
public:
    enum Feature { red, green, blue, lit, featureCount };
    using Features = std::array<double, featureCount>;

    // The patch x, y, w, h of the drawable; a width of 0 takes its central quarter.
    bool open(Display* display, Drawable drawable, int x, int y, int w, int h, std::string& error);
    // One grab; false when the drawable cannot be read (gone, off screen).
    bool grab(Features& features) const;
    std::string describe() const;

    static const char* name(int feature);

private:
    Display* display_ = nullptr;
    Drawable drawable_ = 0;
    int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
};
