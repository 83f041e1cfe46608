// Window placement arithmetic.
#include "app/WindowPlacement.h"

#include <algorithm>

int displayHolding(const std::vector<ScreenBox>& displays, int x, int y)
{
    for (int i = 0; i < static_cast<int>(displays.size()); ++i) {
        const ScreenBox& d = displays[i];
        // Subtractions, not sums: a display at the far edge of the coordinate range
        // cannot overflow them.
        if (x >= d.x && y >= d.y && x - d.x < d.width && y - d.y < d.height)
            return i;
    }
    return 0;
}

ScreenBox clientBox(const ScreenBox& display, bool fullscreen, const FrameBorders& frame)
{
    if (fullscreen)
        return display;
    ScreenBox client;
    client.width = display.width - 8;
    client.height = display.height - 64;
    const int outerWidth = client.width + frame.left + frame.right;
    const int outerHeight = client.height + frame.top + frame.bottom;
    // A frame wider or taller than the display starts at its corner: the title bar stays
    // on the display, within reach.
    client.x = display.x + std::max(0, (display.width - outerWidth) / 2) + frame.left;
    client.y = display.y + std::max(0, (display.height - outerHeight) / 2) + frame.top;
    return client;
}
