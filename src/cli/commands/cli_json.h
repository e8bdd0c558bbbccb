#pragma once
#include <nlohmann/json.hpp>
#include <string>

// --json: one JSON object a line on standard output, each with an "event":
// "phase", "warning", "refused", "error", and at the end one "summary" with
// the result and the exit status. Lines go through the writer that never
// blocks while a box is on.

void cli_json_enable();
bool cli_json_enabled();
// Writes event as one line (when --json is on).
void cli_json_event(const nlohmann::ordered_json& event);
// Whether standard output failed to take a line.
bool cli_json_write_failed();
// A message said on standard error, as an event of kind: "pic8prog: " is not
// part of it.
void cli_json_message(const char* kind, const std::string& text);
// In one socket's process of two: every event and the summary carry its port
// ("LPT2"), so that a script tells the two sockets' chips apart.
void cli_json_set_port(const std::string& port);
// The summary's fields, gathered as the command goes.
nlohmann::ordered_json& cli_json_summary();
// Chip after chip: the fields gathered so far are the run's, to which the
// summary goes back after each chip.
void cli_json_start_run();
// One chip of a loop done: its own record, a "chip" event of the fields it
// gathered with its status, and the summary back to the run's fields, so
// that nothing of one chip is said of the next.
void cli_json_end_chip(int status);
// Writes the summary with the exit status; its result when none was set:
// "ok" for status 0, "bad input" for 2, "no box" for 3, else "failed".
void cli_json_finish(int status);
