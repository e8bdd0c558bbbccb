#include "app/cli_options.h"

#include <getopt.h>

#include <charconv>
#include <cstdio>
#include <initializer_list>

#include "app/command_line.h"
#include "model/device_image.h"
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
    "  ports --test     walk through the box's lines with a meter, at a terminal\n"
    "  info FILE        what FILE holds: used words, configuration, user ID, checksum\n"
    "  off              switch the box off and release the port (-p, else both\n"
    "                   ports), after a SIGKILL or a power cut left it on\n"
    "\n"
    "Options:\n"
    "  -d, --device 12c508|12c509   the chip in the socket (default 12c508); also\n"
    "                               12c508a, 12c509a, 12ce518, 12ce519\n"
    "  -p, --port lpt1|lpt2         the parallel port of the box (default lpt1);\n"
    "                               lpt1,lpt2: both sockets at once\n"
    "      --config 0xNNN           the configuration word, instead of the file's\n"
    "      --osc lp|xt|intrc|extrc  the oscillator        each of these four\n"
    "      --wdt on|off             the watchdog timer    overrides its part of\n"
    "      --cp on|off              code protection       the configuration word\n"
    "      --mclr pin|internal      master clear\n"
    "      --id HHHH                the four user ID digits\n"
    "  -q, --quiet                  no progress and no summary, only errors\n"
    "      --force                  let read write over an existing FILE\n"
    "      --add                    let program add to a chip that is not blank\n"
    "      --slow N                 every delay of the link N times longer (1-100), for\n"
    "                               slow boxes and ports; alone, for the screen too\n"
    "      --rehearse               with program: the whole run on the port with VPP\n"
    "                               off, answered by a simulated blank chip, then a\n"
    "                               judgement of its timing (0 when every minimum was met)\n"
    "      --serial START[,STEP]    a serial number per chip in the user ID (hex)\n"
    "      --serial-file PATH       the next serial number, kept between runs\n"
    "      --serial-at ADDR         the number as two RETLW words at ADDR instead\n"
    "      --log PATH               a JSON line per chip appended to PATH\n"
    "      --lot TEXT               the lot, in each log record\n"
    "      --loop                   chip after chip, until q or the end of input\n"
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

enum LongOnly {
  OptConfig = 256,
  OptOsc,
  OptWdt,
  OptCp,
  OptMclr,
  OptId,
  OptForce,
  OptAdd,
  OptSlow,
  OptRehearse
};

int bad_usage(const std::string& why) {
  std::fprintf(stderr, "pic8prog: %s\nTry 'pic8prog --help' for more information.\n", why.c_str());
  return ExitBadInput;
}

bool parse_hex(std::string_view text, unsigned limit, unsigned* out) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  if (text.empty() || text.size() > 4) return false;
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size() || value > limit) return false;
  *out = value;
  return true;
}

}  // namespace

int parse_slowdown(std::string_view text, int* out) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > MaxSlowdown)
    return -1;
  *out = value;
  return 0;
}

int screen_options(int argc, char** argv) {
  std::string_view first = argc > 1 ? argv[1] : "";
  int slow = 1;
  if (argc == 3 && first == "--slow" && parse_slowdown(argv[2], &slow) == 0) {
  } else if (argc == 2 && first.substr(0, 7) == "--slow=" &&
             parse_slowdown(first.substr(7), &slow) == 0) {
  } else {
    return -1;
  }
  LinkSlowdown = slow;
  return 0;
}

namespace {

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
}  // namespace

int parse_command_line(int argc, char** argv, Options* o, bool* done) {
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
                                {"add", no_argument, nullptr, OptAdd},
                                {"slow", required_argument, nullptr, OptSlow},
                                {"rehearse", no_argument, nullptr, OptRehearse},
                                {"serial", required_argument, nullptr, OptSerial},
                                {"serial-file", required_argument, nullptr, OptSerialFile},
                                {"serial-at", required_argument, nullptr, OptSerialAt},
                                {"log", required_argument, nullptr, OptLog},
                                {"lot", required_argument, nullptr, OptLot},
                                {"loop", no_argument, nullptr, OptLoop},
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
      case 'd': {
        const char* why = "";
        if ((o->device = find_device(arg, &why)) == nullptr)
          return bad_usage("device '" + std::string(arg) + "': " + why + " (" + device_cli_names() +
                           ")");
        break;
      }
      case 'p':
        o->production.two_sockets = arg == "lpt1,lpt2" || arg == "lpt2,lpt1";
        if (o->production.two_sockets) break;
        if ((k = choice(arg, {"lpt1", "lpt2"})) < 0)
          return bad_usage("unknown port '" + std::string(arg) + "' (lpt1, lpt2 or lpt1,lpt2)");
        o->lpt = k + 1;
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
      case OptAdd: o->add = true; break;
      case OptRehearse: o->rehearse = true; break;
      case OptSlow:
        if (parse_slowdown(arg, &o->slow) != 0)
          return bad_usage("--slow takes a whole number from 1 to 100, not '" + std::string(arg) +
                           "'");
        break;
      case OptSerial:
      case OptSerialFile:
      case OptSerialAt:
      case OptLog:
      case OptLot:
      case OptLoop: {
        std::string why;
        if (parse_production_option(c, arg, &o->production, &why) != 0) return bad_usage(why);
        break;
      }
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
  if (o->command == "ports" && optind < argc && std::string_view(argv[optind]) == "--test") {
    o->port_test = true;
    ++optind;
  }
  bool needs_file = o->command == "program" || o->command == "verify" || o->command == "read" ||
                    o->command == "info";
  if (!needs_file && o->command != "blank" && o->command != "ports")
    return bad_usage("unknown command '" + o->command + "'");
  if (needs_file) {
    if (optind >= argc) return bad_usage(o->command + " needs a FILE");
    o->file = argv[optind++];
  }
  if (optind < argc) return bad_usage("unexpected argument '" + std::string(argv[optind]) + "'");
  if (o->rehearse && o->command != "program") return bad_usage("--rehearse goes with program only");
  std::string why;
  if (check_production_options(o->production, o->command, o->has_id, &why) != 0)
    return bad_usage(why);
  return ExitOk;
}
