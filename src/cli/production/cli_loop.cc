#include "cli/production/cli_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "cli/commands/cli_json.h"
#include "cli/commands/cli_summary.h"
#include "cli/options/exit_status.h"
#include "cli/production/cli_log.h"
#include "cli/production/cli_serial.h"
#include "model/checksum.h"
#include "platform/exit/exit_guard.h"
#include "platform/output/output.h"
#include "platform/ports/ports.h"
#include "platform/station/station_sockets.h"
#include "platform/terminal/line_terminal.h"

namespace {

struct ChipEnd {
  int status = ExitOk;
  bool ends_run = false;  // the log or the serial file failed: no further chip
};

using Clock = std::chrono::steady_clock;

// One chip: its number taken, the command run, the number used or given
// back, the record written.
ChipEnd run_chip(const Options& o, const CliImage& base, SerialNumbers* serials, int log_fd) {
  const ProductionOptions& p = o.production;
  ChipEnd end;
  CliImage image = base;
  unsigned number = 0;
  std::string error;
  if (p.serial) {
    if (serials->take(&number, &error) != 0) {
      output_printf(2, "pic8prog: %s; the chip was not touched\n", error.c_str());
      return {ExitBadInput, true};
    }
    if (p.serial_at >= 0) {
      serial_into_words(number, p.serial_at, image.file.words);
    } else {
      serial_into_user_id(number, image.file.user_code);
    }
    set_summary_note(", serial " + serial_text(number));
  }
  // What every record of this chip says; a signal that ends the run while
  // the chip is worked on writes it as stopped.
  ChipRecord r;
  r.command = o.command;
  r.lpt = o.lpt;
  r.simulated = ports_lpt_simulated(o.lpt);
  r.device = o.device;
  // The record of a run that a signal ends names the rules it ran under too.
  r.result.rules = o.rules;
  if (o.command != "blank") r.file = o.file;
  r.file_sha256 = base.sha256;
  r.has_image = o.command == "program" || o.command == "verify";
  r.words = image.file.words;
  r.config = image.file.config;
  r.user_code = image.file.user_code;
  r.has_serial = p.serial;
  r.serial = number;
  r.has_lot = p.has_lot;
  r.lot = p.lot;
  if (log_fd >= 0) arm_stopped_record(log_fd, r);
  restart_command_clock();
  Clock::time_point start = Clock::now();
  ChipRecorder progress(o);
  if (o.command == "blank") end.status = run_blank(o, progress);
  if (o.command == "program") end.status = run_program(o, image, progress);
  if (o.command == "verify") end.status = run_verify(o, image, progress);
  if (o.command == "read") end.status = run_read(o, progress);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // A simulated chip that is not in its file did not get what was done to it.
  std::string unsaved = ports_save_problem();
  if (!unsaved.empty()) {
    output_printf(2, "pic8prog: %s\n", unsaved.c_str());
    if (end.status == ExitOk) end.status = ExitChipFailed;
  }
  const DeviceResult& result = last_job_result();
  // The chip's own status, for its record: a serial file that fails after
  // the chip verified does not make the chip a failed one.
  const int chip_status = end.status;
  std::string serial_problem;
  if (p.serial) {
    bool good = end.status == ExitOk;
    bool in_place = false;
    if (serials->finish(number, good, &error, &in_place) != 0) {
      if (good) {
        // The chip holds its number whatever the file says: the operator
        // must know which, and no later chip may get it.
        serial_problem = "serial " + serial_text(number) + " is in the chip on LPT" +
                         std::to_string(o.lpt) + ", which verified, but the serial file was not " +
                         "updated: " + error +
                         (in_place ? " (its line now says used)"
                                   : " (mark it used in the file before the next run)");
      } else {
        serial_problem = "the serial file was not updated: " + error + " (serial " +
                         serial_text(number) +
                         " was not used: it is free again once this run has ended)";
      }
      output_printf(2, "pic8prog: %s; the run ends here\n", serial_problem.c_str());
      end = {std::max(end.status, ExitBadInput), true};
    } else if (!good) {
      output_printf(2, "pic8prog: serial %s was not used: the next good chip gets it\n",
                    serial_text(number).c_str());
    }
  }
  if (log_fd >= 0) {
    r.config = image.file.config;
    if (progress.compared) {
      r.has_chip_checksum = true;
      r.chip_checksum =
          image_checksum(progress.words, static_cast<std::uint16_t>(progress.config & 0x1F),
                         progress.user_code, *o.device);
    }
    r.result = result;
    r.reason = progress.reason;
    if (r.reason.empty() && !unsaved.empty()) r.reason = unsaved;
    if (r.reason.empty()) r.reason = serial_problem;
    r.status = chip_status;
    r.seconds = seconds;
    if (append_chip_record(log_fd, r, &error) != 0) {
      output_printf(2, "pic8prog: the log cannot be written: %s; the run ends here\n",
                    error.c_str());
      end = {std::max(end.status, ExitBadInput), true};
    }
  }
  return end;
}

}  // namespace

bool read_next_chip() {
  // At a terminal one key answers: q (or Esc, Ctrl-C, Ctrl-D) stops, Enter
  // goes on, anything else is not an answer. The box is off meanwhile, so
  // the wait may be as long as the user's.
  std::string why;
  if (line_terminal_open(&why) == 0) {
    bool next = false;
    for (;;) {
      KeyCode key = line_terminal_key(1000);
      if (key == 0) continue;
      const int ascii = key & 0xFF;
      if (key == KeyEnter) {
        next = true;
        break;
      }
      if (key == LineTerminalLost || key == KeyEsc || key == KeyCtrlC || ascii == 'q' ||
          ascii == 'Q' || ascii == 0x04)
        break;
    }
    line_terminal_close();
    return next;
  }
  // Lines from a file or a pipe: one line is one answer, however long: the
  // rest of it is read and dropped, never taken for more Enters.
  int first = std::getc(stdin);
  if (first == EOF) return false;
  for (int c = first; c != '\n'; c = std::getc(stdin))
    if (c == EOF) break;
  return first != 'q' && first != 'Q';
}

int run_socket(const Options& o, const CliImage& image, int log_fd) {
  exit_guard_install();
  ports_open_from_environment(PortDefaults::RealOnly);
  std::string trace = ports_trace_problem();
  if (!trace.empty()) output_printf(2, "pic8prog: %s\n", trace.c_str());
  if (ports_lpt_simulated(o.lpt)) cli_json_summary()["box"] = "simulated";
  const ProductionOptions& p = o.production;
  SerialNumbers serials(p.serial_start, p.serial_step, p.serial_file);
  int worst = ExitOk;
  int passed = 0, failed = 0;
  if (p.loop) cli_json_start_run();
  for (int chip = 1;; ++chip) {
    if (chip > 1) {
      std::string problem = ports_next_chip(chip);
      if (!problem.empty()) {
        output_printf(2, "pic8prog: %s; the run ends here\n", problem.c_str());
        worst = std::max(worst, ExitBadInput);
        break;
      }
    }
    ChipEnd end = run_chip(o, image, &serials, log_fd);
    worst = std::max(worst, end.status);
    (end.status == ExitOk ? passed : failed) += 1;
    if (p.loop) cli_json_end_chip(end.status);
    bool more = p.loop && !end.ends_run;
    if (more && end.status != ExitOk) output_printf(2, "\a");
    if (station_in_socket()) {
      station_report(std::to_string(end.status) + (more ? " next" : " last"));
    } else if (more) {
      output_printf(2, "Next chip: Enter, q to stop (%d passed, %d failed)\n", passed, failed);
    }
    if (!more || !read_next_chip()) break;
  }
  std::string stopped = take_job_trace_notice();
  if (!stopped.empty()) output_printf(2, "pic8prog: %s\n", stopped.c_str());
  if (station_in_socket()) {
    station_report(std::to_string(worst) + " end");
  } else if (p.loop) {
    output_printf(2, "%d chip%s: %d passed, %d failed\n", passed + failed,
                  passed + failed == 1 ? "" : "s", passed, failed);
  }
  if (p.loop) {
    // The run's summary counts its chips; each chip's own is its event.
    cli_json_summary()["chips"] = passed + failed;
    cli_json_summary()["passed"] = passed;
    cli_json_summary()["failed"] = failed;
  }
  return worst;
}
