#include "cli/commands/cli_json.h"

#include <algorithm>

#include "platform/output/output.h"

namespace {

// The last two lines for a run that a signal ends, an error event and the
// summary, made in advance so that the signal handler only fills in the
// status (three digits, 129 to 192, in two places) and writes them.
constexpr std::size_t StoppedSize = 16384;
char StoppedLines[StoppedSize];
volatile std::size_t StoppedLength = 0;  // 0: disarmed
std::size_t StoppedStatusAt[2] = {};

}  // namespace

void cli_json_write_stopped(int sig) {
  std::size_t length = StoppedLength;
  if (length == 0) return;
  StoppedLength = 0;
  const int status = 128 + sig;
  for (std::size_t at : StoppedStatusAt) {
    StoppedLines[at] = static_cast<char>('0' + status / 100 % 10);
    StoppedLines[at + 1] = static_cast<char>('0' + status / 10 % 10);
    StoppedLines[at + 2] = static_cast<char>('0' + status % 10);
  }
  // After every line written before, and never inside one.
  output_emergency_catch_up(1);
  output_emergency_write(1, StoppedLines, length);
}

namespace {

bool Enabled = false;
bool WriteFailed = false;  // a line standard output did not take
std::string EventPort;     // empty: the events carry no port

nlohmann::ordered_json& summary() {
  static nlohmann::ordered_json fields = nlohmann::ordered_json::object();
  return fields;
}

// The run's own fields (command, device, port, file, box), to which each
// chip of a loop starts again.
nlohmann::ordered_json& run_fields() {
  static nlohmann::ordered_json fields = nlohmann::ordered_json::object();
  return fields;
}

}  // namespace

void cli_json_enable() { Enabled = true; }

bool cli_json_enabled() { return Enabled; }

void cli_json_set_port(const std::string& port) {
  EventPort = port;
  summary()["port"] = port;
  cli_json_arm_stopped();
}

static std::string event_line(const nlohmann::ordered_json& given) {
  nlohmann::ordered_json event = given;
  if (!EventPort.empty() && !event.contains("port")) event["port"] = EventPort;
  // Invalid UTF-8 (a file name) is replaced, never thrown.
  return event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

void cli_json_event(const nlohmann::ordered_json& given) {
  if (!Enabled) return;
  std::string line = event_line(given);
  if (!output_write(1, line.data(), line.size())) WriteFailed = true;
}

void cli_json_arm_stopped() {
  if (!Enabled) return;
  StoppedLength = 0;
  const std::string error =
      event_line({{"event", "error"}, {"message", "the run was ended by a signal (status 130)"}});
  nlohmann::ordered_json event = {{"event", "summary"}};
  event.update(summary());
  event["result"] = "stopped";
  event["status"] = 130;
  const std::string lines = error + event_line(event);
  const std::size_t in_error = error.rfind("(status 130)");
  const std::size_t in_summary = lines.rfind("\"status\":130");
  if (in_error == std::string::npos || in_summary == std::string::npos ||
      lines.size() > StoppedSize)
    return;
  std::copy(lines.begin(), lines.end(), StoppedLines);
  StoppedStatusAt[0] = in_error + 8;
  StoppedStatusAt[1] = in_summary + 9;
  StoppedLength = lines.size();
}

bool cli_json_write_failed() { return WriteFailed; }

void cli_json_message(const char* kind, const std::string& text) {
  cli_json_event({{"event", kind}, {"message", text}});
}

nlohmann::ordered_json& cli_json_summary() { return summary(); }

void cli_json_start_run() { run_fields() = summary(); }

void cli_json_end_chip(int status) {
  nlohmann::ordered_json event = {{"event", "chip"}};
  event.update(summary());
  if (!event.contains("result")) event["result"] = status == 0 ? "ok" : "failed";
  event["status"] = status;
  cli_json_event(event);
  summary() = run_fields();
  cli_json_arm_stopped();
}

void cli_json_finish(int status) {
  StoppedLength = 0;  // the summary below is the last line
  nlohmann::ordered_json event = {{"event", "summary"}};
  event.update(summary());
  if (!event.contains("result"))
    event["result"] = status == 0   ? "ok"
                      : status == 2 ? "bad input"
                      : status == 3 ? "no box"
                                    : "failed";
  event["status"] = status;
  cli_json_event(event);
}
