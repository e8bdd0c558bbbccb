#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The Unicode character that shows a code page 437 byte.
char32_t cp437_unicode(std::uint8_t byte);
// A run of code page 437 bytes as UTF-8.
std::string cp437_to_utf8(std::string_view bytes);
