#include "trace_check.h"

#include <memory>
#include <string_view>

#include "sim/box.h"
#include "sim/options.h"

namespace {

// What each rule of the chip asks for, by a phrase of its log line.
struct RuleWants {
  const char* phrase;
  const char* wants;
};
// clang-format off
const RuleWants Wants[] = {
    {"shorter than 100 us",                "at least 100 us from Begin Programming to End Programming"},
    {"after VPP rose",                     "clock and data held low for 5 us after VPP rises"},
    {"after a command",                    "at least 1 us from the end of a command to the next frame"},
    {"VPP raised while VDD is off",        "VDD on before VPP rises"},
    {"VPP raised with the clock high",     "the clock low before and as VPP rises"},
    {"VPP raised with the data line high", "the data line driven low before and as VPP rises"},
    {"VDD switched off while VPP is on",   "VPP off before VDD"},
    {"less than 100 timer ticks",          "VDD off at least 100 timer ticks (83.8 us) after VPP"},
    {"during a programming pulse",         "End Programming before VPP or VDD goes off"},
    {"while the chip is unpowered",        "no clock edge while VDD is off"},
    {"while the chip drives it",           "the data pin released while the chip drives it"},
    {"without a Load Data",                "a Load Data before every Begin Programming"},
    {"programming attempt",                "at most 8 attempts at a location"},
    {"over-programming pulse",             "K x N further pulses after the word read back right at attempt N"},
    {"configuration word programmed for",  "at least 10 ms of pulses on the configuration word"},
    {"after VDD, later than",              "VPP within 9 ms of VDD rising"},
};
// clang-format on

std::string wants_of(std::string_view rule) {
  for (const RuleWants& w : Wants)
    if (rule.find(w.phrase) != std::string_view::npos) return w.wants;
  return "";
}

// The log line without its "at 1234.000 us: ": the trace's line says when.
std::string rule_of(const std::string& line) {
  std::size_t colon = line.find(": ");
  if (line.rfind("at ", 0) != 0 || colon == std::string::npos) return line;
  return line.substr(colon + 2);
}

struct Replay {
  std::uint16_t base;
  std::unique_ptr<SimBox> box;
};

}  // namespace

std::vector<TraceFinding> trace_check(const std::vector<TraceAccess>& accesses, TraceDevice device,
                                      SimAlgorithm algorithm, int overprogram) {
  SimOptions options;
  options.algorithm = algorithm;
  options.overprogram = overprogram;
  options.device = device;
  std::vector<Replay> boxes;
  std::vector<TraceFinding> findings;
  for (std::size_t i = 0; i < accesses.size(); ++i) {
    const TraceAccess& a = accesses[i];
    if (!a.out || (a.port & 3) != 0) continue;
    Replay* r = nullptr;
    for (Replay& each : boxes)
      if (each.base == a.port) r = &each;
    if (r == nullptr) {
      boxes.push_back({a.port, std::make_unique<SimBox>(options)});
      r = &boxes.back();
    }
    std::size_t logged = r->box->rule_log().size();
    r->box->write_data(a.value, a.t_us * 1000);
    const std::vector<std::string>& log = r->box->rule_log();
    for (std::size_t k = logged; k < log.size(); ++k) {
      std::string rule = rule_of(log[k]);
      findings.push_back({i, a.port, rule, wants_of(rule)});
    }
  }
  return findings;
}
