#pragma once
#include <cstdint>

#include "platform/window/window.h"

// Blank check, Read device, Program and Verify.
int blank_check();
void read_device();
int program_word(std::uint16_t word);
int program_config_word(std::uint16_t value);
int program_memory(WindowHandle window);
int compare_device(WindowHandle window);
void verify_device();
// 1 Blank check, 2 Read device, 3 Program, 4 Verify.
void run_program_item(int item);
