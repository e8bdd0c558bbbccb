#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/options/cli_production.h"
#include "model/device_image.h"
#include "model/devices.h"
#include "programmer/pulse_rules.h"

// The command line as it was given: its options and its command.

// A configuration field given on the command line: mask and value within
// ConfigWord.
struct ConfigPart {
  std::uint16_t mask = 0;
  std::uint16_t value = 0;
};

// How progress shows on standard error: Auto is a bar on a terminal, lines
// otherwise.
enum class ProgressStyle { Auto, Bar, Lines, None };

// The file format --format names: None when it is not given (the name's
// extension decides).
enum class NamedFormat { None, Hex, Obj };

// Everything the command line says.
struct Options {
  const DeviceFacts* device = &device_facts(Pic12C508);
  int lpt = 1;
  bool has_config = false;
  std::uint16_t config = 0;
  ConfigPart parts[4];  // osc, wdt, cp, mclr
  bool has_id = false;
  std::uint16_t id[4] = {};
  bool quiet = false;
  bool force = false;
  bool add = false;  // program a chip that is not blank, or reads empty
  int slow = 1;
  std::string box;   // --box: a box definition's name or file; empty: PIC8PROG_BOX, else classic
  PulseRules rules;  // --algorithm and --overprogram
  bool port_test = false;  // ports --test
  bool rehearse = false;   // program with VPP off, on a simulated blank chip's answers
  ProductionOptions production;
  bool json = false;  // events and a summary as JSON lines on standard output
  ProgressStyle progress = ProgressStyle::Auto;
  NamedFormat format = NamedFormat::None;  // --format; None: by the name
  std::string command;
  std::string file;  // "-": standard input, or standard output for read
};

// --slow N, --algorithm classic|maker, --overprogram K and --box BOX (each
// "--name VALUE" or "--name=VALUE", at most once) alone: the full-screen
// program with a slowed link, another pulse loop or another box. 0 when argv
// holds only such options (ScreenSlowdown, ScreenPulseRules and *box are
// then set), -1 when it is a command line.
int screen_options(int argc, char** argv, std::string* box);
// N of --slow: 0, or -1 when text is not a whole number from 1 to 100.
int parse_slowdown(std::string_view text, int* out);

// Parses argv into *o. Returns 0, or the exit status of a refused command
// line (the reason said on standard error); *done when --help or --version
// has been answered and nothing more is to be done.
int parse_command_line(int argc, char** argv, Options* o, bool* done);

// Refuses a command line: says why on standard error, with the hint to
// --help, keeps it for cli_usage_problem and returns ExitBadInput.
int cli_refuse_usage(const std::string& why);
// Why the command line was refused, as it was said.
const std::string& cli_usage_problem();
// Whether the command line asks for --json, even one that was refused.
bool cli_json_asked(int argc, char** argv);
