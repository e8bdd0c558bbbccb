#include "cli/commands/cli_json.h"

#include "platform/output/output.h"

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
}

void cli_json_event(const nlohmann::ordered_json& given) {
  if (!Enabled) return;
  nlohmann::ordered_json event = given;
  if (!EventPort.empty() && !event.contains("port")) event["port"] = EventPort;
  // Invalid UTF-8 (a file name) is replaced, never thrown.
  std::string line =
      event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  if (!output_write(1, line.data(), line.size())) WriteFailed = true;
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
}

void cli_json_finish(int status) {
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
