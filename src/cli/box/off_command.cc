#include "cli/box/off_command.h"

#include <getopt.h>

#include <cstdio>
#include <string>

#include "cli/options/cli_options.h"
#include "cli/options/exit_status.h"
#include "platform/ascii.h"
#include "platform/exit/exit_guard.h"
#include "platform/ports/ports.h"

namespace {

int bad_usage(const std::string& why) { return cli_refuse_usage(why); }

// Reads the port that -p names into *lpt (1 or 2; 0 for both). ExitOk, or
// the exit status of a refused command line.
int parse_port(int argc, char** argv, int* lpt) {
  // --box was taken by the command line already (command_line.cc).
  static const option Long[] = {{"port", required_argument, nullptr, 'p'},
                                {"box", required_argument, nullptr, 'b'},
                                {nullptr, 0, nullptr, 0}};
  *lpt = 0;
  opterr = 0;
  optind = 0;  // GNU getopt starts afresh, and takes -p before or after "off"
  int c;
  while ((c = getopt_long(argc, argv, ":p:", Long, nullptr)) != -1) {
    std::string arg = optarg ? optarg : "";
    if (c == ':') return bad_usage("option '" + std::string(argv[optind - 1]) + "' needs a value");
    if (c == 'b') continue;
    if (c != 'p') return bad_usage("off takes no option but -p, --port and --box");
    if (!ascii_same_text(arg, "lpt1") && !ascii_same_text(arg, "lpt2"))
      return bad_usage("unknown port '" + arg + "' (lpt1 or lpt2)");
    *lpt = ascii_same_text(arg, "lpt1") ? 1 : 2;
  }
  if (optind != argc - 1) return bad_usage("off takes no argument");
  return ExitOk;
}

}  // namespace

int run_off_command(int argc, char** argv) {
  int chosen = 0;
  int status = parse_port(argc, argv, &chosen);
  if (status != ExitOk) return status;
  exit_guard_install();
  ports_open_from_environment(PortDefaults::RealOnly);
  std::string trace = ports_trace_problem();
  if (!trace.empty()) std::fprintf(stderr, "pic8prog: %s\n", trace.c_str());
  for (int lpt = 1; lpt <= 2; ++lpt) {
    if (chosen != 0 && lpt != chosen) continue;
    int done = ports_lpt_switch_off(lpt);
    std::string notice = ports_lpt_notice(lpt);
    if (done > 0) {
      std::printf("%s: switched off\n", notice.c_str());
    } else if (done == 0 && chosen == 0) {
      std::printf("%s\n", notice.c_str());
    } else {
      std::fprintf(stderr, "pic8prog: %s\n", notice.c_str());
      status = ExitNoBox;
    }
  }
  // The last 0xFF again, then each port is given back.
  ports_close();
  return status;
}
