#pragma once
#include <string>
#include <string_view>

// A text from the system (a file or directory name, UTF-8 on Linux) as the
// window library's cells hold it: code page 437, one byte a character, so
// that café.hex shows as café.hex and its length is its width on the screen.
// A character the code page lacks shows as '?'.
std::string wn_cell_text(std::string_view text);
