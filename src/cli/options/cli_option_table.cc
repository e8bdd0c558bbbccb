#include "cli/options/cli_option_table.h"

#include <cstring>
#include <string_view>

#include "cli/options/cli_production.h"
#include "model/devices.h"

const CliOption CliOptions[] = {
    {"device", 'd', device_cli_names(), "the chip in the socket (default 12c508)", 'd',
     "blank program verify read info"},
    {"port", 'p', "lpt1|lpt2|lpt1,lpt2",
     "the parallel port of the box (default lpt1); lpt1,lpt2: both sockets at once", 'p',
     "blank program verify read ports"},
    {"config", 0, "WORD",
     "the configuration word instead of the file's: 0xNNN or the include file's names "
     "('_XT_OSC & _WDT_OFF')",
     OptConfig, "program verify"},
    {"osc", 0, "lp|xt|intrc|extrc", "the oscillator        each of these four", OptOsc,
     "program verify"},
    {"wdt", 0, "on|off", "the watchdog timer    overrides its part of", OptWdt, "program verify"},
    {"cp", 0, "on|off", "code protection       the configuration word", OptCp, "program verify"},
    {"mclr", 0, "pin|internal", "master clear", OptMclr, "program verify"},
    {"id", 0, "HHHH", "the four user ID digits", OptId, "program verify"},
    {"format", 0, "hex|obj",
     "read or write FILE as Intel HEX or OBJ whatever its extension; - (standard input or "
     "output) is HEX without it",
     OptFormat, "program verify read info"},
    {"quiet", 'q', nullptr, "no progress and no summary, only errors", 'q'},
    {"force", 0, nullptr, "let read write over an existing FILE", OptForce, "read"},
    {"add", 0, nullptr, "let program add to a chip that is not blank", OptAdd, "program"},
    {"slow", 0, "N",
     "every delay of the link N times longer (1-100), for slow boxes and ports, but the wait "
     "from VDD to VPP, which stops at 8.5 ms (the chip wants VPP within 9 ms); alone, for the "
     "screen too",
     OptSlow, "blank program verify read ports"},
    {"box", 0, "BOX",
     "how the box is wired: classic (the default), an installed example's name, or a definition "
     "file; alone, for the screen too",
     OptBox, "blank program verify read ports off"},
    {"algorithm", 0, "classic|maker",
     "how program pulses each word: classic (default: up to 24 tries, then 2 x N more) or "
     "maker (Microchip's method: up to 8 tries, then 11 x N more, the configuration word 100 "
     "pulses); alone, for the screen too",
     OptAlgorithm, "blank program verify read"},
    {"overprogram", 0, "K",
     "the pulses after a word took at try N are K x N (1-30; default 2, or 11 with maker)",
     OptOverprogram, "blank program verify read"},
    {"rehearse", 0, nullptr,
     "with program: the whole run on the port with VPP off, answered by a simulated blank "
     "chip, then a judgement of its timing (0 when every minimum was met)",
     OptRehearse},
    {"serial", 0, "START[,STEP]", "a serial number per chip in the user ID (hex)", OptSerial},
    {"serial-file", 0, "PATH", "the next serial number, kept between runs and sockets",
     OptSerialFile},
    {"serial-at", 0, "ADDR", "the number as two RETLW words at ADDR instead of the user ID",
     OptSerialAt},
    {"log", 0, "PATH", "a JSON line per chip appended to PATH", OptLog},
    {"lot", 0, "TEXT", "the lot, in each log record", OptLot},
    {"loop", 0, nullptr, "chip after chip, until q or the end of input", OptLoop},
    {"json", 0, nullptr, "one JSON object a line on standard output: events and a summary",
     OptJson},
    {"progress", 0, "bar|lines|none",
     "how progress shows on standard error (default: a bar on a terminal, else lines)", OptProgress,
     "blank program verify read ports"},
    {"test", 0, nullptr, "with ports: walk through the box's lines with a meter", OptTest},
    {"help", 'h', nullptr, "show this help", 'h'},
    {"version", 'V', nullptr, "show the version", 'V'},
};
const int CliOptionCount = static_cast<int>(sizeof CliOptions / sizeof CliOptions[0]);

const CliCommand CliCommands[] = {
    {"blank", nullptr, "check that the chip is blank"},
    {"program", "FILE", "program FILE (.hex or .obj) into the chip, then verify it"},
    {"verify", "FILE", "compare the chip with FILE"},
    {"read", "FILE", "read the chip into FILE (.hex or .obj, by its extension)"},
    {"ports", nullptr,
     "say what LPT1 and LPT2 are and whether a box answers (--test: walk the box's lines)"},
    {"info", "FILE", "what FILE holds: used words, configuration, user ID, checksum"},
    {"off", nullptr,
     "switch the box off and release the port (-p, else both ports), after a SIGKILL or a power "
     "cut left it on"},
};
const int CliCommandCount = static_cast<int>(sizeof CliCommands / sizeof CliCommands[0]);

const CliOption* cli_option_by_code(int code) {
  for (const CliOption& o : CliOptions)
    if (o.code == code) return &o;
  return nullptr;
}

bool cli_option_goes_with(const CliOption& option, const std::string& command) {
  if (option.commands == nullptr) return true;
  std::string_view list = option.commands;
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = list.find(' ', at);
    if (end == std::string_view::npos) end = list.size();
    if (list.substr(at, end - at) == command) return true;
    at = end + 1;
  }
  return false;
}

bool cli_argument_is_choice(const char* argument) {
  return argument != nullptr && std::strchr(argument, '|') != nullptr;
}

namespace {

constexpr std::size_t Width = 79;

// head padded to column (or on a line of its own when longer), then help
// filled into the lines from column to the width.
void add_entry(std::string* text, std::string head, const char* help, std::size_t column) {
  if (head.size() + 1 > column) {
    *text += head + "\n";
    head.clear();
  }
  head.resize(column, ' ');
  std::string line = head;
  std::string_view rest = help;
  bool first = true;
  while (!rest.empty()) {
    std::size_t space = rest.find(' ');
    std::string_view word = rest.substr(0, space);
    rest = space == std::string_view::npos ? "" : rest.substr(space + 1);
    if (!first && line.size() + 1 + word.size() > Width) {
      *text += line + "\n";
      line = std::string(column, ' ');
      first = true;
    }
    if (!first) line += ' ';
    line += word;
    first = false;
  }
  *text += line + "\n";
}

}  // namespace

std::string cli_usage() {
  std::string text =
      "Usage: pic8prog [OPTIONS] COMMAND [FILE]\n"
      "Programs PIC12C508 and PIC12C509 chips through a box on a parallel port.\n"
      "Without arguments pic8prog starts its full-screen program (80 by 50 or more).\n"
      "Options may come anywhere on the line; -- ends them.\n"
      "\nCommands:\n";
  for (const CliCommand& c : CliCommands)
    add_entry(&text, std::string("  ") + c.name + (c.argument ? std::string(" ") + c.argument : ""),
              c.help, 19);
  text += "\nOptions:\n";
  for (const CliOption& o : CliOptions) {
    std::string head = o.short_name ? std::string("  -") + o.short_name + ", " : "      ";
    head += std::string("--") + o.long_name;
    if (o.argument) head += std::string(" ") + o.argument;
    add_entry(&text, head, o.help, 31);
  }
  text +=
      "\n"
      "Exit status: 0 success; 1 the chip failed (not blank, verify differences, a\n"
      "word that did not program); 2 a bad command line or file (missing, unreadable,\n"
      "checksum error, address out of range); 3 no programmer box, or a port that\n"
      "cannot be used. For ports: 0 when a box answers on the chosen port, 3 when\n"
      "none does.\n"
      "\n"
      "Environment: PIC8PROG_LPT1 and PIC8PROG_LPT2 say what is attached to each\n"
      "port (/dev/parportN, io[:BASE], sim[:OPTIONS] or none); PIC8PROG_TRACE names\n"
      "a file that receives every access to the ports.\n";
  return text;
}
