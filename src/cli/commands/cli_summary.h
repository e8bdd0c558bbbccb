#pragma once
#include <string>

#include "cli/commands/cli_image.h"
#include "cli/options/cli_options.h"
#include "programmer/engine.h"

// What a device command came to, said twice over: lines on standard error
// within 80 columns, and the fields of --json's summary.

// Prints the summary: first (what was done) with the device, the port and
// the time (a first of "is ..." follows the device and port); then, for an image, its configuration
// word decoded, user ID and checksum; then note, when there is one. With -q only a note that is
// news (news) is said.
void print_summary(const Options& o, const std::string& first, const CliImage* image,
                   const std::string& note, bool news);
// The image's configuration word, user ID and checksum in --json's summary.
void json_image_fields(const CliImage& image);
// The command's result in --json's summary: the outcome, the differences
// and, for Program, the pulses.
void json_result_fields(const Options& o, const DeviceResult& result);
// The configuration word as a summary says it: "0x00A: IntRC, WDT off, CP
// off, MCLR internal".
std::string config_text(std::uint16_t config);
// Said in each summary after the user ID (", serial 0005"), until changed.
void set_summary_note(const std::string& note);
// The next summary's time counts from now (the next chip of a run).
void restart_command_clock();
