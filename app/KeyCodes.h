// SDL key codes to the virtual-key codes the key tables are written in. Letters give
// their upper-case code whatever Shift says, as key-down messages do on Windows.
#pragma once
#include <SDL_keycode.h>

#include "common/VirtualKeys.h"

// The virtual-key code of an SDL key, 1..254, or 0 for keys that have none.
int virtualKey(SDL_Keycode key);
