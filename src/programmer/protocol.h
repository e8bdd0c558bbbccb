#pragma once
#include <cstdint>

// The serial programming protocol of the PIC12C5XX in programming mode.
constexpr std::uint16_t CmdLoadData = 2;
constexpr std::uint16_t CmdReadData = 4;
constexpr std::uint16_t CmdIncrementAddress = 6;
constexpr std::uint16_t CmdBeginProgramming = 8;
constexpr std::uint16_t CmdEndProgramming = 14;

void send_command(std::uint16_t code);
// Load Data, then the 1000 ticks the device needs after it; then_ticks more
// in the same wait, which lasts as long as the two waits one after the
// other (each of n ticks ends at a fall of n + 1), with one sleep.
void load_data(std::uint16_t word, std::uint16_t then_ticks = 0);
std::uint16_t read_data();
void program_pulse();

// The device needs a programming pulse of at least 100 us. 100 timer ticks
// are only 83.8 us, so the pulse is timed as 120 ticks (100.6 us), from the
// end of the Begin Programming frame to the start of End Programming.
constexpr std::uint16_t ProgramPulseTicks = 120;
