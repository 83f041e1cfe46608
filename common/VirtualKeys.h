// The virtual-key codes the key tables are written in, shared by the window layer that
// makes them and the scene and swarm that act on them.
#pragma once

namespace vk {
constexpr int escape = 27;
constexpr int left = 37;
constexpr int up = 38;
constexpr int right = 39;
constexpr int down = 40;
constexpr int g = 71;
constexpr int add = 107;       // keypad +
constexpr int subtract = 109;  // keypad -
constexpr int f1 = 112;
constexpr int oemPlus = 187;   // the main keyboard's + (= on US layouts)
constexpr int oemMinus = 189;  // the main keyboard's -
}  // namespace vk
