#include "cli/box/port_doctor.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "cli/box/port_doctor_walk.h"
#include "cli/options/exit_status.h"
#include "model/device_image.h"
#include "platform/ports/ports.h"
#include "platform/terminal/line_terminal.h"
#include "platform/timing/clock.h"
#include "programmer/link.h"

namespace {

// A line left on is no danger to an empty socket, but none stays on for
// ever: without an answer in this time it goes off and the test stops.
constexpr long long StepLimitMs = 120000;
constexpr int PollMs = 100;  // the live line's refresh
constexpr int AccessReads = 1000;
// After each switch the box's supply and its sense line settle within the
// 10000 ticks (8.4 ms) that detect_programmer gives them.
constexpr std::uint16_t SettleTicks = 10000;

enum class Answer { NotAsked, Seen, NotSeen, Stopped, NoAnswer };

struct Step {
  const char* line;
  const char* pin;  // of the 8-pin socket
  const char* volts;
  BoxSignal signal;  // the box's line that drives it
};

// clang-format off
constexpr int StepCount = 4;
const Step Steps[StepCount] = {
    {"VDD",      "1 (VDD)",  "about 5 V",  BoxSignal::Vdd},
    {"VPP",      "4 (MCLR)", "about 13 V", BoxSignal::Vpp},
    {"clock",    "6 (GP1)",  "about 5 V",  BoxSignal::Clock},
    {"data out", "7 (GP0)",  "about 5 V",  BoxSignal::DataOut},
};
// clang-format on

const char* register_word(BoxPort port) {
  switch (port) {
    case BoxPort::Data: return "data";
    case BoxPort::Status: return "status";
    case BoxPort::Control: return "control";
    default: return "gpio";
  }
}

// Where the box in use takes signals from, as the port's pins and register
// bits ("the port's pin 5 (data bit 3)", "the port's pins 2 and 6 (data bits
// 0 and 4)") or as GPIO lines ("GPIO lines 24 and 23").
enum class Place { Bits, CommaBits, PinsOnly };
std::string port_place(std::initializer_list<BoxSignal> signals, Place style = Place::Bits) {
  const BoxDefinition& box = ports_box();
  std::vector<BoxLine> lines;
  for (BoxSignal s : signals)
    if (box.line(s).port != BoxPort::None) lines.push_back(box.line(s));
  std::string pins, bits;
  bool one_kind = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const char* join = i == 0 ? "" : " and ";
    pins += join + std::to_string(box.gpio ? lines[i].number
                                           : static_cast<unsigned>(
                                                 box_db25_pin(lines[i].port, lines[i].number)));
    one_kind = one_kind && lines[i].port == lines[0].port;
    bits += join + (i == 0 || !one_kind ? std::string(register_word(lines[i].port)) + " " : "") +
            std::to_string(lines[i].number);
  }
  const char* plural = lines.size() > 1 ? "s" : "";
  if (box.gpio) return std::string("GPIO line") + plural + " " + pins;
  std::string text = std::string("the port's pin") + plural + " " + pins;
  if (style == Place::PinsOnly) return text;
  std::string named = one_kind ? std::string(register_word(lines[0].port)) + " bit" + plural + " " +
                                     bits.substr(bits.find(' ') + 1)
                               : bits;
  return style == Place::CommaBits ? text + ", " + named : text + " (" + named + ")";
}

// Data in on BUSY: the port shows the pin inverted, which a meter at the pin
// must be read against.
std::string busy_note() {
  const BoxLine& in = ports_box().line(BoxSignal::DataIn);
  if (in.port != BoxPort::Status || in.number != 7) return "";
  return " The port inverts pin 11 (BUSY): status bit 7 reads 1 while pin 11 is low, so a meter "
         "at pin 11 shows about 0 V while the data line is high and about 5 V while it is low.";
}

std::string step_place(int i) {
  if (Steps[i].signal == BoxSignal::DataOut)
    return port_place({BoxSignal::DataDrive, BoxSignal::DataOut});
  return port_place({Steps[i].signal});
}

// What the status register showed while a line was on.
struct Reading {
  bool sense_high = false, sense_low = false;
  bool data_high = false, data_low = false;
};

struct Walk {
  const DoctorConsole* console = nullptr;
  Answer answers[StepCount] = {};
  Reading readings[StepCount];
  // Data in with the data pin driven low, then high: 0 or 1, -1 unread.
  int driven_low = -1, driven_high = -1;
};

void say(const Walk& w, const std::string& text) { w.console->write(text, true); }

// text broken at blanks into lines of at most 78 columns, the first indented
// by two, the rest by four.
std::string wrapped(const std::string& text) {
  constexpr std::size_t Width = 78;
  std::string out, indent = "  ";
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t room = Width - indent.size();
    std::size_t len = text.size() - start;
    if (len > room) {
      std::size_t cut = text.rfind(' ', start + room);
      len = cut == std::string::npos || cut <= start ? room : cut - start;
    }
    out += indent + text.substr(start, len) + "\n";
    start += len;
    while (start < text.size() && text[start] == ' ') ++start;
    indent = "    ";
  }
  return out;
}

std::uint8_t read_status() { return inb(static_cast<std::uint16_t>(link_port() + 1)); }

const char* level(bool high, bool low) { return high && low ? "changing" : high ? "high" : "low"; }

// Every line off, VPP before VDD as power_off does it, the data pin released.
void all_off() {
  set_latch_bits(BoxDataRelease | BoxDataOutInv);
  power_off();
}

void switch_on(Walk& w, int step) {
  switch (step) {
    case 0: clear_latch_bits(BoxVddOff); break;
    case 1:
      // VPP without VDD. The box switches VPP from data bit 2 alone (its
      // sense line follows VDD only), so it does let VPP on by itself. A
      // chip would be stressed by it: programming mode wants VDD first, and
      // the simulated chip logs VPP without VDD as a broken rule. Here the
      // socket is empty, as the user was asked, and pin 4 is what is
      // measured. Whether a real box's VPP supply needs VDD on to reach its
      // level, only a real box can tell.
      clear_latch_bits(BoxVppOff);
      break;
    case 2:
      // The device's clock pin is the inverse of bit 1: lowered, the pin is
      // high. PortLatch keeps its clock bit, so the next write ends it.
      write_latch_clock_low();
      break;
    case 3:
      // The box drives the data pin low (bit 4 is 1, a 0 bit), then high:
      // data in must follow the pin it reads.
      clear_latch_bits(BoxDataRelease);
      delay_ticks(SettleTicks);
      w.driven_low = (read_status() & BoxDataIn) ? 1 : 0;
      set_data_out(true);
      write_latch();
      delay_ticks(SettleTicks);
      w.driven_high = (read_status() & BoxDataIn) ? 1 : 0;
      break;
  }
  delay_ticks(SettleTicks);
}

// Waits for the user's answer. With a reading, the line is on: the status
// register is shown live and the wait has its limit. Every wait is a poll
// of PollMs, so nothing blocks while a line is on.
Answer wait_answer(const Walk& w, Reading* reading) {
  long long start = w.console->now_ms();
  std::string shown;
  for (;;) {
    if (reading) {
      std::uint8_t status = read_status();
      bool sense = status & BoxSense, data = status & BoxDataIn;
      (sense ? reading->sense_high : reading->sense_low) = true;
      (data ? reading->data_high : reading->data_low) = true;
      std::string live = std::string("  now: sense ") + (sense ? "high, " : "low,  ") + "data in " +
                         (data ? "high" : "low ");
      if (live != shown) w.console->write("\r" + live, false);
      shown = live;
    }
    KeyCode key = w.console->key(PollMs);
    char c = key_char(key);
    if (key == LineTerminalLost) return Answer::Stopped;
    if (c == '\r' || c == '\n') return Answer::Seen;
    if (c == 'n' || c == 'N') return Answer::NotSeen;
    // q, Esc, Ctrl-C, Ctrl-D
    if (c == 'q' || c == 'Q' || c == 0x1B || c == 0x03 || c == 0x04) return Answer::Stopped;
    if (reading && w.console->now_ms() - start >= StepLimitMs) return Answer::NoAnswer;
  }
}

std::string format(const char* pattern, double a, double b) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

// Median and worst of many status reads, on the clock of the port layer.
std::string access_time() {
  std::vector<std::uint64_t> ns;
  for (int i = 0; i < AccessReads; ++i) {
    std::uint64_t start = clock_now_ns();
    read_status();
    ns.push_back(clock_now_ns() - start);
  }
  std::sort(ns.begin(), ns.end());
  return format("port access: median %.1f us, worst %.1f us over 1000 status reads",
                static_cast<double>(ns[ns.size() / 2]) / 1000,
                static_cast<double>(ns.back()) / 1000);
}

struct Judged {
  bool sense = true, pull_up = true, follows = true;
};

Judged judge(const Walk& w) {
  Judged j;
  for (int i = 0; i < StepCount; ++i) {
    if (w.answers[i] == Answer::NotAsked) continue;
    const Reading& r = w.readings[i];
    if (i == 0 ? (!r.sense_high || r.sense_low) : r.sense_high) j.sense = false;
  }
  if (w.answers[0] != Answer::NotAsked)
    j.pull_up = w.readings[0].data_high && !w.readings[0].data_low;
  if (w.answers[3] != Answer::NotAsked) j.follows = w.driven_low == 0 && w.driven_high == 1;
  return j;
}

const char* answer_text(Answer a) {
  switch (a) {
    case Answer::Seen: return "yes";
    case Answer::NotSeen: return "no";
    case Answer::Stopped: return "stopped";
    case Answer::NoAnswer: return "no answer";
    default: return "-";
  }
}

std::string read_text(const Walk& w, int step) {
  if (w.answers[step] == Answer::NotAsked) return "";
  const Reading& r = w.readings[step];
  std::string text = std::string("sense ") + level(r.sense_high, r.sense_low);
  if (step == 0) text += std::string(", data in ") + level(r.data_high, r.data_low);
  if (step == 3)
    text += std::string(", data in ") + (w.driven_low ? "high" : "low") + " then " +
            (w.driven_high ? "high" : "low");
  return text;
}

void say_table(const Walk& w) {
  say(w, "\n  line      socket pin, voltage    you saw    the port read\n");
  for (int i = 0; i < StepCount; ++i) {
    char row[160];
    std::snprintf(row, sizeof row, "  %-9s %-8s %-13s %-10s %s\n", Steps[i].line, Steps[i].pin,
                  Steps[i].volts, answer_text(w.answers[i]), read_text(w, i).c_str());
    say(w, row);
  }
}

// What to look at for each thing that went wrong; true when nothing did.
bool say_hints(const Walk& w) {
  Judged j = judge(w);
  std::vector<std::string> hints;
  bool any_not_seen = false, none_seen = true;
  for (int i = 0; i < StepCount; ++i) {
    if (w.answers[i] == Answer::NotSeen) any_not_seen = true;
    if (w.answers[i] == Answer::Seen) none_seen = false;
  }
  const Reading& vdd = w.readings[0];
  if (w.answers[0] != Answer::NotAsked && none_seen && !vdd.sense_high)
    hints.push_back(
        "Nothing reached the box. Check its supply and the cable at both ends (a straight "
        "DB-25 cable; a reversed or null-printer cable puts the lines on other pins), and set "
        "the port to SPP (Normal) or bidirectional (PS/2) in the BIOS setup: in EPP or ECP mode "
        "a port may not drive its data lines as plain outputs.");
  for (int i = 0; i < StepCount; ++i)
    if (w.answers[i] == Answer::NotSeen)
      hints.push_back(std::string(Steps[i].line) + " not seen at socket pin " + Steps[i].pin +
                      ": the box takes it from " + step_place(i) +
                      "; check that wire and the box's driver for it.");
  if (any_not_seen)
    hints.push_back(
        "A voltage that showed on another pin means crossed lines: a cable wired the other way "
        "round, or a box of another pinout.");
  if (!j.sense) {
    bool high_when_off = false;
    for (int i = 1; i < StepCount; ++i)
      if (w.answers[i] != Answer::NotAsked && w.readings[i].sense_high) high_when_off = true;
    std::string how = vdd.sense_high && !vdd.sense_low && high_when_off
                          ? "it read high with VDD off too, as an open input does (no box, or "
                            "the cable not connected)"
                          : "it did not read high with VDD on (the box without supply, or the "
                            "sense wire broken)";
    hints.push_back("The sense line (" + port_place({BoxSignal::Sense}, Place::CommaBits) +
                    ") must follow VDD: " + how + ".");
  }
  if (!j.pull_up)
    hints.push_back(
        "Data in read low with the data pin released and the socket empty: the pull-up "
        "resistor on the data line is missing, or data in is wired inverted.");
  if (!j.follows)
    hints.push_back(
        "Data in did not follow the data pin driven low, then high: check the data-in wire "
        "(" +
        port_place({BoxSignal::DataIn}, Place::CommaBits) + ") and the data driver (" +
        port_place({BoxSignal::DataDrive, BoxSignal::DataOut}, Place::PinsOnly) + ")." +
        busy_note());
  for (int i = 0; i < StepCount; ++i) {
    if (w.answers[i] == Answer::Stopped)
      hints.push_back(std::string("Stopped at ") + Steps[i].line + "; the box is off.");
    if (w.answers[i] == Answer::NoAnswer)
      hints.push_back(std::string("No answer at ") + Steps[i].line +
                      " for 2 minutes: it was switched off and the test stopped.");
  }
  if (w.answers[0] == Answer::NotAsked)
    hints.push_back("Stopped before the first line; the box stayed off.");
  bool good = hints.empty() && w.answers[StepCount - 1] == Answer::Seen;
  if (good)
    hints.push_back(
        "Every line reached its pin and the port read the box right. Only a programming run "
        "shows the timing; PIC8PROG_TRACE records it.");
  say(w, "\n");
  for (const std::string& hint : hints) say(w, wrapped(hint));
  return good;
}

std::string hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

}  // namespace

int port_doctor_walk(int lpt, const DoctorConsole& console, const std::string& root,
                     const UserIds& user) {
  Walk w;
  w.console = &console;
  const std::uint16_t port = lpt == 2 ? Lpt2Base : Lpt1Base;
  say(w, "pic8prog port test of LPT" + std::to_string(lpt) + "\n");
  // What the system knows, read before the port is first used: a claim of
  // ours would show among its holders.
  std::string choice = ports_lpt_choice(lpt);
  if (choice == "io") choice = "io:" + hex(port);
  SystemFacts facts = port_info_read_system(root);
  NodeFacts node;
  if (choice.rfind("/dev/", 0) == 0) node = port_info_read_node(root, choice, user);
  say(w, "What the system knows:\n");
  for (const std::string& line : port_info_lines(facts, choice, &node)) say(w, wrapped(line));

  // The link drives the port under test until the walk ends, however it
  // ends; the screen's LptBase is not touched.
  LinkScope link({port});
  power_off();  // its first write, 0xFF, takes the port
  read_status();
  say(w, ports_lpt_notice(lpt) + "\n");
  if (!box_wired_as_classic(ports_box()))
    say(w, "box: " + ports_box().name + " (" + ports_box().source + ")\n");
  if (!ports_lpt_in_use(lpt)) {
    say(w, "The port cannot be used, so the box was not tested.\n");
    return ExitNoBox;
  }
  say(w, wrapped(access_time()) + "\n");

  say(w,
      "Each line of the box is now switched on alone, for you to measure at the socket against "
      "pin 8 (VSS).\nTake the chip out of the socket first. Enter when it is empty, q to stop.\n");
  if (wait_answer(w, nullptr) == Answer::Seen) {
    for (int i = 0; i < StepCount; ++i) {
      say(w, "\n" + std::string(Steps[i].line) + " on: socket pin " + Steps[i].pin +
                 " should read " + Steps[i].volts + ".   Enter = seen, n = not seen, q = stop\n");
      switch_on(w, i);
      w.answers[i] = wait_answer(w, &w.readings[i]);
      all_off();
      say(w, "\n");
      if (w.answers[i] != Answer::Seen && w.answers[i] != Answer::NotSeen) break;
    }
  }
  all_off();
  say_table(w);
  return say_hints(w) ? ExitOk : ExitNoBox;
}

namespace {

void real_write(const std::string& text, bool may_wait) { line_terminal_write(text, may_wait); }

const DoctorConsole RealConsole = {real_write, line_terminal_key, line_terminal_now_ms};

}  // namespace

int run_port_doctor(int lpt) {
  std::string why;
  if (line_terminal_open(&why) != 0) {
    std::fprintf(stderr,
                 "pic8prog: ports --test walks through the box with you at a terminal: %s\n",
                 why.c_str());
    return ExitBadInput;
  }
  int status = port_doctor_walk(lpt, RealConsole, "/", port_info_this_user());
  line_terminal_close();
  return status;
}
