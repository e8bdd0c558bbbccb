#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What is in the simulated box: the device in its socket, where the chip is
// kept between runs, and the faults that tests and demonstrations ask for.
//
// Locations are named by their address in programming mode: program memory
// 0x000 .. last word, the user IDs 0x200-0x203 (12C508) or 0x400-0x403
// (12C509), the configuration word 0xFFF.

// The PIC12C5XX parts: the 12C508A and 12CE518 have the 12C508's memory,
// the 12C509A and 12CE519 the 12C509's (the CE parts' EEPROM is not on this
// interface).
enum class SimDevice { Part12C508, Part12C509, Part12C508A, Part12C509A, Part12CE518, Part12CE519 };

// The device's part number: as it is printed on the chip ("12C508") or as the
// chip= option and the chip file spell it ("12c508").
enum class SimNameCase { Lower, Upper };
const char* sim_device_name(SimDevice device, SimNameCase name_case);
// The device a name of either case gives; false when it is none.
bool sim_device_named(std::string_view name, SimDevice* device);
// The words of program memory: 512 (12C508) or 1024 (12C509), the last of
// them the calibration word.
int sim_program_words(SimDevice device);
// Whether the calibration word still reads under code protection: on the
// 12C508A, 12C509A, 12CE518 and 12CE519; the 12C508 and 12C509 read 0 from
// 0x040 on, the calibration word included.
bool sim_calibration_readable(SimDevice device);

// One to three hex digits of either case, nothing else: the value, or -1.
int sim_parse_hex_word(std::string_view digits);

enum class SimSense { FollowsVdd, StuckHigh, StuckLow };

// The rules the chip checks a host against besides its timing: the classic
// loop's host is judged on timing alone; algorithm=maker adds the maker's
// method: at most 8 attempts at a location, then K x N further pulses (K 11,
// or overprogram=K), a Load Data before every Begin Programming, 10 ms of
// pulses on the configuration word, VPP within 9 ms of VDD.
enum class SimAlgorithm { Classic, Maker };
constexpr int SimMakerAttempts = 8;
constexpr int SimMakerOverprogram = 11;
constexpr int SimMaxOverprogram = 30;

// A location that takes its word only after this many good pulses.
struct SimSlowLocation {
  std::uint16_t address = 0;
  int pulses = 1;
};

struct SimOptions {
  SimDevice device = SimDevice::Part12C508;
  std::string file;      // empty: the chip lives in memory only
  bool no_chip = false;  // empty socket
  SimSense sense = SimSense::FollowsVdd;
  std::vector<SimSlowLocation> slow;  // pulses=ADDR:N
  std::vector<std::uint16_t> stuck;   // stuck=ADDR: never programs
  std::uint16_t calibration = 0xC80;  // last program word of a blank chip
  // notify-fd=FD,notify-at=ADDR: when the first programming pulse at ADDR
  // begins, the box tells descriptor FD (a socket) and holds the chip there.
  int notify_fd = -1;            // -1: no one is told
  int notify_at = -1;            // the location, -1 with notify_fd
  int latency_us = 0;            // latency=US: the least time of each port access
  std::uint64_t sense_drop = 0;  // sense-drop=N: the supply goes after access N; 0 never
  std::string log;               // log=PATH: the rule log written out for the user
  SimAlgorithm algorithm = SimAlgorithm::Classic;  // algorithm=classic|maker
  int overprogram = SimMakerOverprogram;           // overprogram=K, with algorithm=maker
};

constexpr int SimMaxPulses = 1000;
constexpr std::uint64_t SimMaxAccesses = 999999999;

// Parses the text after "sim:", comma-separated key=value items:
//   chip=12c508|12c509|12c508a|12c509a|12ce518|12ce519   file=PATH   nochip   sense=vdd|high|low
//   pulses=ADDR:N (repeatable)   stuck=ADDR (repeatable)   cal=WORD
//   latency=US   sense-drop=ACCESSES   log=PATH   algorithm=classic|maker
//   overprogram=K (1-30)
//   notify-fd=FD,notify-at=ADDR (both or neither)
// ADDR and WORD are hex, with or without 0x; N is decimal, 1 .. SimMaxPulses,
// and so is US, microseconds; ACCESSES is decimal, 1 .. SimMaxAccesses; FD
// is decimal.
// Empty text gives the defaults. Returns 0, or -1 with a message in *error
// (out is then left as the defaults).
int sim_parse_options(std::string_view text, SimOptions* out, std::string* error);

// A production line on the simulated box puts a new chip in the socket for
// each chip of a run: without file=, a blank one; with a file= holding "%d",
// the chip kept in that file with the chip's number (from 1) in place of
// every "%d" (file=chip-%d.txt: chip-1.txt, chip-2.txt, ...). A file= without
// "%d" is the one chip of every run.
bool sim_file_is_pattern(std::string_view file);
std::string sim_chip_file_for(std::string_view pattern, int number);
