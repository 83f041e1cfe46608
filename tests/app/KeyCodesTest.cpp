/*
 * Checks virtualKey, which turns an SDL keycode into a virtual-key number, with loops over the
 * letters and digits and a table for the other keys.
 */
#include "app/KeyCodes.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

namespace {

TEST(KeyCodes, LettersAreUpperCaseAndDigitsKeepTheirCharacter)
{
    // SDL letter keycodes are lower-case ASCII: SDLK_c is 'a' + 2 and must give 'A' + 2, which is
    // 67.
    for (SDL_Keycode key = SDLK_a; key <= SDLK_z; ++key)
        EXPECT_EQ(virtualKey(key), 'A' + (key - SDLK_a)) << static_cast<char>(key);
    for (SDL_Keycode key = SDLK_0; key <= SDLK_9; ++key)
        EXPECT_EQ(virtualKey(key), '0' + (key - SDLK_0)) << static_cast<char>(key);
}

TEST(KeyCodes, NamedKeys)
{
    // Keypad digits have codes of their own, 96 to 105, apart from the 48 to 57 of the main row.
    // Equals and plus share 187, while the keypad's plus is 107.
    const struct {
        SDL_Keycode sdl;
        int vk;
    } cases[] = {
        {SDLK_ESCAPE, 27}, {SDLK_LEFT, 37},   {SDLK_UP, 38},     {SDLK_RIGHT, 39},
        {SDLK_DOWN, 40},   {SDLK_F1, 112},    {SDLK_F12, 123},   {SDLK_SPACE, 32},
        {SDLK_RETURN, 13}, {SDLK_KP_0, 96},   {SDLK_KP_9, 105},  {SDLK_LSHIFT, 16},
        {SDLK_RCTRL, 17},  {SDLK_COMMA, 188}, {SDLK_MINUS, 189}, {SDLK_BACKSPACE, 8},
        // The volume's keys, on the main keyboard and the keypad.
        {SDLK_EQUALS, 187}, {SDLK_PLUS, 187}, {SDLK_KP_PLUS, 107}, {SDLK_KP_MINUS, 109},
        // Keys without a virtual-key code give none.
        {SDLK_AUDIOPLAY, 0}, {SDLK_UNKNOWN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(virtualKey(c.sdl), c.vk) << SDL_GetKeyName(c.sdl);
}

}  // namespace
