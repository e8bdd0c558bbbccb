#include "cli/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/box/off_command.h"
#include "cli/box/port_doctor.h"
#include "cli/commands/cli_commands.h"
#include "cli/commands/cli_info.h"
#include "cli/commands/cli_json.h"
#include "cli/commands/cli_stdio.h"
#include "cli/commands/rehearsal.h"
#include "cli/production/cli_production_run.h"
#include "files/load_file.h"
#include "platform/box/box_file.h"
#include "platform/dos/dos.h"
#include "platform/exit/exit_guard.h"
#include "platform/ports/ports.h"
#include "platform/ports/trace.h"

namespace {

// Standard output flushed: a listing or a JSON line that could not be
// written is a failure, whatever the command.
int flushed(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || cli_json_write_failed()) {
    std::fprintf(stderr, "pic8prog: can't write to standard output\n");
    return status > ExitBadInput ? status : ExitBadInput;
  }
  return status;
}

// The JSON of a refused command line: its error and the summary.
int refused_in_json(int argc, char** argv, int status) {
  if (!cli_json_asked(argc, argv)) return status;
  cli_json_enable();
  cli_json_message("error", cli_usage_problem());
  cli_json_finish(status);
  return status;
}

// PIC8PROG_TRACE naming read's own output would have the trace and the image
// write over each other: refused before either is opened.
bool trace_is_output(const Options& o) {
  const char* trace = std::getenv("PIC8PROG_TRACE");
  if (o.command != "read" || trace == nullptr || *trace == '\0') return false;
  const std::string name = file_label(o.file, true);
  if (!dos_same_file(trace, is_standard_stream(o.file) ? "/dev/stdout" : o.file.c_str()))
    return false;
  std::fprintf(stderr, "pic8prog: %s: PIC8PROG_TRACE names the file read would write\n",
               name.c_str());
  cli_json_message("error", name + ": PIC8PROG_TRACE names the file read would write");
  return true;
}

// The simulated box is never taken for a real one: a port that has no box
// because nobody named one and its node is missing is said, with what to do,
// before anything is opened. ExitOk, or ExitNoBox said.
int check_unnamed_ports(const Options& o) {
  for (int lpt = 1; lpt <= 2; ++lpt) {
    if (lpt != o.lpt && !o.production.two_sockets) continue;
    std::string problem = ports_unnamed_default_problem(lpt);
    if (problem.empty()) continue;
    std::string text = "LPT" + std::to_string(lpt) + ": " + problem;
    std::fprintf(stderr, "pic8prog: %s\n", text.c_str());
    cli_json_message("error", text);
    return ExitNoBox;
  }
  return ExitOk;
}

int run_device_command(const Options& o) {
  int status = ExitOk;
  if (o.command == "read" && file_format(o.file, o.format) == ImageFormat::None) {
    std::fprintf(stderr, "pic8prog: %s: File must be .HEX or .OBJ\n", o.file.c_str());
    cli_json_message("error", o.file + ": File must be .HEX or .OBJ");
    return ExitBadInput;
  }
  if (trace_is_output(o)) return ExitBadInput;
  if (o.command == "read" && (status = check_read_destination(o)) != ExitOk) return status;
  CliImage image;
  image.device = o.device;
  if (o.command == "program" || o.command == "verify") {
    if ((status = load_file(o, &image)) != ExitOk) return status;
  }
  if (o.command != "ports" && (status = check_unnamed_ports(o)) != ExitOk) return status;
  // Serial numbers, a log, chip after chip, two sockets.
  if (o.production.wanted()) return run_production(o, image);

  exit_guard_install();
  ports_open_from_environment(PortDefaults::RealOnly);
  std::string trace = ports_trace_problem();
  if (!trace.empty()) std::fprintf(stderr, "pic8prog: %s\n", trace.c_str());
  if (o.command == "ports") return o.port_test ? run_port_doctor(o.lpt) : list_ports(o);
  if (ports_lpt_simulated(o.lpt)) cli_json_summary()["box"] = "simulated";

  if (o.rehearse && (status = start_rehearsal(o)) != ExitOk) return status;
  CliProgress progress(o);
  if (o.command == "blank") status = run_blank(o, progress);
  if (o.command == "program") status = run_program(o, image, progress);
  if (o.rehearse && status != ExitNoBox) {
    // A failed run is still judged: its timing may be why it failed.
    int judged = end_rehearsal(o);
    if (status == ExitOk) status = judged;
  }
  if (o.command == "verify") status = run_verify(o, image, progress);
  if (o.command == "read") status = run_read(o, progress);
  std::string stopped = take_job_trace_notice();
  if (stopped.empty()) stopped = trace_take_notice();
  if (!stopped.empty()) std::fprintf(stderr, "pic8prog: %s\n", stopped.c_str());
  // A simulated chip that is not in its file did not get what was done to it.
  std::string unsaved = ports_save_problem();
  if (!unsaved.empty()) std::fprintf(stderr, "pic8prog: %s\n", unsaved.c_str());
  return unsaved.empty() || status != ExitOk ? status : ExitChipFailed;
}

}  // namespace

int choose_box(const std::string& named, std::string* problem) {
  std::string name = named;
  if (name.empty()) {
    const char* env = std::getenv("PIC8PROG_BOX");
    name = env && *env ? env : "classic";
  }
  BoxDefinition box;
  std::string error;
  if (box_definition_load(name, &box, &error) != 0) {
    std::string text = (named.empty() ? "PIC8PROG_BOX: " : "--box: ") + error;
    std::fprintf(stderr, "pic8prog: %s\n", text.c_str());
    if (problem) *problem = text;
    return ExitBadInput;
  }
  ports_use_box(box);
  return ExitOk;
}

int run_command_line(int argc, char** argv) {
  Options o;
  bool done = false;
  int status = parse_command_line(argc, argv, &o, &done);
  if (done) return status;
  if (status != ExitOk) return flushed(refused_in_json(argc, argv, status));
  // The box before anything that could touch a port.
  std::string box_problem;
  if (o.command != "info" && (status = choose_box(o.box, &box_problem)) != ExitOk) {
    if (o.json) {
      cli_json_enable();
      cli_json_message("error", box_problem);
      cli_json_finish(status);
    }
    return flushed(status);
  }
  if (o.command == "off") {
    // off reads its own options: one it refuses is said in --json too.
    status = run_off_command(argc, argv);
    return flushed(status == ExitBadInput ? refused_in_json(argc, argv, status) : status);
  }
  if (o.command == "info") return flushed(run_info(o.file, o.format, *o.device, o.json));
  if (o.json && o.command != "ports") {
    cli_json_enable();
    nlohmann::ordered_json& fields = cli_json_summary();
    fields["command"] = o.command;
    fields["device"] = o.device->name;
    fields["port"] = "LPT" + std::to_string(o.lpt);
    if (!o.file.empty()) fields["file"] = o.file;
    // Named from the start, so that a run refused or ended early says them.
    fields["algorithm"] = pulse_algorithm_name(o.rules.algorithm);
    fields["overprogram"] = o.rules.overprogram;
    cli_json_arm_stopped();
    exit_guard_last_words(cli_json_write_stopped);
  }
  status = run_device_command(o);
  cli_json_finish(status);
  return flushed(status);
}
