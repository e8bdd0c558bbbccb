#pragma once
#include "app/cli_commands.h"
#include "app/cli_options.h"

// blank, program and verify on a production line: a serial number and a log
// record for each chip, chip after chip with --loop, two sockets at once.

// The whole run, from the checks made before any chip is touched (the
// serial words, the log, the serial file) to the last chip. The ports are
// not open yet. The exit status is the worst of the chips'.
int run_production(const Options& o, const CliImage& image);

// One socket's chips on port o.lpt, with the log already open (-1: none):
// the run of a single socket, or of one socket's process of two.
int run_socket(const Options& o, const CliImage& image, int log_fd);

// Reads the answer to "Next chip": false for q or the end of input.
bool read_next_chip();
