#include "platform/box/box_definition.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "platform/box/box_wiring.h"

namespace {

constexpr const char* SignalNames[BoxSignalCount] = {"vdd",        "vpp",     "clock", "data-out",
                                                     "data-drive", "data-in", "sense"};

constexpr const char* ClassicText =
    "# The classic box: the program's own register-level design.\n"
    "vdd        = data 3 low     # pin 5\n"
    "vpp        = data 2 low     # pin 4\n"
    "clock      = data 1 low     # pin 3: the chip's clock is the inverse of the bit\n"
    "data-out   = data 4 low     # pin 6: a 0 on the pin sends a 1\n"
    "data-drive = data 0 low     # pin 2: the box drives the chip's data pin while it is low\n"
    "data-in    = status 7 low   # pin 11: low for a 1, which the port shows as bit 7 set\n"
    "sense      = status 5       # pin 12: high while the box's VDD is on\n"
    "off        = 0xFF\n";

// Text of one definition line: its number and its words.
struct Line {
  int number;
  std::string key;
  std::vector<std::string> words;
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> split_words(const std::string& s) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) words.push_back(lower(s.substr(start, i - start)));
  }
  return words;
}

// A decimal number of at most digits digits; -1 when it is not one.
long parse_decimal(const std::string& s, std::size_t digits) {
  if (s.empty() || s.size() > digits) return -1;
  long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// 0xHH or HH; -1 when it is not a byte.
int parse_byte(std::string s) {
  if (s.size() > 2 && s[0] == '0' && s[1] == 'x') s = s.substr(2);
  if (s.empty() || s.size() > 2) return -1;
  int n = 0;
  for (char c : s) {
    int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
            : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                                                        : -1;
    if (d < 0) return -1;
    n = n * 16 + d;
  }
  return n;
}

std::string hex_byte(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", v & 0xFFu);
  return text;
}

const char* port_word(BoxPort port) {
  switch (port) {
    case BoxPort::Data: return "data";
    case BoxPort::Status: return "status";
    case BoxPort::Control: return "control";
    case BoxPort::Gpio: return "gpio";
    case BoxPort::None: break;
  }
  return "none";
}

int signal_of(const std::string& key) {
  for (int i = 0; i < BoxSignalCount; ++i)
    if (key == SignalNames[i]) return i;
  return -1;
}

std::string name_of(const std::string& source) {
  std::string name = source;
  std::size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".box") == 0)
    name = name.substr(0, name.size() - 4);
  return name;
}

class Parser {
 public:
  Parser(const std::string& source, std::string* error) : source_(source), error_(error) {}

  int parse(const std::string& text, BoxDefinition* out) {
    BoxDefinition box;
    box.name = name_of(source_);
    box.source = source_;
    std::vector<Line> lines;
    if (split_lines(text, &lines) != 0) return -1;
    int off_line = 0;
    int off_value = -1;
    for (const Line& line : lines) {
      if (line.key == "off") {
        if (off_line)
          return fail(line.number,
                      "off is given twice (first on line " + std::to_string(off_line) + ")");
        if (line.words.size() != 1 || (off_value = parse_byte(line.words[0])) < 0)
          return fail(line.number, "off wants the data register's value with the box off, 0xHH");
        off_line = line.number;
        continue;
      }
      int s = signal_of(line.key);
      if (s < 0)
        return fail(line.number, "unknown signal '" + line.key +
                                     "' (vdd, vpp, clock, data-out, data-drive, data-in, sense "
                                     "or off)");
      if (take_signal(line, static_cast<BoxSignal>(s), &box) != 0) return -1;
    }
    int last = lines_in(text);
    for (int i = 0; i < BoxSignalCount; ++i) {
      BoxSignal s = static_cast<BoxSignal>(i);
      if (s == BoxSignal::DataDrive || box.line(s).port != BoxPort::None) continue;
      return fail(last, std::string(SignalNames[i]) +
                            " is missing (a box names vdd, vpp, clock, data-out, data-in and "
                            "sense; data-drive if it has one)");
    }
    if (check_control_idle(box, BoxSignal::Vdd) != 0) return -1;
    if (check_control_idle(box, BoxSignal::Vpp) != 0) return -1;
    if (box.gpio && off_line)
      return fail(off_line,
                  "off is the parallel port's data register, which a GPIO box does not have (its "
                  "off state is every signal inactive)");
    if (settle_off(&box, off_line, off_value) != 0) return -1;
    *out = box;
    return 0;
  }

 private:
  int fail(int line, const std::string& why) {
    *error_ = source_ + ":" + std::to_string(line) + ": " + why;
    return -1;
  }

  static int lines_in(const std::string& text) {
    int n = 1;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
      if (text[i] == '\n') ++n;
    return n;
  }

  int split_lines(const std::string& text, std::vector<Line>* lines) {
    int number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string raw = text.substr(pos, end - pos);
      pos = end + 1;
      ++number;
      std::size_t hash = raw.find('#');
      if (hash != std::string::npos) raw = raw.substr(0, hash);
      raw = trim(raw);
      if (raw.empty()) continue;
      std::size_t eq = raw.find('=');
      if (eq == std::string::npos)
        return fail(number, "expected 'SIGNAL = data|status|control|gpio N [low]' or 'off = 0xHH'");
      lines->push_back(
          Line{number, lower(trim(raw.substr(0, eq))), split_words(raw.substr(eq + 1))});
    }
    return 0;
  }

  int take_signal(const Line& line, BoxSignal s, BoxDefinition* box) {
    const char* name = SignalNames[static_cast<int>(s)];
    BoxLine& target = box->lines[static_cast<int>(s)];
    if (target.port != BoxPort::None)
      return fail(line.number, std::string(name) + " is given twice (first on line " +
                                   std::to_string(target.source_line) + ")");
    const std::vector<std::string>& w = line.words;
    if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && w[2] != "low"))
      return fail(line.number, std::string(name) +
                                   " wants 'data|status|control|gpio N', then 'low' "
                                   "if it is active low");
    BoxLine l;
    l.source_line = line.number;
    l.active_low = w.size() == 3;
    l.port = w[0] == "data"      ? BoxPort::Data
             : w[0] == "status"  ? BoxPort::Status
             : w[0] == "control" ? BoxPort::Control
             : w[0] == "gpio"    ? BoxPort::Gpio
                                 : BoxPort::None;
    if (l.port == BoxPort::None)
      return fail(line.number, "'" + w[0] + "' is no kind of line (data, status, control or gpio)");
    long n = parse_decimal(w[1], l.port == BoxPort::Gpio ? 4 : 2);
    if (n < 0)
      return fail(line.number, "'" + w[1] + "' is not a " +
                                   (l.port == BoxPort::Gpio ? "GPIO line offset" : "bit number"));
    l.number = static_cast<unsigned>(n);
    if (l.port != BoxPort::Gpio && box_db25_pin(l.port, l.number) == 0)
      return fail(line.number, "the parallel port has no " + std::string(port_word(l.port)) + " " +
                                   w[1] + port_lines(l.port));
    bool input = box_signal_is_input(s);
    if (input && (l.port == BoxPort::Data || l.port == BoxPort::Control))
      return fail(line.number, std::string(name) + " is read by the program: it needs a status " +
                                   "line or a GPIO line, not " + port_word(l.port));
    if (!input && l.port == BoxPort::Status)
      return fail(line.number,
                  std::string(name) + " is driven by the program: status lines are inputs");
    for (int i = 0; i < BoxSignalCount; ++i) {
      const BoxLine& other = box->lines[i];
      if (other.port == BoxPort::None) continue;
      if (other.port == l.port && other.number == l.number)
        return fail(line.number, box_line_text(l) + " is named twice: by " + SignalNames[i] +
                                     " on line " + std::to_string(other.source_line) + " and by " +
                                     name + " here");
      if ((other.port == BoxPort::Gpio) != (l.port == BoxPort::Gpio))
        return fail(line.number, std::string(name) + " and " + SignalNames[i] + " (line " +
                                     std::to_string(other.source_line) +
                                     ") are on different ports: a box is wired to the parallel "
                                     "port or to GPIO lines, not to both");
    }
    target = l;
    if (l.port == BoxPort::Gpio) box->gpio = true;
    if (l.port == BoxPort::Control) box->uses_control = true;
    return 0;
  }

  // The control register is not the program's until it has the port: a PC
  // starts its ports with it at 0x0C, and the kernel's parport driver sets it
  // so each time a program claims a port, before the program can write it.
  // VDD or VPP on a control line must be off in that state.
  int check_control_idle(const BoxDefinition& box, BoxSignal s) {
    const BoxLine& l = box.line(s);
    if (l.port != BoxPort::Control) return 0;
    bool high = ((ControlIdleRegister ^ ControlInvertedBits) >> l.number) & 1u;
    if (high == l.active_low) return 0;
    std::string pin = "pin " + std::to_string(box_db25_pin(l.port, l.number));
    const char* what = s == BoxSignal::Vdd ? "VDD" : "VPP";
    return fail(l.source_line, box_line_text(l) + " would switch " + what + " on while the port " +
                                   "is idle: a PC holds " + pin + (high ? " high" : " low") +
                                   " until a program has the port, and the kernel sets it so " +
                                   "again at each claim; wire " + what + " to be on while " + pin +
                                   " is " + (high ? "low" : "high") + " (control " +
                                   std::to_string(l.number) + (high ? " low)" : ")"));
  }

  static std::string port_lines(BoxPort port) {
    switch (port) {
      case BoxPort::Data: return " (data 0-7 are pins 2-9)";
      case BoxPort::Status: return " (status 3-7 are pins 15, 13, 12, 10, 11)";
      case BoxPort::Control: return " (control 0-3 are pins 1, 14, 16, 17)";
      default: return "";
    }
  }

  // The off state is every signal inactive: the default keeps every other
  // bit 1; a given value must agree with it.
  int settle_off(BoxDefinition* box, int off_line, int off_value) {
    BoxLevels off = box_levels_from_latch(0xFF);
    box->off_data = 0xFF;
    std::uint8_t wanted = box_data_register(*box, off);
    if (!off_line) {
      box->off_data = wanted;
      return 0;
    }
    box->off_data = static_cast<std::uint8_t>(off_value);
    wanted = box_data_register(*box, off);
    if (wanted == box->off_data) return 0;
    std::string given = "off = " + hex_byte(static_cast<unsigned>(off_value));
    for (BoxSignal s : {BoxSignal::Vdd, BoxSignal::Vpp, BoxSignal::Clock, BoxSignal::DataOut,
                        BoxSignal::DataDrive}) {
      const BoxLine& l = box->line(s);
      if (l.port != BoxPort::Data) continue;
      unsigned mask = 1u << l.number;
      if (((wanted ^ box->off_data) & mask) == 0) continue;
      if (s == BoxSignal::Vdd || s == BoxSignal::Vpp)
        return fail(off_line, given + " leaves " + (s == BoxSignal::Vdd ? "VDD" : "VPP") + " on (" +
                                  box_line_text(l) + ")");
      return fail(off_line, given + " leaves " + SignalNames[static_cast<int>(s)] + " active (" +
                                box_line_text(l) + "); with the box off it must be " +
                                hex_byte(wanted));
    }
    return fail(off_line, given + " is not the box's off state " + hex_byte(wanted));
  }

  std::string source_;
  std::string* error_;
};

}  // namespace

const char* box_signal_name(BoxSignal signal) { return SignalNames[static_cast<int>(signal)]; }

int box_db25_pin(BoxPort port, unsigned bit) {
  static constexpr int StatusPins[8] = {0, 0, 0, 15, 13, 12, 10, 11};
  static constexpr int ControlPins[4] = {1, 14, 16, 17};
  switch (port) {
    case BoxPort::Data: return bit < 8 ? static_cast<int>(bit) + 2 : 0;
    case BoxPort::Status: return bit < 8 ? StatusPins[bit] : 0;
    case BoxPort::Control: return bit < 4 ? ControlPins[bit] : 0;
    default: return 0;
  }
}

std::string box_line_text(const BoxLine& line) {
  std::string text = std::string(port_word(line.port)) + " " + std::to_string(line.number);
  int pin = box_db25_pin(line.port, line.number);
  if (pin) text += " (pin " + std::to_string(pin) + ")";
  return text;
}

int box_definition_parse(const std::string& text, const std::string& source, BoxDefinition* out,
                         std::string* error) {
  Parser parser(source, error);
  return parser.parse(text, out);
}

const char* box_classic_text() { return ClassicText; }

const BoxDefinition& box_classic() {
  static const BoxDefinition classic = [] {
    BoxDefinition box;
    std::string error;
    box_definition_parse(ClassicText, "classic", &box, &error);
    box.source = "built-in";
    return box;
  }();
  return classic;
}

bool box_wired_as_classic(const BoxDefinition& box) {
  const BoxDefinition& classic = box_classic();
  if (box.off_data != classic.off_data) return false;
  for (int i = 0; i < BoxSignalCount; ++i) {
    const BoxLine& a = box.lines[i];
    const BoxLine& b = classic.lines[i];
    if (a.port != b.port || a.number != b.number || a.active_low != b.active_low) return false;
  }
  return true;
}
