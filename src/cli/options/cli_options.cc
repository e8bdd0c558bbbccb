#include "cli/options/cli_options.h"

#include <getopt.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

#include "cli/options/cli_option_table.h"
#include "cli/options/exit_status.h"
#include "model/config_names.h"
#include "model/device_image.h"
#include "platform/ascii.h"
#include "programmer/link.h"

namespace {

std::string UsageProblem;

int bad_usage(const std::string& why) { return cli_refuse_usage(why); }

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

int cli_refuse_usage(const std::string& why) {
  UsageProblem = why;
  std::fprintf(stderr, "pic8prog: %s\nTry 'pic8prog --help' for more information.\n", why.c_str());
  return ExitBadInput;
}

const std::string& cli_usage_problem() { return UsageProblem; }

bool cli_json_asked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") break;
    // getopt takes any unambiguous beginning of the name: --js, --json.
    if (arg.size() >= 3 && std::string_view("--json").substr(0, arg.size()) == arg) return true;
  }
  return false;
}

int parse_slowdown(std::string_view text, int* out) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > MaxSlowdown)
    return -1;
  *out = value;
  return 0;
}

static int parse_algorithm(std::string_view text, PulseAlgorithm* out) {
  if (ascii_same_text(text, "classic"))
    *out = PulseAlgorithm::Classic;
  else if (ascii_same_text(text, "maker"))
    *out = PulseAlgorithm::Maker;
  else
    return -1;
  return 0;
}

static int parse_overprogram(std::string_view text, int* out) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      value < MinOverprogram || value > MaxOverprogram)
    return -1;
  *out = value;
  return 0;
}

namespace {

// One of the screen's options, "--name VALUE" or "--name=VALUE", at argv[*i]:
// its value and the next index, or false.
bool screen_option(int argc, char** argv, int* i, std::string_view name, std::string_view* value) {
  std::string_view word = argv[*i];
  if (word.substr(0, 2) != "--" || word.substr(2, name.size()) != name) return false;
  std::string_view rest = word.substr(2 + name.size());
  if (rest.empty()) {
    if (*i + 1 >= argc) return false;
    *value = argv[*i + 1];
    *i += 2;
    return true;
  }
  if (rest[0] != '=') return false;
  *value = rest.substr(1);
  *i += 1;
  return true;
}

}  // namespace

int screen_options(int argc, char** argv, std::string* box) {
  int slow = 1;
  PulseAlgorithm algorithm = PulseAlgorithm::Classic;
  int overprogram = 0;
  std::string named;
  bool seen[4] = {false, false, false, false};
  for (int i = 1; i < argc;) {
    std::string_view value;
    int which = -1;
    int ok = -1;
    if (screen_option(argc, argv, &i, "slow", &value)) {
      which = 0;
      ok = parse_slowdown(value, &slow);
    } else if (screen_option(argc, argv, &i, "algorithm", &value)) {
      which = 1;
      ok = parse_algorithm(value, &algorithm);
    } else if (screen_option(argc, argv, &i, "overprogram", &value)) {
      which = 2;
      ok = parse_overprogram(value, &overprogram);
    } else if (screen_option(argc, argv, &i, "box", &value)) {
      which = 3;
      ok = value.empty() ? -1 : 0;
      named = value;
    }
    // Anything else, a value that is not one, or an option given twice is
    // the command line's to take and explain.
    if (which < 0 || ok != 0 || seen[which]) return -1;
    seen[which] = true;
  }
  ScreenSlowdown = slow;
  ScreenPulseRules = default_pulse_rules(algorithm);
  if (overprogram != 0) ScreenPulseRules.overprogram = overprogram;
  *box = named;
  return 0;
}

namespace {

// A word from a table of choices, in any case; -1 when text is none of them.
int choice(std::string_view text, std::initializer_list<const char*> names) {
  int i = 0;
  for (const char* name : names) {
    if (ascii_same_text(text, name)) return i;
    ++i;
  }
  return -1;
}

// Writes text to standard output: false when it could not be written (a
// closed or full standard output), said on standard error.
bool answer(const std::string& text) {
  bool ok = std::fputs(text.c_str(), stdout) >= 0;
  ok = std::fflush(stdout) == 0 && ok && !std::ferror(stdout);
  if (!ok) std::fprintf(stderr, "pic8prog: can't write to standard output\n");
  return ok;
}

// getopt's table, made from the option table.
const option* long_options() {
  static std::vector<option> table;
  if (table.empty()) {
    for (int i = 0; i < CliOptionCount; ++i) {
      const CliOption& o = CliOptions[i];
      table.push_back({o.long_name, o.argument ? required_argument : no_argument, nullptr, o.code});
    }
    table.push_back({nullptr, 0, nullptr, 0});
  }
  return table.data();
}

// getopt's short options: ":d:p:qhV".
const char* short_options() {
  static std::string text;
  if (text.empty()) {
    text = ":";
    for (int i = 0; i < CliOptionCount; ++i) {
      if (CliOptions[i].short_name == 0) continue;
      text += CliOptions[i].short_name;
      if (CliOptions[i].argument) text += ':';
    }
  }
  return text.c_str();
}

// The option getopt just returned as it was typed: "--dev" of "--dev=x" or
// "--dev x", "-d" of "-dx".
std::string typed_option(char** argv, bool is_long, int c) {
  if (!is_long) return std::string("-") + static_cast<char>(c);
  // A value given as the next word is that word itself.
  std::string_view word =
      optarg != nullptr && optarg == argv[optind - 1] ? argv[optind - 2] : argv[optind - 1];
  return std::string(word.substr(0, word.find('=')));
}

// What getopt could not take, in words.
int refused_option(char** argv, int c) {
  std::string_view word = argv[optind - 1];
  std::string name(word.substr(0, word.find('=')));
  bool long_word = word.substr(0, 2) == "--";
  if (c == ':') {
    if (!long_word) name = std::string("-") + static_cast<char>(optopt);
    return bad_usage("option '" + name + "' needs a value");
  }
  if (optopt == 0) {
    // A beginning that more than one option shares.
    std::string which;
    for (int i = 0; i < CliOptionCount && long_word && name.size() > 2; ++i)
      if (std::string_view(CliOptions[i].long_name).substr(0, name.size() - 2) == name.substr(2))
        which += (which.empty() ? "--" : ", --") + std::string(CliOptions[i].long_name);
    if (which.find(',') != std::string::npos)
      return bad_usage("ambiguous option '" + name + "' (" + which + ")");
    return bad_usage("unknown option '" + name + "'");
  }
  const CliOption* known = cli_option_by_code(optopt);
  if (long_word && known != nullptr && known->argument == nullptr)
    return bad_usage("option '" + name + "' takes no value");
  return bad_usage("unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'");
}

// "program verify read" as "program, verify and read".
std::string command_list(std::string_view list) {
  std::string text;
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = list.find(' ', at);
    if (end == std::string_view::npos) end = list.size();
    if (!text.empty()) text += end == list.size() ? " and " : ", ";
    text += list.substr(at, end - at);
    at = end + 1;
  }
  return text;
}

bool is_hex_digits(std::string_view text, std::size_t count) {
  if (text.size() != count) return false;
  for (char ch : text)
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
  return true;
}

}  // namespace

int parse_command_line(int argc, char** argv, Options* o, bool* done) {
  *done = false;
  opterr = 0;
  optind = 0;  // starts afresh, GNU getopt's way, and takes options anywhere
  int c;
  int index = -1;
  std::vector<std::string> words;
  std::vector<std::pair<int, std::string>> given;  // each option's code, as typed
  int overprogram = 0;                             // 0: the algorithm's own factor
  while ((c = getopt_long(argc, argv, short_options(), long_options(), &index)) != -1) {
    std::string_view arg = optarg ? optarg : "";
    bool is_long = index >= 0;
    index = -1;
    if (c == ':' || c == '?') return refused_option(argv, c);
    const std::string typed = typed_option(argv, is_long, c);
    given.emplace_back(c, typed);
    const std::string value = "'" + std::string(arg) + "'";
    int k;
    unsigned number;
    switch (c) {
      case 'h': *done = true; return answer(cli_usage()) ? ExitOk : ExitBadInput;
      case 'V':
        *done = true;
        return answer(std::string("pic8prog ") + PIC8PROG_VERSION + "\n") ? ExitOk : ExitBadInput;
      case 'd': {
        const char* why = "";
        if ((o->device = find_device(arg, &why)) == nullptr)
          return bad_usage(typed + " " + value + ": " + why + " (" + device_cli_names() + ")");
        break;
      }
      case 'p':
        o->production.two_sockets =
            ascii_same_text(arg, "lpt1,lpt2") || ascii_same_text(arg, "lpt2,lpt1");
        if (o->production.two_sockets) break;
        if ((k = choice(arg, {"lpt1", "lpt2"})) < 0)
          return bad_usage(typed + ": unknown port " + value + " (lpt1, lpt2 or lpt1,lpt2)");
        o->lpt = k + 1;
        break;
      case OptConfig: {
        // The seven upper bits of the 12-bit word are unused in the chip.
        std::uint16_t word = 0;
        std::string why;
        if (parse_hex(arg, 0xFFF, &number)) {
          word = static_cast<std::uint16_t>(number);
        } else if (arg.find('_') == std::string_view::npos) {
          return bad_usage(typed +
                           " takes a hex word up to 0xFFF or the include file's names, "
                           "not " +
                           value);
        } else if (!parse_config_names(arg, &word, &why)) {
          return bad_usage(typed + ": " + why);
        }
        o->has_config = true;
        o->config = static_cast<std::uint16_t>(word & 0x1F);
        break;
      }
      case OptOsc:
        if ((k = choice(arg, {"lp", "xt", "intrc", "extrc"})) < 0)
          return bad_usage(typed + " takes lp, xt, intrc or extrc, not " + value);
        o->parts[0] = {ConfigOscMask, static_cast<std::uint16_t>(k)};
        break;
      case OptWdt:
        if ((k = choice(arg, {"off", "on"})) < 0)
          return bad_usage(typed + " takes on or off, not " + value);
        o->parts[1] = {ConfigWdte, static_cast<std::uint16_t>(k ? ConfigWdte : 0)};
        break;
      case OptCp:
        // The bit is 1 for protection off.
        if ((k = choice(arg, {"off", "on"})) < 0)
          return bad_usage(typed + " takes on or off, not " + value);
        o->parts[2] = {ConfigCpOff, static_cast<std::uint16_t>(k ? 0 : ConfigCpOff)};
        break;
      case OptMclr:
        if ((k = choice(arg, {"internal", "pin"})) < 0)
          return bad_usage(typed + " takes pin or internal, not " + value);
        o->parts[3] = {ConfigMclre, static_cast<std::uint16_t>(k ? ConfigMclre : 0)};
        break;
      case OptId:
        if (!is_hex_digits(arg, 4) || !parse_hex(arg, 0xFFFF, &number))
          return bad_usage(typed + " takes exactly four hex digits, not " + value);
        o->has_id = true;
        for (int i = 0; i < 4; ++i)
          o->id[i] = static_cast<std::uint16_t>((number >> (12 - 4 * i)) & 0xF);
        break;
      case 'q': o->quiet = true; break;
      case OptForce: o->force = true; break;
      case OptAdd: o->add = true; break;
      case OptRehearse: o->rehearse = true; break;
      case OptJson: o->json = true; break;
      case OptTest: o->port_test = true; break;
      case OptFormat:
        if ((k = choice(arg, {"hex", "obj"})) < 0)
          return bad_usage(typed + " takes hex or obj, not " + value);
        o->format = k == 0 ? NamedFormat::Hex : NamedFormat::Obj;
        break;
      case OptProgress:
        if ((k = choice(arg, {"bar", "lines", "none"})) < 0)
          return bad_usage(typed + " takes bar, lines or none, not " + value);
        o->progress = static_cast<ProgressStyle>(k + 1);
        break;
      case OptBox:
        if (arg.empty()) return bad_usage(typed + " takes a box: classic, a name or a file");
        o->box = arg;
        break;
      case OptSlow:
        if (parse_slowdown(arg, &o->slow) != 0)
          return bad_usage(typed + " takes a whole number from 1 to 100, not " + value);
        break;
      case OptAlgorithm: {
        PulseAlgorithm algorithm = PulseAlgorithm::Classic;
        if (parse_algorithm(arg, &algorithm) != 0)
          return bad_usage(typed + " takes classic or maker, not " + value);
        o->rules.algorithm = algorithm;
        break;
      }
      case OptOverprogram:
        if (parse_overprogram(arg, &overprogram) != 0)
          return bad_usage(typed + " takes a whole number from 1 to 30, not " + value);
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
      default: return bad_usage("unknown option '" + typed + "'");
    }
  }
  o->rules = default_pulse_rules(o->rules.algorithm);
  if (overprogram != 0) o->rules.overprogram = overprogram;
  if (optind >= argc)
    return bad_usage("no command given (blank, program, verify, read, ports, info or off)");
  o->command = argv[optind++];
  if (o->command == "off") return ExitOk;  // its -p: off_command.cc
  bool needs_file = o->command == "program" || o->command == "verify" || o->command == "read" ||
                    o->command == "info";
  if (!needs_file && o->command != "blank" && o->command != "ports")
    return bad_usage("unknown command '" + o->command + "'");
  if (o->port_test && o->command != "ports") return bad_usage("--test is for ports");
  if (needs_file) {
    if (optind >= argc) return bad_usage(o->command + " needs a FILE");
    o->file = argv[optind++];
  }
  if (optind < argc) return bad_usage("unexpected argument '" + std::string(argv[optind]) + "'");
  for (const auto& [code, typed] : given) {
    const CliOption* option = cli_option_by_code(code);
    if (option != nullptr && !cli_option_goes_with(*option, o->command))
      return bad_usage(typed + " is for " + command_list(option->commands));
  }
  if (o->rehearse && o->command != "program") return bad_usage("--rehearse is for program");
  if (o->file == "-" && o->command == "read" && o->json)
    return bad_usage("read - writes the image to standard output, where --json would write too");
  if (o->file == "-" && o->command != "read" && o->production.loop)
    return bad_usage("--loop takes its keys from standard input: give the file by its name");
  std::string why;
  if (o->rehearse && check_rehearsal_options(o->production, &why) != 0) return bad_usage(why);
  if (check_production_options(o->production, o->command, o->has_id, &why) != 0)
    return bad_usage(why);
  return ExitOk;
}
