#pragma once
#include "cli/commands/cli_commands.h"
#include "cli/options/cli_options.h"

// The chips of one socket on a production line: a serial number and a log
// record for each chip, chip after chip with --loop.

// One socket's chips on port o.lpt, with the log already open (-1: none):
// the run of a single socket, or of one socket's process of two.
int run_socket(const Options& o, const CliImage& image, int log_fd);

// Reads the answer to "Next chip": false for q or the end of input.
bool read_next_chip();
