#pragma once
#include <string>

#include "app/cli_options.h"
#include "app/cli_progress.h"
#include "files/file_image.h"
#include "model/checksum.h"
#include "programmer/engine.h"

// The command line's device commands: each runs one job of the engine and
// says what came of it on standard error. Each returns the exit status.

// The image the command line works on: its own, not the screen's records.
struct CliImage {
  FileImage file;
  const DeviceFacts* device = nullptr;
  // The SHA-256 of the bytes that were loaded, taken as they were loaded;
  // empty without a file.
  std::string sha256;
  std::uint16_t checksum() const {
    return image_checksum(file.words, file.config, file.user_code, *device);
  }
};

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
// Said in each summary after the user ID (", serial 0005"), until changed.
void set_summary_note(const std::string& note);
// The next summary's time counts from now (the next chip of a run).
void restart_command_clock();
// A trace that had to stop during a job, said once at the end; empty when
// none did.
std::string take_job_trace_notice();
