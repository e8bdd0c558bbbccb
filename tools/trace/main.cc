// pic8prog-trace: lists what a PIC8PROG_TRACE file did to the box and the
// chip, one line per event, writes the box's lines as a Value Change Dump,
// or checks the trace against the simulated chip's timing rules.
#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "trace_check.h"
#include "trace_decoder.h"
#include "trace_line.h"
#include "vcd.h"

namespace {

const char* const Usage =
    "usage: pic8prog-trace [OPTIONS] TRACE\n"
    "       pic8prog-trace --check [-d DEVICE] [--algorithm classic|maker] TRACE\n"
    "Lists the events of a pic8prog port trace (PIC8PROG_TRACE): supply changes,\n"
    "sense checks, each command with the address and word, and the pulse widths.\n"
    "With --check, replays the trace into the simulated chip instead and names every\n"
    "timing rule it broke with its line. TRACE may be - for standard input.\n"
    "\n"
    "  -d, --device 12c508|12c509  the chip in the socket (default: 12c509 when the\n"
    "                              trace walks past the user IDs of a 12C508, else 12c508);\n"
    "                              also 12c508a, 12c509a, 12ce518 and 12ce519, which share\n"
    "                              the layout of their 12C508 or 12C509\n"
    "      --vcd OUT               also write the box's lines to OUT as a Value Change Dump\n"
    "      --ignore-times          leave out the time column and the pulse widths, to\n"
    "                              compare the listings of a real and a simulated box\n"
    "      --check                 check the trace's timing instead of listing it\n"
    "      --algorithm classic|maker  with --check: the rules of the pulse loop used;\n"
    "                              classic (default) the chip's timing alone, maker also\n"
    "                              the maker's method: at most 8 attempts, 11 x N more\n"
    "                              pulses, a Load Data before every Begin Programming,\n"
    "                              10 ms of pulses on the configuration word, VPP within\n"
    "                              9 ms of VDD\n"
    "      --overprogram K         with --algorithm maker: K x N instead of 11 x N (1-30)\n"
    "  -h, --help                  this text\n"
    "  -V, --version               the version\n"
    "\n"
    "Exit status: 0 done, 1 the trace or OUT cannot be read or written, 2 bad command line.\n"
    "With --check: 0 no rule broken, 1 a rule broken, 2 bad command line, unreadable\n"
    "trace or a report that cannot be written.\n";

int usage_error(const std::string& message) {
  std::fprintf(stderr, "pic8prog-trace: %s\nTry 'pic8prog-trace --help'.\n", message.c_str());
  return 2;
}

// Every access of the trace and its line number, or -1 after naming the
// line that cannot be read.
int read_trace(std::istream& in, const std::string& name, std::vector<TraceAccess>* accesses,
               std::vector<long>* numbers) {
  std::string line;
  std::string why;
  long number = 0;
  while (std::getline(in, line)) {
    ++number;
    TraceAccess a;
    TraceLineKind kind = parse_trace_line(line, &a, &why);
    if (kind == TraceLineKind::Blank) continue;
    if (kind == TraceLineKind::Access && !accesses->empty() && a.t_us < accesses->back().t_us) {
      kind = TraceLineKind::Bad;
      why = "the time goes back from " + std::to_string(accesses->back().t_us) + " us";
    }
    if (kind == TraceLineKind::Bad) {
      if (line.size() > 60) line = line.substr(0, 60) + "...";
      std::fprintf(stderr, "%s:%ld: cannot read \"%s\": %s\n", name.c_str(), number, line.c_str(),
                   why.c_str());
      return -1;
    }
    accesses->push_back(a);
    numbers->push_back(number);
  }
  if (in.bad()) {
    std::fprintf(stderr, "%s: cannot read: %s\n", name.c_str(), std::strerror(errno));
    return -1;
  }
  return 0;
}

// The chip named by -d, in any case, with or without "pic": 0, or -1 when it
// is none of the family.
int parse_device(std::string d, TraceDevice* device) {
  for (char& c : d) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (d.rfind("pic", 0) == 0) d.erase(0, 3);
  return sim_device_named(d, device) ? 0 : -1;
}

// Replays the trace into the simulated chip and names every broken rule by
// its line: "run.trace:812: 378: programming pulse of ... (wants: ...)".
// The exit status: 0 none, 1 some, 2 when the report cannot be written.
int check(const std::string& name, const std::vector<TraceAccess>& accesses,
          const std::vector<long>& numbers, TraceDevice device, SimAlgorithm algorithm,
          int overprogram) {
  std::vector<TraceFinding> findings = trace_check(accesses, device, algorithm, overprogram);
  for (const TraceFinding& f : findings) {
    std::printf("%s:%ld: %X: %s", name.c_str(), numbers[f.access], f.base, f.rule.c_str());
    if (!f.wants.empty()) std::printf(" (wants: %s)", f.wants.c_str());
    std::printf("\n");
  }
  if (findings.empty())
    std::printf("%s: no rule broken in %zu accesses\n", name.c_str(), accesses.size());
  else
    std::printf("%s: %zu %s broken\n", name.c_str(), findings.size(),
                findings.size() == 1 ? "rule" : "rules");
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "pic8prog-trace: cannot write the report: %s\n", std::strerror(errno));
    return 2;
  }
  return findings.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  enum { OptVcd = 256, OptIgnoreTimes, OptCheck, OptAlgorithm, OptOverprogram };
  static const option Long[] = {{"device", required_argument, nullptr, 'd'},
                                {"vcd", required_argument, nullptr, OptVcd},
                                {"ignore-times", no_argument, nullptr, OptIgnoreTimes},
                                {"check", no_argument, nullptr, OptCheck},
                                {"algorithm", required_argument, nullptr, OptAlgorithm},
                                {"overprogram", required_argument, nullptr, OptOverprogram},
                                {"help", no_argument, nullptr, 'h'},
                                {"version", no_argument, nullptr, 'V'},
                                {nullptr, 0, nullptr, 0}};
  std::string vcd_path;
  bool device_given = false;
  bool checking = false;
  TraceTimes times = TraceTimes::Shown;
  TraceDevice device = TraceDevice::Part12C508;
  SimAlgorithm algorithm = SimAlgorithm::Classic;
  bool algorithm_given = false;
  int overprogram = 0;
  // Options and the trace in any order, "--" ending the options, values
  // attached or separate: "-d12c509", "-d 12c509", "--device=12c509".
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, ":d:hV", Long, nullptr)) != -1) {
    switch (c) {
      case 'h': std::fputs(Usage, stdout); return 0;
      case 'V': std::printf("pic8prog-trace %s\n", PIC8PROG_VERSION); return 0;
      case 'd':
        if (parse_device(optarg, &device) != 0)
          return usage_error("unknown device '" + std::string(optarg) + "' (12c508 or 12c509)");
        device_given = true;
        break;
      case OptVcd: vcd_path = optarg; break;
      case OptIgnoreTimes: times = TraceTimes::Left; break;
      case OptCheck: checking = true; break;
      case OptAlgorithm:
        if (std::string(optarg) == "classic")
          algorithm = SimAlgorithm::Classic;
        else if (std::string(optarg) == "maker")
          algorithm = SimAlgorithm::Maker;
        else
          return usage_error("unknown algorithm '" + std::string(optarg) + "' (classic or maker)");
        algorithm_given = true;
        break;
      case OptOverprogram: {
        char* end = nullptr;
        long k = std::strtol(optarg, &end, 10);
        if (*optarg == '\0' || *end != '\0' || k < 1 || k > SimMaxOverprogram)
          return usage_error("--overprogram takes a whole number from 1 to 30, not '" +
                             std::string(optarg) + "'");
        overprogram = static_cast<int>(k);
        break;
      }
      case ':': return usage_error(std::string(argv[optind - 1]) + " needs a value");
      default:
        return usage_error("unknown option '" +
                           (optopt ? std::string("-") + static_cast<char>(optopt)
                                   : std::string(argv[optind - 1])) +
                           "'");
    }
  }
  if (optind < argc - 1) return usage_error("one trace at a time");
  bool have_trace = optind < argc;
  std::string trace_path = have_trace ? argv[optind] : "";
  if (!have_trace) return usage_error("no trace file named");
  if (checking && (!vcd_path.empty() || times == TraceTimes::Left))
    return usage_error("--check takes neither --vcd nor --ignore-times");
  if (!checking && (algorithm_given || overprogram != 0))
    return usage_error("--algorithm and --overprogram go with --check");
  if (overprogram != 0 && algorithm != SimAlgorithm::Maker)
    return usage_error("--overprogram goes with --algorithm maker");
  if (overprogram == 0) overprogram = SimMakerOverprogram;

  // An unreadable trace is 1 for the listing, but 2 for --check, whose 1
  // says that a rule was broken.
  const int unreadable = checking ? 2 : 1;
  std::vector<TraceAccess> accesses;
  std::vector<long> numbers;
  if (trace_path == "-") {
    if (read_trace(std::cin, "-", &accesses, &numbers) != 0) return unreadable;
  } else {
    std::ifstream in(trace_path);
    if (!in) {
      std::fprintf(stderr, "pic8prog-trace: %s: %s\n", trace_path.c_str(), std::strerror(errno));
      return unreadable;
    }
    if (read_trace(in, trace_path, &accesses, &numbers) != 0) return unreadable;
  }

  if (!device_given) device = trace_infer_device(accesses);
  if (checking) return check(trace_path, accesses, numbers, device, algorithm, overprogram);
  // A VCD that cannot be written fails before the listing, not after it.
  std::ofstream vcd;
  if (!vcd_path.empty()) {
    vcd.open(vcd_path, std::ios::trunc);
    if (!vcd) {
      std::fprintf(stderr, "pic8prog-trace: %s: cannot write the VCD: %s\n", vcd_path.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  for (const TraceEvent& e : trace_decode_all(accesses, device))
    std::printf("%s\n", trace_event_text(e, device, times).c_str());
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "pic8prog-trace: cannot write the listing: %s\n", std::strerror(errno));
    return 1;
  }

  if (!vcd_path.empty()) {
    write_vcd(vcd, accesses, PIC8PROG_VERSION);
    if (vcd) vcd.close();
    if (!vcd) {
      std::fprintf(stderr, "pic8prog-trace: %s: cannot write the VCD: %s\n", vcd_path.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  return 0;
}
