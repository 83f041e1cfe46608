// SDL events to window messages: one switch over the event type, each case turning one
// event into our own terms and saying whether it was used.
#pragma once
#include <SDL_events.h>

#include <cstdint>

#include "app/Messages.h"

struct EventContext {
    std::uint32_t windowId;    // events of other windows are dropped
    std::uint32_t postedType;  // SDL event type that carries posted messages
    int clientWidth;           // drawable pixels, for restore and maximise, which carry no size
    int clientHeight;
    // The window's size in the units its events are given in; 0 where they are pixels.
    int windowWidth = 0;
    int windowHeight = 0;
};

// Fills out and returns true when the event means a message for this window. Positions
// and sizes come in drawable pixels.
bool translateEvent(const SDL_Event& event, const EventContext& context, Message& out);

// The SDL event that carries a posted message to a window.
SDL_Event postedEvent(const Message& message, std::uint32_t windowId, std::uint32_t postedType);
