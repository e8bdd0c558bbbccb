#pragma once
#include <string>

#include "cli/commands/cli_image.h"
#include "cli/commands/cli_progress.h"
#include "cli/options/cli_options.h"
#include "programmer/engine.h"

// The command line's device commands: each runs one job of the engine and
// says what came of it on standard error. Each returns the exit status.

// Reads o.file into *image for o's device, with the options' configuration
// and user ID over the file's.
int load_file(const Options& o, CliImage* image);
// ports: what is attached to each port, and whether a box answers there.
int list_ports(const Options& o);
int run_blank(const Options& o, CliProgress& progress);
int run_program(const Options& o, CliImage& image, CliProgress& progress);
int run_verify(const Options& o, CliImage& image, CliProgress& progress);
// Whether read may write o.file, looked at before the port is touched: a
// file there (in any letter case) or a link to nothing is written over only
// with --force, and the file's directory must take a new file (a temporary
// one made and removed there). ExitOk, or ExitBadInput said.
int check_read_destination(const Options& o);
int run_read(const Options& o, CliProgress& progress);
// What the last device job returned, for a production record.
const DeviceResult& last_job_result();
// A trace that had to stop during a job, said once at the end; empty when
// none did.
std::string take_job_trace_notice();
