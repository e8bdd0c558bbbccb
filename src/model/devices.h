#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/device_image.h"

// The chips pic8prog knows, one row each: everything the program, the file
// readers, the screen and the command line need to know of a part. The
// simulated chip keeps its own facts on purpose, and the trace decoder takes
// them from it: they check the program, so they must not share its mistakes.

struct DeviceFacts {
  const char* name;      // as printed on the chip: "PIC12C508"
  const char* cli_name;  // as the command line takes it: "12c508"
  std::int16_t type;     // the DeviceType of its memory layout (Pic12C508, Pic12C509)
  int words;             // program words; the last holds the oscillator calibration
  int user_id_address;   // the first of the four user ID locations
  int calibration_address;
  // Byte address of the user IDs in a HEX file, as assemblers place them.
  int hex_user_id_byte;
  // Whether the calibration word still reads under code protection (the A
  // and CE parts); on the 12C508 and 12C509 every word from 0x040 reads 0.
  bool calibration_readable;
};

// Every part, one row each. The first row of a DeviceType is the part
// whose memory layout it names (its layout row); a part of the same layout
// follows its row. A new member of the family is one more row.
// clang-format off
inline constexpr DeviceFacts Devices[] = {
    //  name          cli name    layout     words user IDs calibration HEX IDs  calibration
    //                                                                           read protected
    {"PIC12C508",  "12c508",  Pic12C508,  512, 0x200, 0x1FF, 0x400, false},
    {"PIC12C509",  "12c509",  Pic12C509, 1024, 0x400, 0x3FF, 0x800, false},
    {"PIC12C508A", "12c508a", Pic12C508,  512, 0x200, 0x1FF, 0x400, true},
    {"PIC12C509A", "12c509a", Pic12C509, 1024, 0x400, 0x3FF, 0x800, true},
    {"PIC12CE518", "12ce518", Pic12C508,  512, 0x200, 0x1FF, 0x400, true},
    {"PIC12CE519", "12ce519", Pic12C509, 1024, 0x400, 0x3FF, 0x800, true},
};
// clang-format on

// The most program words of any part: what an image of a chip must hold.
constexpr int max_device_words() {
  int most = 0;
  for (const DeviceFacts& d : Devices)
    if (d.words > most) most = d.words;
  return most;
}
constexpr int MaxDeviceWords = max_device_words();

// The name without "PIC", as the screen shows it: "12C508".
constexpr const char* short_name(const DeviceFacts& d) { return d.name + 3; }

// The layout row of DeviceType (PIC12C508 or PIC12C509).
constexpr const DeviceFacts& device_facts(int device_type) {
  for (const DeviceFacts& d : Devices)
    if (d.type == device_type) return d;
  return Devices[0];
}

// Whether d is its DeviceType's layout row.
bool is_layout_row(const DeviceFacts& d);

// The layout rows by size: the smallest whose program memory holds address,
// and the next smaller and next larger than d's; nullptr when there is none.
const DeviceFacts* layout_holding(int address);
const DeviceFacts* smaller_layout(const DeviceFacts& d);
const DeviceFacts* larger_layout(const DeviceFacts& d);

// A part named on the command line, in any letter case, with or without
// "pic" in front. Parts of the family with the same memory and
// configuration layout (12C508A, 12CE518, ...) have rows of their own.
// nullptr for a name that is not a programmable part; *why then says why
// (a mask ROM part, another programming algorithm, or an unknown name).
const DeviceFacts* find_device(std::string_view name, const char** why);

// The names find_device takes, for help texts: "12c508|12c509|...", made
// from the rows when the program is compiled.
namespace device_names {
constexpr std::size_t text_size() {
  std::size_t size = 0;
  for (const DeviceFacts& d : Devices) size += std::string_view(d.cli_name).size() + 1;
  return size;  // a | after each name but the last, and the closing NUL
}
constexpr std::array<char, text_size()> text() {
  std::array<char, text_size()> names{};
  std::size_t at = 0;
  for (const DeviceFacts& d : Devices) {
    if (at != 0) names[at++] = '|';
    for (char c : std::string_view(d.cli_name)) names[at++] = c;
  }
  return names;
}
inline constexpr std::array<char, text_size()> Text = text();
}  // namespace device_names
constexpr const char* device_cli_names() { return device_names::Text.data(); }

// The configuration word's fields: bits 0-1 oscillator, bit 2 watchdog,
// bit 3 code protection off when 1, bit 4 MCLR on pin 4.
struct OscillatorFacts {
  const char* cli_name;      // "intrc"
  const char* short_name;    // "IntRC"
  const char* include_name;  // the assembler's include file: "_IntRC_OSC"
};
const OscillatorFacts& oscillator_facts(int code);  // code 0-3

// The word decoded as a summary shows it: "IntRC, WDT off, CP off, MCLR internal".
// text must hold 48 characters.
void describe_config(std::uint16_t config, char* text, int size);

// A MOVLW k (0xCkk): what a factory calibration word is.
constexpr bool is_movlw(std::uint16_t word) { return (word & 0xF00) == 0xC00; }
