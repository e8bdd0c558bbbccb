#include "cli/production/cli_sockets.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "cli/commands/cli_json.h"
#include "cli/options/exit_status.h"
#include "cli/production/cli_loop.h"
#include "platform/output/output.h"
#include "platform/station/station_sockets.h"

namespace {

struct Socket {
  int lpt = 0;
  StationChild child;
  std::string output;  // what it wrote that is not a whole line yet
  std::string report;
  bool output_closed = false;
  bool report_closed = false;
  bool waiting = false;  // a chip done, the next one asked for
  bool ended = false;
  int worst = ExitOk;
};

// Passes on the whole lines of what s wrote, its port in front; at its end,
// the rest too.
void pass_on(Socket& s) {
  // A bell (a failed chip) is the terminal's, not a line's.
  std::size_t bell;
  while ((bell = s.output.find('\a')) != std::string::npos) {
    s.output.erase(bell, 1);
    output_write(2, "\a", 1);
  }
  std::size_t start = 0, newline;
  while ((newline = s.output.find('\n', start)) != std::string::npos) {
    output_printf(2, "LPT%d: %.*s\n", s.lpt, static_cast<int>(newline - start),
                  s.output.c_str() + start);
    start = newline + 1;
  }
  s.output.erase(0, start);
  if (s.output_closed && !s.output.empty()) {
    output_printf(2, "LPT%d: %s\n", s.lpt, s.output.c_str());
    s.output.clear();
  }
}

// Takes the report lines of s: "STATUS next" for a chip done and the next
// one asked for, "STATUS last" for its last chip, "WORST end" when it has
// finished.
void take_reports(Socket& s, int* passed, int* failed) {
  std::size_t newline;
  while ((newline = s.report.find('\n')) != std::string::npos) {
    std::string line = s.report.substr(0, newline);
    s.report.erase(0, newline + 1);
    int status = std::atoi(line.c_str());
    if (line.find(" end") != std::string::npos) {
      s.ended = true;
      s.worst = status;
    } else {
      s.waiting = line.find(" next") != std::string::npos;
      (status == ExitOk ? *passed : *failed) += 1;
    }
  }
  if (s.report_closed) s.ended = true;
}

// Waits until every socket either asks for its next chip or has ended, and
// its output has come with it (the output is written before the report).
bool wait_round(Socket* sockets, int* passed, int* failed) {
  for (;;) {
    bool all = true;
    for (int i = 0; i < 2; ++i) {
      Socket& s = sockets[i];
      if (!(s.waiting || (s.ended && s.output_closed))) all = false;
    }
    if (all) return true;
    int fds[4] = {sockets[0].child.output, sockets[0].child.report, sockets[1].child.output,
                  sockets[1].child.report};
    std::string texts[4];
    bool closed[4] = {sockets[0].output_closed, sockets[0].report_closed, sockets[1].output_closed,
                      sockets[1].report_closed};
    bool interrupted = false;
    if (station_wait_read(fds, 4, texts, closed, &interrupted) != 0) return false;
    for (int i = 0; i < 2; ++i) {
      Socket& s = sockets[i];
      s.output += texts[2 * i];
      s.report += texts[2 * i + 1];
      s.output_closed = closed[2 * i];
      s.report_closed = closed[2 * i + 1];
      pass_on(s);
      take_reports(s, passed, failed);
    }
  }
}

}  // namespace

int run_two_sockets(const Options& o, const CliImage& image, int log_fd) {
  Socket sockets[2];
  int pids[2] = {0, 0};
  const char* trace = std::getenv("PIC8PROG_TRACE");
  for (int i = 0; i < 2; ++i) {
    sockets[i].lpt = i + 1;
    std::string error;
    int pid = station_fork(&sockets[i].child, &error);
    if (pid == 0) {
      // The socket's own process: only its port, its own trace.
      Options mine = o;
      mine.lpt = i + 1;
      mine.production.two_sockets = false;
      cli_json_set_port("LPT" + std::to_string(i + 1));
      station_set_environment(i == 0 ? "PIC8PROG_LPT2" : "PIC8PROG_LPT1", "none");
      if (trace && *trace)
        station_set_environment("PIC8PROG_TRACE",
                                std::string(trace) + ".lpt" + std::to_string(i + 1));
      return run_socket(mine, image, log_fd);
    }
    if (pid < 0) {
      output_printf(2, "pic8prog: LPT%d: %s\n", i + 1, error.c_str());
      sockets[i].output_closed = sockets[i].report_closed = sockets[i].ended = true;
      sockets[i].worst = ExitNoBox;
      continue;
    }
    pids[i] = pid;
  }
  station_forward_signals(pids, 2);
  int passed = 0, failed = 0;
  for (;;) {
    if (!wait_round(sockets, &passed, &failed)) break;
    bool any_waiting = sockets[0].waiting || sockets[1].waiting;
    if (!any_waiting) break;
    output_printf(2, "Next chips: Enter, q to stop (%d passed, %d failed)\n", passed, failed);
    bool next = read_next_chip();
    for (Socket& s : sockets) {
      if (!s.waiting) continue;
      s.waiting = false;
      if (next) {
        station_send(s.child.control, "\n");
      } else {
        station_close_child_input(&s.child);
      }
    }
  }
  int worst = ExitOk;
  nlohmann::ordered_json ends = nlohmann::ordered_json::array();
  for (Socket& s : sockets) {
    station_close_child_input(&s.child);
    int status = s.worst;
    if (s.child.pid > 0) status = std::max(status, station_wait_child(s.child.pid));
    station_close_child_pipes(&s.child);
    worst = std::max(worst, status);
    ends.push_back({{"port", "LPT" + std::to_string(s.lpt)}, {"status", status}});
  }
  // The parent's summary is the line's: both ports, each with its status.
  cli_json_summary()["port"] = "LPT1,LPT2";
  cli_json_summary()["sockets"] = ends;
  if (o.production.loop)
    output_printf(2, "%d chip%s: %d passed, %d failed\n", passed + failed,
                  passed + failed == 1 ? "" : "s", passed, failed);
  return worst;
}
