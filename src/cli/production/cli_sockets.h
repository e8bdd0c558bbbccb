#pragma once
#include "cli/commands/cli_commands.h"
#include "cli/options/cli_options.h"

// -p lpt1,lpt2: both sockets at once, one process per port. Each process
// runs the chips of its port as a single socket would, with its own timing,
// real-time scope and box-off guard, and only its own port attached; this
// process drives no port. Every line they write is passed on with its port
// in front ("LPT1: ..."), --loop asks once for both sockets' next chips, and
// the exit status is the worst of the two.
int run_two_sockets(const Options& o, const CliImage& image, int log_fd);
