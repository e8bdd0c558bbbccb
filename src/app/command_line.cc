#include "app/command_line.h"

#include <getopt.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/cli_progress.h"
#include "app/off_command.h"
#include "files/load_file.h"
#include "files/save_file.h"
#include "model/device_image.h"
#include "platform/ascii.h"
#include "platform/exit/exit_guard.h"
#include "platform/ports/ports.h"
#include "platform/ports/realtime.h"
#include "platform/ports/trace.h"
#include "platform/terminal/console.h"
#include "programmer/device_ops.h"
#include "programmer/link.h"

namespace {

const char Usage[] =
    "Usage: pic8prog [OPTIONS] COMMAND [FILE]\n"
    "Programs PIC12C508 and PIC12C509 chips through a programmer box on a parallel port.\n"
    "Without arguments pic8prog starts its full-screen program.\n"
    "\n"
    "Commands:\n"
    "  blank            check that the chip is blank\n"
    "  program FILE     program FILE (.hex or .obj) into the chip, then verify it\n"
    "  verify FILE      compare the chip with FILE\n"
    "  read FILE        read the chip into FILE (.hex or .obj, by its extension)\n"
    "  ports            say what LPT1 and LPT2 are and whether a box answers\n"
    "  off              switch the box off and release the port (-p, else both\n"
    "                   ports), after a SIGKILL or a power cut left it on\n"
    "\n"
    "Options:\n"
    "  -d, --device 12c508|12c509   the chip in the socket (default 12c508)\n"
    "  -p, --port lpt1|lpt2         the parallel port of the box (default lpt1)\n"
    "      --config 0xNNN           the configuration word, instead of the file's\n"
    "      --osc lp|xt|intrc|extrc  the oscillator        each of these four\n"
    "      --wdt on|off             the watchdog timer    overrides its part of\n"
    "      --cp on|off              code protection       the configuration word\n"
    "      --mclr pin|internal      master clear\n"
    "      --id HHHH                the four user ID digits\n"
    "  -q, --quiet                  no progress and no summary, only errors\n"
    "      --force                  let read write over an existing FILE\n"
    "  -h, --help                   show this help\n"
    "  -V, --version                show the version\n"
    "\n"
    "Exit status: 0 success; 1 the chip failed (not blank, verify differences, a word\n"
    "that did not program); 2 a bad command line or file (missing, unreadable, checksum\n"
    "error, address out of range); 3 no programmer box, or a port that cannot be used.\n"
    "For ports: 0 when a box answers on the chosen port, 3 when none does.\n"
    "\n"
    "Environment: PIC8PROG_LPT1 and PIC8PROG_LPT2 say what is attached to each port\n"
    "(/dev/parportN, io[:BASE], sim[:OPTIONS] or none); PIC8PROG_TRACE names a file that\n"
    "receives every access to the ports.\n";

// A configuration field given on the command line: mask and value within
// ConfigWord.
struct ConfigPart {
  std::uint16_t mask = 0;
  std::uint16_t value = 0;
};

struct Options {
  std::int16_t device = Pic12C508;
  std::uint16_t port = Lpt1Base;
  bool has_config = false;
  std::uint16_t config = 0;
  ConfigPart parts[4];  // osc, wdt, cp, mclr
  bool has_id = false;
  std::uint16_t id[4] = {};
  bool quiet = false;
  bool force = false;
  std::string command;
  std::string file;
};

enum LongOnly { OptConfig = 256, OptOsc, OptWdt, OptCp, OptMclr, OptId, OptForce };

int bad_usage(const std::string& why) {
  std::fprintf(stderr, "pic8prog: %s\nTry 'pic8prog --help' for more information.\n", why.c_str());
  return ExitBadInput;
}

bool parse_hex(std::string_view text, unsigned limit, unsigned* out) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  if (text.empty() || text.size() > 4) return false;
  unsigned value = 0;
  for (char c : text) {
    int d = ascii_hex_digit(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<unsigned>(d);
  }
  if (value > limit) return false;
  *out = value;
  return true;
}

// A word from a table of choices; -1 when text is none of them.
int choice(std::string_view text, std::initializer_list<const char*> names) {
  int i = 0;
  for (const char* name : names) {
    if (text == name) return i;
    ++i;
  }
  return -1;
}

// Parses argv into *o; 0, or the exit status of a refused command line.
int parse(int argc, char** argv, Options* o, bool* done) {
  static const option Long[] = {{"device", required_argument, nullptr, 'd'},
                                {"port", required_argument, nullptr, 'p'},
                                {"config", required_argument, nullptr, OptConfig},
                                {"osc", required_argument, nullptr, OptOsc},
                                {"wdt", required_argument, nullptr, OptWdt},
                                {"cp", required_argument, nullptr, OptCp},
                                {"mclr", required_argument, nullptr, OptMclr},
                                {"id", required_argument, nullptr, OptId},
                                {"quiet", no_argument, nullptr, 'q'},
                                {"force", no_argument, nullptr, OptForce},
                                {"help", no_argument, nullptr, 'h'},
                                {"version", no_argument, nullptr, 'V'},
                                {nullptr, 0, nullptr, 0}};
  *done = false;
  opterr = 0;
  optind = 1;
  int c;
  while ((c = getopt_long(argc, argv, "+:d:p:qhV", Long, nullptr)) != -1) {
    std::string_view arg = optarg ? optarg : "";
    int k;
    unsigned value;
    switch (c) {
      case 'h':
        std::fputs(Usage, stdout);
        *done = true;
        return ExitOk;
      case 'V':
        std::printf("pic8prog %s\n", PIC8PROG_VERSION);
        *done = true;
        return ExitOk;
      case 'd':
        if ((k = choice(arg, {"12c508", "12c509"})) < 0)
          return bad_usage("unknown device '" + std::string(arg) + "' (12c508 or 12c509)");
        o->device = k == 0 ? Pic12C508 : Pic12C509;
        break;
      case 'p':
        if ((k = choice(arg, {"lpt1", "lpt2"})) < 0)
          return bad_usage("unknown port '" + std::string(arg) + "' (lpt1 or lpt2)");
        o->port = k == 0 ? Lpt1Base : Lpt2Base;
        break;
      case OptConfig:
        // The seven upper bits of the 12-bit word are unused in the chip.
        if (!parse_hex(arg, 0xFFF, &value))
          return bad_usage("--config takes a hex word up to 0xFFF, not '" + std::string(arg) + "'");
        o->has_config = true;
        o->config = static_cast<std::uint16_t>(value & 0x1F);
        break;
      case OptOsc:
        if ((k = choice(arg, {"lp", "xt", "intrc", "extrc"})) < 0)
          return bad_usage("--osc takes lp, xt, intrc or extrc");
        o->parts[0] = {ConfigOscMask, static_cast<std::uint16_t>(k)};
        break;
      case OptWdt:
        if ((k = choice(arg, {"off", "on"})) < 0) return bad_usage("--wdt takes on or off");
        o->parts[1] = {ConfigWdte, static_cast<std::uint16_t>(k ? ConfigWdte : 0)};
        break;
      case OptCp:
        // The bit is 1 for protection off.
        if ((k = choice(arg, {"off", "on"})) < 0) return bad_usage("--cp takes on or off");
        o->parts[2] = {ConfigCpOff, static_cast<std::uint16_t>(k ? 0 : ConfigCpOff)};
        break;
      case OptMclr:
        if ((k = choice(arg, {"internal", "pin"})) < 0)
          return bad_usage("--mclr takes pin or internal");
        o->parts[3] = {ConfigMclre, static_cast<std::uint16_t>(k ? ConfigMclre : 0)};
        break;
      case OptId:
        if (arg.size() != 4 || !parse_hex(arg, 0xFFFF, &value))
          return bad_usage("--id takes four hex digits, not '" + std::string(arg) + "'");
        o->has_id = true;
        for (int i = 0; i < 4; ++i)
          o->id[i] = static_cast<std::uint16_t>((value >> (12 - 4 * i)) & 0xF);
        break;
      case 'q': o->quiet = true; break;
      case OptForce: o->force = true; break;
      case ':': return bad_usage("option '" + std::string(argv[optind - 1]) + "' needs a value");
      default:
        return bad_usage("unknown option '" +
                         (optopt ? std::string("-") + static_cast<char>(optopt)
                                 : std::string(argv[optind - 1])) +
                         "'");
    }
  }
  if (optind >= argc)
    return bad_usage("no command given (blank, program, verify, read, ports or off)");
  o->command = argv[optind++];
  if (o->command == "off") return ExitOk;  // its -p may follow it: off_command.cc
  bool needs_file = o->command == "program" || o->command == "verify" || o->command == "read";
  if (!needs_file && o->command != "blank" && o->command != "ports")
    return bad_usage("unknown command '" + o->command + "'");
  if (needs_file) {
    if (optind >= argc) return bad_usage(o->command + " needs a FILE");
    o->file = argv[optind++];
  }
  if (optind < argc) return bad_usage("unexpected argument '" + std::string(argv[optind]) + "'");
  return ExitOk;
}

const char* device_name() { return DeviceType == Pic12C509 ? "PIC12C509" : "PIC12C508"; }

std::string id_text() {
  char text[20];
  std::snprintf(text, sizeof text, "%X%X%X%X", UserCode[0] & 0xF, UserCode[1] & 0xF,
                UserCode[2] & 0xF, UserCode[3] & 0xF);
  return text;
}

std::string where_text() {
  char text[64];
  std::snprintf(text, sizeof text, "config 0x%03X, ID %s, %s on LPT%d", ConfigWord,
                id_text().c_str(), device_name(), lpt_number());
  return text;
}

// The box lost its supply during an operation (power_on found the sense line
// low): what was read or written is not the chip's.
bool SupplyLost = false;
void note_supply_lost() {
  SupplyLost = true;
  std::fprintf(stderr, "pic8prog: the programmer box on LPT%d lost its supply\n", lpt_number());
}

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int load_file(const Options& o) {
  FileImage image;
  FileProblem problem;
  if (read_image_file(o.file.c_str(), DeviceType, &image, &problem) != 0) {
    std::fprintf(stderr, "pic8prog: %s: %s\n", o.file.c_str(), problem.text);
    return ExitBadInput;
  }
  use_file_image(image);
  if (o.has_config) ConfigWord = o.config;
  for (const ConfigPart& part : o.parts)
    ConfigWord = static_cast<std::uint16_t>((ConfigWord & ~part.mask) | part.value);
  if (o.has_id)
    for (int i = 0; i < 4; ++i) UserCode[i] = o.id[i];
  return ExitOk;
}

// What is attached to each port, and whether a box answers there.
int list_ports(const Options& o) {
  int status = ExitNoBox;
  for (int lpt = 1; lpt <= 2; ++lpt) {
    LptBase = lpt == 1 ? Lpt1Base : Lpt2Base;
    timer_init();
    bool answers = detect_programmer() == 0;
    timer_restore();
    std::printf("%s: %s\n", ports_lpt_notice(lpt).c_str(),
                answers ? "a programmer box answers" : "no programmer box answers");
    if (answers && LptBase == o.port) status = ExitOk;
  }
  LptBase = o.port;
  return status;
}

int report_differences(const CliProgress& progress, const char* what) {
  const auto& d = progress.differences;
  std::fprintf(stderr, "pic8prog: %s failed: %zu difference%s\n", what, d.size(),
               d.size() == 1 ? "" : "s");
  constexpr std::size_t Shown = 20;
  for (std::size_t i = 0; i < d.size() && i < Shown; ++i)
    std::fprintf(stderr, "  %-7s chip 0x%03X, file 0x%03X\n", d[i].where.c_str(), d[i].chip,
                 d[i].image);
  if (d.size() > Shown) std::fprintf(stderr, "  and %zu more\n", d.size() - Shown);
  return ExitChipFailed;
}

int run_blank(const Options& o, CliProgress& progress, Clock::time_point start) {
  progress.begin("checking", program_word_count() - 2);
  int first = blank_check(&progress);
  progress.end();
  if (SupplyLost) return ExitNoBox;
  if (first >= 0) {
    std::fprintf(stderr, "pic8prog: the chip is not blank: the first used word is at 0x%03X\n",
                 first);
    return ExitChipFailed;
  }
  if (!o.quiet)
    std::fprintf(stderr, "%s on LPT%d is blank, %.1f s\n", device_name(), lpt_number(),
                 seconds_since(start));
  return ExitOk;
}

int verify(CliProgress& progress) {
  progress.begin("verifying", program_word_count() - 1);
  compare_device(progress);
  progress.end();
  if (SupplyLost) return ExitNoBox;
  return progress.differences.empty() ? ExitOk : report_differences(progress, "verify");
}

int run_program(const Options& o, CliProgress& progress, Clock::time_point start) {
  int n = program_word_count();
  progress.begin("programming", n);
  program_memory(progress);
  program_config(progress);
  progress.end();
  if (SupplyLost) return ExitNoBox;
  int last = n - 1;
  if (!o.quiet && CodeBuffer[last] != ErasedWord && progress.last_count == 0)
    std::fprintf(stderr, "kept the chip's own oscillator calibration word at 0x%03X\n", last);
  if (verify(progress) != ExitOk) {
    for (int address : progress.unprogrammed)
      std::fprintf(stderr, "  0x%03X did not program after its last pulse\n", address);
    return ExitChipFailed;
  }
  if (!o.quiet)
    std::fprintf(stderr, "programmed and verified %d words, %s, %.1f s\n", n, where_text().c_str(),
                 seconds_since(start));
  return ExitOk;
}

int run_verify(const Options& o, CliProgress& progress, Clock::time_point start) {
  int status = verify(progress);
  if (status != ExitOk) return status;
  if (!o.quiet)
    std::fprintf(stderr, "verified %d words%s, %s, %.1f s\n", program_word_count(),
                 progress.protected_words ? " (code protected: from 0x040 not compared)" : "",
                 where_text().c_str(), seconds_since(start));
  return ExitOk;
}

int run_read(const Options& o, CliProgress& progress, Clock::time_point start) {
  int n = program_word_count();
  progress.begin("reading", n);
  read_device(&progress);
  progress.end();
  if (SupplyLost) return ExitNoBox;
  // Words 0 to the last used one, as the screen's Save writes them.
  int last = last_used_word(n);
  if (last < 0) {
    std::fprintf(stderr, "pic8prog: %s: Nothing to save (the chip reads erased throughout)\n",
                 o.file.c_str());
    return ExitChipFailed;
  }
  std::string problem = save_image_file(o.file, image_writer_for(o.file), last, o.force);
  if (!problem.empty()) {
    std::fprintf(stderr, "pic8prog: %s: %s%s\n", o.file.c_str(), problem.c_str(),
                 o.force ? "" : " (--force writes over it)");
    return ExitBadInput;
  }
  if (!o.quiet)
    std::fprintf(stderr, "read %d words into %s, %s, %.1f s\n", n, o.file.c_str(),
                 where_text().c_str(), seconds_since(start));
  return ExitOk;
}

}  // namespace

int run_command_line(int argc, char** argv) {
  Options o;
  bool done = false;
  int status = parse(argc, argv, &o, &done);
  if (status != ExitOk || done) return status;
  if (o.command == "off") return run_off_command(argc, argv);

  reset_device_image();
  DeviceType = o.device;
  LptBase = o.port;
  if (o.command == "read" && image_format_of(o.file) == ImageFormat::None) {
    std::fprintf(stderr, "pic8prog: %s: File must be .HEX or .OBJ\n", o.file.c_str());
    return ExitBadInput;
  }
  if (o.command == "program" || o.command == "verify") {
    if ((status = load_file(o)) != ExitOk) return status;
  }

  exit_guard_install();
  ports_open_from_environment();
  std::string trace = ports_trace_problem();
  if (!trace.empty()) std::fprintf(stderr, "pic8prog: %s\n", trace.c_str());
  if (o.command == "ports") return list_ports(o);

  SupplyMissingReport = note_supply_lost;
  timer_init();
  if (detect_programmer() != 0) {
    timer_restore();
    std::fprintf(stderr, "pic8prog: no programmer box answers on LPT%d (%s)\n", lpt_number(),
                 ports_lpt_notice(lpt_number()).c_str());
    return ExitNoBox;
  }
  CliProgress progress(o.quiet, stderr_is_terminal());
  Clock::time_point start = Clock::now();
  RealtimeScope realtime;
  if (o.command == "blank") status = run_blank(o, progress, start);
  if (o.command == "program") status = run_program(o, progress, start);
  if (o.command == "verify") status = run_verify(o, progress, start);
  if (o.command == "read") status = run_read(o, progress, start);
  timer_restore();
  // A trace that had to stop did not stop the operation; it is said once.
  std::string stopped = trace_take_notice();
  if (!stopped.empty()) std::fprintf(stderr, "pic8prog: %s\n", stopped.c_str());
  return status;
}
