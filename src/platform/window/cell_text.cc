#include "platform/window/cell_text.h"

#include "platform/terminal/cp437.h"

std::string wn_cell_text(std::string_view text) { return utf8_to_cp437(text); }
