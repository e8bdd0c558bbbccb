#pragma once
#include <string>
#include <string_view>

// pic8prog with arguments: one device operation or inquiry, no screen, an
// exit status for scripts and production lines.
constexpr int ExitOk = 0;
constexpr int ExitChipFailed = 1;  // not blank, verify differences
constexpr int ExitBadInput = 2;    // a bad command line or file
constexpr int ExitNoBox = 3;       // no programmer box, or a port that cannot be used

// --slow N, --algorithm classic|maker, --overprogram K and --box BOX (each
// "--name VALUE" or "--name=VALUE", at most once) alone: the full-screen
// program with a slowed link, another pulse loop or another box. 0 when argv
// holds only such options (ScreenSlowdown, ScreenPulseRules and *box are
// then set), -1 when it is a command line.
int screen_options(int argc, char** argv, std::string* box);
// N of --slow: 0, or -1 when text is not a whole number from 1 to 100.
int parse_slowdown(std::string_view text, int* out);

// The box the ports drive: named (--box), else PIC8PROG_BOX, else classic.
// ExitOk, or ExitBadInput with the definition's fault said on standard
// error (and in *problem); either way before any port is touched.
int choose_box(const std::string& named, std::string* problem = nullptr);

// Runs the command that argv names and returns the exit status.
int run_command_line(int argc, char** argv);
