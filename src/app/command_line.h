#pragma once

// pic8prog with arguments: one device operation or inquiry, no screen, an
// exit status for scripts and production lines.
constexpr int ExitOk = 0;
constexpr int ExitChipFailed = 1;  // not blank, verify differences
constexpr int ExitBadInput = 2;    // a bad command line or file
constexpr int ExitNoBox = 3;       // no programmer box, or a port that cannot be used

// Runs the command that argv names and returns the exit status.
int run_command_line(int argc, char** argv);
