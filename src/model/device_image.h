#pragma once
#include <cstdint>

// The device image and the process-wide settings. Every run starts from these
// defaults; nothing is kept between runs.

constexpr int CodeBufferSize = 2048;
constexpr std::uint16_t ErasedWord = 0x0FFF;

constexpr std::int16_t Pic12C508 = 1;
constexpr std::int16_t Pic12C509 = 2;

constexpr std::uint16_t Lpt1Base = 0x378;
constexpr std::uint16_t Lpt2Base = 0x278;

// Program words, one 12-bit word per entry. Only the first 512 (12C508) or
// 1024 (12C509) take part in device operations and saving; the file readers
// may fill all 2048.
extern std::uint16_t CodeBuffer[CodeBufferSize];

// Bits 0-1 oscillator (0 LP, 1 XT, 2 internal RC, 3 external RC), bit 2
// watchdog enable, bit 3 code protection off when 1, bit 4 MCLR on pin 4.
// Bits 5-15 are always 0.
extern std::uint16_t ConfigWord;
constexpr std::uint16_t ConfigOscMask = 0x03;
constexpr std::uint16_t ConfigWdte = 0x04;
constexpr std::uint16_t ConfigCpOff = 0x08;
constexpr std::uint16_t ConfigMclre = 0x10;

// The four user ID nibbles, 0-15 each.
extern std::uint16_t UserCode[4];

// 1 = PIC12C508, 2 = PIC12C509.
extern std::int16_t DeviceType;

// 0x378 (LPT1) or 0x278 (LPT2).
extern std::uint16_t LptBase;

// The screen's link: every delay this many times longer (1-100), set at
// start-up from --slow.
extern int ScreenSlowdown;

// The last byte stored for the programmer's data register (bits in
// platform/box/box_bits.h).
extern std::uint8_t PortLatch;

// The last DOS critical error and whether it still waits to be reported.
extern std::uint16_t CriticalErrorCode;
extern std::uint16_t CriticalErrorPending;

// The drive that was current at start-up (1 = A, 3 = C).
extern int StartDrive;

// The highest index below words whose CodeBuffer word is not erased, or -1
// when all are: the last word a save writes.
int last_used_word(int words);
// The LPT number (1 or 2) that LptBase names.
int lpt_number();
