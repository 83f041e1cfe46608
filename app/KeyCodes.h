// SDL key codes to the virtual-key codes the key tables are written in. Letters give
// their upper-case code whatever Shift says, as key-down messages do on Windows.
#pragma once
#include <SDL_keycode.h>

namespace vk {
constexpr int escape = 27;
constexpr int left = 37;
constexpr int up = 38;
constexpr int right = 39;
constexpr int down = 40;
constexpr int f1 = 112;
}  // namespace vk

// The virtual-key code of an SDL key, 1..254, or 0 for keys that have none.
int virtualKey(SDL_Keycode key);
