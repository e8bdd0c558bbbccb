#pragma once
#include "cli/commands/cli_image.h"
#include "cli/options/cli_options.h"

// blank, program and verify on a production line: a serial number and a log
// record for each chip, chip after chip with --loop, two sockets at once.

// The whole run, from the checks made before any chip is touched (the
// serial words, the log, the serial file) to the last chip. The ports are
// not open yet. The exit status is the worst of the chips'.
int run_production(const Options& o, const CliImage& image);
