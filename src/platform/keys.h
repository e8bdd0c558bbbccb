#pragma once
#include <cstdint>

// A key as the PC BIOS keyboard service gives it: scan code in the high byte,
// character in the low byte (0 for keys without a character).
using KeyCode = std::uint16_t;

constexpr KeyCode KeyEnter = 0x1C0D;
constexpr KeyCode KeyEsc = 0x011B;
constexpr KeyCode KeyBackspace = 0x0E08;
constexpr KeyCode KeyTab = 0x0F09;
constexpr KeyCode KeyUp = 0x4800;
constexpr KeyCode KeyDown = 0x5000;
constexpr KeyCode KeyLeft = 0x4B00;
constexpr KeyCode KeyRight = 0x4D00;
constexpr KeyCode KeyPageUp = 0x4900;
constexpr KeyCode KeyPageDown = 0x5100;
constexpr KeyCode KeyHome = 0x4700;
constexpr KeyCode KeyEnd = 0x4F00;
constexpr KeyCode KeyInsert = 0x5200;
constexpr KeyCode KeyDelete = 0x5300;
constexpr KeyCode KeyF1 = 0x3B00;  // F1..F10 are 0x3B00..0x4400
constexpr KeyCode KeyF11 = 0x8500;
constexpr KeyCode KeyF12 = 0x8600;
constexpr KeyCode KeyCtrlC = 0x2E03;
constexpr KeyCode KeyCtrlU = 0x1615;
constexpr KeyCode KeyCtrlX = 0x2D18;

// The character byte of a key code, as the window library compares keys: any
// key that gives the character counts (Ctrl-M as Enter).
constexpr char key_char(KeyCode key) { return static_cast<char>(key & 0xFF); }

// The key code of a printable ASCII character (US layout), of Ctrl plus a
// letter, and 0 for anything else.
KeyCode key_for_char(char c);
KeyCode key_for_ctrl(char letter);
