#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The configuration word written with the names of the assembler's include
// file, as a source file's __CONFIG line gives it: "_IntRC_OSC & _WDT_OFF &
// _CP_OFF & _MCLRE_OFF", joined by '&' or ',', in any case. Each name clears
// its field's bits as the assembler's AND does; a field not named keeps the
// erased word's ones. False, with why, for a name that is none of them or a
// field named twice.
bool parse_config_names(std::string_view text, std::uint16_t* word, std::string* why);
