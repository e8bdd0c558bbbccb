#include "cli/commands/rehearsal.h"

#include <cstdio>
#include <string>

#include "cli/options/exit_status.h"
#include "model/devices.h"
#include "platform/ports/ports.h"
#include "platform/ports/rehearsal_backend.h"
#include "platform/timing/clock.h"
#include "programmer/link.h"

namespace {

constexpr std::uint64_t StretchNoticeNs = 1000000;  // a stretch past 1 ms is named
constexpr std::size_t RulesShown = 10;

// What the watch saw of the run's delays.
struct DelayRecord {
  std::uint64_t begun[3] = {};  // by LinkDelayKind
  std::uint64_t delays = 0;
  std::uint64_t short_delays = 0;
  // The delay that fell furthest below its minimum.
  LinkDelayKind worst_kind = LinkDelayKind::Wait;
  std::uint64_t worst_minimum_ns = 0;
  std::uint64_t worst_measured_ns = 0;
  std::uint64_t longest_pulse_ns = 0;
  std::uint64_t pulse_minimum_ns = 0;
  std::uint64_t stretched = 0;  // past StretchNoticeNs over the minimum
  std::uint64_t worst_stretch_ns = 0;
};

DelayRecord Record;

// n timer ticks in nanoseconds, rounded up: a delay lasted its n ticks only
// when it lasted at least this long.
std::uint64_t ticks_ns(std::uint32_t ticks) {
  return (static_cast<std::uint64_t>(ticks) * 1000000000u + 1193181) / 1193182;
}

void delay_begins(LinkDelayKind kind) { Record.begun[static_cast<int>(kind)] = clock_now_ns(); }

void delay_ends(LinkDelayKind kind, std::uint32_t minimum_ticks) {
  std::uint64_t measured = clock_now_ns() - Record.begun[static_cast<int>(kind)];
  std::uint64_t minimum = ticks_ns(minimum_ticks);
  ++Record.delays;
  if (measured < minimum) {
    if (Record.short_delays++ == 0 ||
        minimum - measured > Record.worst_minimum_ns - Record.worst_measured_ns) {
      Record.worst_kind = kind;
      Record.worst_minimum_ns = minimum;
      Record.worst_measured_ns = measured;
    }
  } else if (measured - minimum > StretchNoticeNs) {
    ++Record.stretched;
    if (measured - minimum > Record.worst_stretch_ns) Record.worst_stretch_ns = measured - minimum;
  }
  if (kind == LinkDelayKind::Pulse && measured >= Record.longest_pulse_ns) {
    Record.longest_pulse_ns = measured;
    Record.pulse_minimum_ns = minimum;
  }
}

const LinkDelayWatch Watch = {delay_begins, delay_ends};

std::string time_text(std::uint64_t ns) {
  char text[32];
  if (ns < 1000000)
    std::snprintf(text, sizeof text, "%.1f us", static_cast<double>(ns) / 1e3);
  else
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(ns) / 1e6);
  return text;
}

const char* kind_name(LinkDelayKind kind) {
  switch (kind) {
    case LinkDelayKind::FrameGap: return "a gap before a frame";
    case LinkDelayKind::Pulse: return "a programming pulse";
    default: return "a wait";
  }
}

std::string timing_line(const DelayRecord& r) {
  std::string line = "timing: ";
  if (r.short_delays == 0) {
    line += "every minimum met";
  } else {
    line += std::to_string(r.short_delays) + " of " + std::to_string(r.delays) +
            " delays shorter than their minimum, the worst " + kind_name(r.worst_kind) + " of " +
            time_text(r.worst_minimum_ns) + " that lasted " + time_text(r.worst_measured_ns);
  }
  if (r.pulse_minimum_ns)
    line += "; longest programming pulse " + time_text(r.longest_pulse_ns) + " (wanted " +
            time_text(r.pulse_minimum_ns) + ")";
  if (r.stretched == 0)
    line += "; no delay stretched past 1 ms";
  else
    line += "; " + std::to_string(r.stretched) + (r.stretched == 1 ? " delay" : " delays") +
            " stretched past 1 ms, the worst by " + time_text(r.worst_stretch_ns);
  return line;
}

}  // namespace

int start_rehearsal(const Options& o) {
  std::string error;
  std::string chip = std::string("chip=") + o.device->cli_name;
  // The simulated chip judges the run by the method it uses.
  if (o.rules.algorithm == PulseAlgorithm::Maker)
    chip += ",algorithm=maker,overprogram=" + std::to_string(o.rules.overprogram);
  if (ports_rehearse(o.lpt, chip, &error) != 0) {
    std::fprintf(stderr, "pic8prog: LPT%d: cannot rehearse: %s\n", o.lpt, error.c_str());
    return ExitNoBox;
  }
  // The port is taken now, with the box off, so that a port that cannot be
  // had is said before a run that would go nowhere.
  if (ports_lpt_switch_off(o.lpt) <= 0) {
    std::fprintf(stderr, "pic8prog: %s: a rehearsal needs the port of the box\n",
                 ports_lpt_notice(o.lpt).c_str());
    return ExitNoBox;
  }
  Record = DelayRecord{};
  return ExitOk;
}

const LinkDelayWatch* rehearsal_watch() { return &Watch; }

int end_rehearsal(const Options& o) {
  RehearsalPortReport port = ports_rehearsal_report(o.lpt);
  DelayRecord r = Record;
  // The pulse that counts is the one on the wires, Begin to End Programming
  // as the chip took them, not the delay the program made inside it.
  if (port.longest_pulse_ns > 0) r.longest_pulse_ns = port.longest_pulse_ns;
  bool failed = r.short_delays > 0 || !port.broken_rules.empty();
  if (!o.quiet || failed) {
    std::fprintf(stderr, "%s\n", timing_line(r).c_str());
    if (o.rules.algorithm == PulseAlgorithm::Maker)
      std::fprintf(stderr,
                   "method: judged by the maker's (at most 8 attempts, %d x N more, a Load Data "
                   "before every pulse, 10 ms on the configuration word, VPP within 9 ms)\n",
                   o.rules.overprogram);
  }
  const auto& rules = port.broken_rules;
  if (!rules.empty()) {
    std::fprintf(stderr, "pic8prog: the simulated chip saw %zu broken rule%s:\n", rules.size(),
                 rules.size() == 1 ? "" : "s");
    for (std::size_t i = 0; i < rules.size() && i < RulesShown; ++i)
      std::fprintf(stderr, "  %s\n", rules[i].c_str());
    if (rules.size() > RulesShown)
      std::fprintf(stderr, "  and %zu more\n", rules.size() - RulesShown);
  }
  if (port.sense_disagreed)
    std::fprintf(stderr,
                 "pic8prog: warning: on %llu of %llu reads the port's sense line did not follow "
                 "VDD: is the box attached and powered?\n",
                 static_cast<unsigned long long>(port.sense_disagreed),
                 static_cast<unsigned long long>(port.status_reads));
  return failed ? ExitChipFailed : ExitOk;
}
