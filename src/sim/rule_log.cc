#include "sim/rule_log.h"

#include <cinttypes>
#include <cstdio>

std::string sim_format_us(std::uint64_t ns) {
  char text[40];
  std::snprintf(text, sizeof text, "%" PRIu64 ".%03" PRIu64 " us", ns / 1000, ns % 1000);
  return text;
}

void sim_log_rule(SimRuleLog* log, std::uint64_t t_ns, std::string_view text) {
  if (log->lines.size() > SimRuleLogLimit) return;
  if (log->lines.size() == SimRuleLogLimit) {
    log->lines.push_back("at " + sim_format_us(t_ns) + ": more rules broken, log stopped");
    return;
  }
  log->lines.push_back("at " + sim_format_us(t_ns) + ": " + std::string(text));
}
