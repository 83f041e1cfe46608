// Event translation. Key repeats stay key-downs, so held keys repeat their action.
#include "app/EventTranslation.h"

#include <cmath>

#include "app/KeyCodes.h"

namespace {

// A length along the window in its own units, in drawable pixels.
int toPixels(int length, int pixels, int units)
{
    // Without a usable size on both sides there is no ratio, and this also keeps a zero out of the
    // division. Equal sizes need no scaling.
    if (units <= 0 || pixels <= 0 || pixels == units)
        return length;
    // With 800 units over 1600 pixels, position 100 becomes 200. The product is formed in double,
    // so it cannot overflow an int, and lround goes to the nearest pixel.
    return static_cast<int>(std::lround(static_cast<double>(length) * pixels / units));
}

bool translateWindowEvent(const SDL_WindowEvent& e, const EventContext& context, Message& out)
{
    switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Width and height are scaled separately, each by its own ratio from the context.
        out = {msg::size, msg::sizeChanged,
               makeLParam(toPixels(e.data1, context.clientWidth, context.windowWidth),
                          toPixels(e.data2, context.clientHeight, context.windowHeight))};
        return true;
    case SDL_WINDOWEVENT_RESTORED:
        out = {msg::size, msg::sizeRestored, makeLParam(context.clientWidth, context.clientHeight)};
        return true;
    case SDL_WINDOWEVENT_MAXIMIZED:
        out = {msg::size, msg::sizeMaximized, makeLParam(context.clientWidth, context.clientHeight)};
        return true;
    case SDL_WINDOWEVENT_MINIMIZED:
        out = {msg::size, msg::sizeMinimized, 0};
        return true;
    case SDL_WINDOWEVENT_CLOSE:
        out = {msg::close, 0, 0};
        return true;
    default:
        return false;
    }
}

}  // namespace

// Where the result is false, out is left as it was, so the caller must not use it then.
bool translateEvent(const SDL_Event& event, const EventContext& context, Message& out)
{
    // postedType is known only at run time and so cannot be a case label; it is tested ahead of
    // the switch.
    if (event.type == context.postedType) {
        if (event.user.windowID != context.windowId)
            return false;
        // Undoes the packing of postedEvent. The two pointers carry plain integers and are never
        // dereferenced here.
        out = {static_cast<unsigned>(event.user.code),
               reinterpret_cast<std::uintptr_t>(event.user.data1),
               reinterpret_cast<std::intptr_t>(event.user.data2)};
        return true;
    }
    switch (event.type) {
    // A quit event belongs to no window, hence no window test.
    case SDL_QUIT:
        // Session end: leave as the close button does.
        out = {msg::close, 0, 0};
        return true;
    case SDL_WINDOWEVENT:
        // The window test comes first, so another window's event is not translated at all.
        return event.window.windowID == context.windowId &&
               translateWindowEvent(event.window, context, out);
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (event.key.windowID != context.windowId)
            return false;
        const int code = virtualKey(event.key.keysym.sym);
        // 0 marks a key without a code of ours; it is dropped.
        if (code == 0)
            return false;
        out = {event.type == SDL_KEYDOWN ? msg::keyDown : msg::keyUp,
               static_cast<std::uintptr_t>(code), 0};
        return true;
    }
    case SDL_MOUSEMOTION:
        if (event.motion.windowID != context.windowId)
            return false;
        out = {msg::mouseMove, 0,
               makeLParam(toPixels(event.motion.x, context.clientWidth, context.windowWidth),
                          toPixels(event.motion.y, context.clientHeight, context.windowHeight))};
        return true;
    default:
        return false;
    }
}

// Only builds the event; putting it in the queue is left to the caller. The type and window id
// must match those in the EventContext, or translateEvent will not turn it back into the message.
SDL_Event postedEvent(const Message& message, std::uint32_t windowId, std::uint32_t postedType)
{
    SDL_Event event{};
    event.type = postedType;
    event.user.windowID = windowId;
    event.user.code = static_cast<Sint32>(message.message);
    event.user.data1 = reinterpret_cast<void*>(message.wParam);
    event.user.data2 = reinterpret_cast<void*>(message.lParam);
    return event;
}
