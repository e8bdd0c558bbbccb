#pragma once
#include <string>

#include "cli/options/exit_status.h"

// pic8prog with arguments: one device operation or inquiry, no screen, an
// exit status for scripts and production lines.

// The box the ports drive: named (--box), else PIC8PROG_BOX, else classic.
// ExitOk, or ExitBadInput with the definition's fault said on standard
// error (and in *problem); either way before any port is touched.
int choose_box(const std::string& named, std::string* problem = nullptr);

// Runs the command that argv names and returns the exit status.
int run_command_line(int argc, char** argv);
