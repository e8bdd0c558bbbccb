#pragma once
#include <string>

// The command line's options and commands as data: getopt's table, the
// usage text of --help and the shell completions are all made from these.

// Codes of the options that have no short letter.
enum CliLongOnly {
  OptConfig = 256,
  OptOsc,
  OptWdt,
  OptCp,
  OptMclr,
  OptId,
  OptForce,
  OptAdd,
  OptSlow,
  OptJson,
  OptProgress,
  OptTest,
  OptRehearse,
  OptBox,
  OptAlgorithm,
  OptOverprogram,
  // The production line's options take their codes from 400 on
  // (cli_production.h).
};

struct CliOption {
  const char* long_name;
  char short_name;       // 0: none
  const char* argument;  // nullptr: takes none; "a|b|c": one of these words
  const char* help;      // filled into the help column
  int code;              // what getopt returns for it
  // The commands it goes with, "program verify"; nullptr: every command.
  const char* commands = nullptr;
};

struct CliCommand {
  const char* name;
  const char* argument;  // "FILE", or nullptr
  const char* help;
};

extern const CliOption CliOptions[];
extern const int CliOptionCount;
extern const CliCommand CliCommands[];
extern const int CliCommandCount;

// Whether the option goes with command.
bool cli_option_goes_with(const CliOption& option, const std::string& command);
// The option taking code, or nullptr.
const CliOption* cli_option_by_code(int code);
// --help's text.
std::string cli_usage();
// The choices of an argument "a|b|c" one by one: "" when it is not a choice
// (a number, a word of hex digits).
bool cli_argument_is_choice(const char* argument);
