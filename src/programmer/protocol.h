#pragma once
#include <cstdint>

// The serial programming protocol of the PIC12C5XX in programming mode.
constexpr std::uint16_t CmdLoadData = 2;
constexpr std::uint16_t CmdReadData = 4;
constexpr std::uint16_t CmdIncrementAddress = 6;
constexpr std::uint16_t CmdBeginProgramming = 8;
constexpr std::uint16_t CmdEndProgramming = 14;

void send_command(std::uint16_t code);
void load_data(std::uint16_t word);
std::uint16_t read_data();
void program_pulse();

// The device needs a programming pulse of at least 100 us. 100 timer ticks
// are only 83.8 us, so the pulse is timed as 120 ticks (100.6 us), from the
// end of the Begin Programming frame to the start of End Programming.
constexpr std::uint16_t ProgramPulseTicks = 120;
