// The window messages the message loop and windowProc speak, with the numbers Win32
// gives them, so the key and message tables read the same here as anywhere else.
#pragma once
#include <cstdint>

namespace msg {

constexpr unsigned create = 0x0001;      // WM_CREATE
constexpr unsigned size = 0x0005;        // WM_SIZE: wParam kind, lParam client size
constexpr unsigned close = 0x0010;       // WM_CLOSE
constexpr unsigned quit = 0x0012;        // WM_QUIT: ends the message loop
constexpr unsigned keyDown = 0x0100;     // WM_KEYDOWN: wParam virtual-key code
constexpr unsigned keyUp = 0x0101;       // WM_KEYUP
constexpr unsigned sysCommand = 0x0112;  // WM_SYSCOMMAND
constexpr unsigned mouseMove = 0x0200;   // WM_MOUSEMOVE: lParam client position
constexpr unsigned user = 0x0400;        // WM_USER
constexpr unsigned toggleFullscreen = user + 1;

// WM_SIZE kinds.
constexpr std::uintptr_t sizeRestored = 0;
constexpr std::uintptr_t sizeMinimized = 1;
constexpr std::uintptr_t sizeMaximized = 2;
// Ours, not a WM_SIZE kind: a new client size and nothing more, as a resize brings it.
// Unlike a restore it resumes nothing, since a window manager may resize a minimised window.
constexpr std::uintptr_t sizeChanged = 16;

// WM_SYSCOMMAND requests that are refused.
constexpr std::uintptr_t screenSave = 0xF140;
constexpr std::uintptr_t monitorPower = 0xF170;

}  // namespace msg

struct Message {
    unsigned message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

// Two 16-bit values in one lParam, low word first.
constexpr std::intptr_t makeLParam(int low, int high)
{
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16 |
                                      (static_cast<std::uint32_t>(low) & 0xFFFFu));
}
constexpr int loWord(std::intptr_t lParam) { return static_cast<int>(lParam & 0xFFFF); }
constexpr int hiWord(std::intptr_t lParam) { return static_cast<int>((lParam >> 16) & 0xFFFF); }
