#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The rules a host broke, one line each with the time ("at 1234.567 us: ...").
// A host gone wrong can break a rule on every clock edge, so the log stops at
// SimRuleLogLimit lines with a last line that says so.
constexpr std::size_t SimRuleLogLimit = 1000;

struct SimRuleLog {
  std::vector<std::string> lines;
};

void sim_log_rule(SimRuleLog* log, std::uint64_t t_ns, std::string_view text);
// Microseconds with three decimals, for the log's texts.
std::string sim_format_us(std::uint64_t ns);
