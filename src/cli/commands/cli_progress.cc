#include "cli/commands/cli_progress.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "cli/commands/cli_json.h"
#include "cli/commands/cli_report.h"
#include "model/devices.h"
#include "platform/output/output.h"
#include "platform/ports/ports.h"
#include "platform/terminal/console.h"
#include "programmer/engine.h"

namespace {

// The bar's line beside the bar itself: "programming [" and "] 100%".
constexpr int BarFrame = 19;

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

}  // namespace

namespace {

// Text broken at blanks into lines of at most 79 columns, the lines after the
// first indented by two.
std::string wrapped(const std::string& text) {
  constexpr std::size_t Width = 79;
  std::string out;
  std::string line;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t space = text.find(' ', pos);
    if (space == std::string::npos) space = text.size();
    std::string word = text.substr(pos, space - pos);
    if (!line.empty() && line.size() + 1 + word.size() > Width) {
      out += line + "\n";
      line = "  " + word;
    } else {
      line += (line.empty() ? "" : " ") + word;
    }
    pos = space + 1;
  }
  return out + line;
}

}  // namespace

CliProgress::CliProgress(const Options& o)
    : CliProgress(!o.quiet && o.progress != ProgressStyle::None,
                  o.progress == ProgressStyle::Bar ||
                      (o.progress == ProgressStyle::Auto && stderr_is_terminal()),
                  o.add, *o.device, o.lpt) {}

void CliProgress::say(const char* kind, const std::string& text) {
  end();
  bool warning = std::string_view(kind) == "warning";
  std::string line = std::string("pic8prog: ") + (warning ? "warning: " : "") + text;
  // Warnings are prose for the user and fit the terminal; an error stays one
  // line, so that a script can find what it names (a path, a port).
  output_printf(2, "%s\n", warning ? wrapped(line).c_str() : line.c_str());
  cli_json_message(kind, text);
}

void CliProgress::begin_bar(const char* phase, int total) {
  end();
  phase_ = phase;
  total_ = total;
  shown_percent_ = -1;
  bool programming = std::string_view(phase) == "programming";
  if (cli_json_enabled()) {
    nlohmann::ordered_json event = {{"event", "phase"}, {"phase", phase}};
    if (programming) event["words"] = words_to_program_;
    cli_json_event(event);
  }
  if (quiet_) return;
  if (terminal_) {
    // The line stays within the terminal, one column spare, so that it
    // never wraps: the place in the visit ("6/512 words") goes first, then
    // the bar narrows; a terminal too narrow for a bar gets none.
    const int columns = stderr_columns() - 1;
    const int place = 2 + 2 * static_cast<int>(std::to_string(total).size()) + 7;
    show_place_ = columns - BarFrame - place >= 8;
    bar_width_ = std::min(32, columns - BarFrame - (show_place_ ? place : 0));
    step(0);
  } else if (programming) {
    output_printf(2, "programming %d word%s\n", words_to_program_,
                  words_to_program_ == 1 ? "" : "s");
  } else {
    output_printf(2, "%s\n", phase);
  }
}

void CliProgress::end() {
  if (!bar_open_) return;
  // Blanks over the bar, so that the summary starts on a clean line.
  output_printf(2, "\r%*s\r", bar_width_ + BarFrame + (show_place_ ? 20 : 0), "");
  bar_open_ = false;
}

void CliProgress::step(int done) {
  if (quiet_ || !terminal_ || total_ <= 0 || bar_width_ < 4) return;
  int percent = done * 100 / total_;
  if (percent == shown_percent_) return;
  shown_percent_ = percent;
  int filled = done * bar_width_ / total_;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(bar_width_ - filled), '.');
  // Programming counts the words it pulses, the one count of the run; the
  // other phases count the locations they visit.
  const bool programming = std::string_view(phase_) == "programming";
  const int place = programming ? words_programmed_ : done;
  const int of = programming ? std::max(words_to_program_, words_programmed_) : total_;
  if (show_place_)
    output_printf(2, "\r%-11s [%s] %3d%%  %d/%d words", phase_, bar.c_str(), percent, place, of);
  else
    output_printf(2, "\r%-11s [%s] %3d%%", phase_, bar.c_str(), percent);
  bar_open_ = true;
}

// What the port's notice says after its name ("/dev/parport0: no such node").
static std::string port_problem(int lpt) {
  const std::string notice = ports_lpt_notice(lpt);
  const std::size_t colon = notice.find(": ");
  return colon == std::string::npos ? notice : notice.substr(colon + 2);
}

std::string CliProgress::no_box_reason() const {
  if (ports_lpt_choice(lpt_) == "none") return formatted("nothing is attached to LPT%d", lpt_);
  if (!ports_lpt_in_use(lpt_))
    return formatted("LPT%d cannot be used: %s", lpt_, port_problem(lpt_).c_str());
  return "no programmer box answers";
}

void CliProgress::no_box() {
  end();
  // The headline says what is wrong: nothing attached (and what attaches
  // it), a port that could not be taken, or a port taken where no box
  // answers.
  const std::string reason = no_box_reason();
  if (ports_lpt_choice(lpt_) == "none")
    say("error", formatted("%s: PIC8PROG_LPT%d names the box's port (a ppdev node such as "
                           "/dev/parport%d, io, or sim)",
                           reason.c_str(), lpt_, lpt_ - 1));
  else if (!ports_lpt_in_use(lpt_))
    say("error", reason);
  else
    say("error",
        formatted("no programmer box answers on LPT%d (%s)", lpt_, ports_lpt_notice(lpt_).c_str()));
}

void CliProgress::no_supply() {
  end();
  say("error",
      formatted("the box on LPT%d has no supply: its sense line stays low with VDD on", lpt_));
}

void CliProgress::supply_lost() {
  end();
  say("error", formatted("the programmer box on LPT%d lost its supply", lpt_));
}

void CliProgress::vpp_late(std::uint64_t vdd_to_vpp_ns) {
  end();
  say("error", formatted("the programmer box on LPT%d: %s: the machine is too busy; nothing was "
                         "programmed in that visit; real-time scheduling (ulimit -r 1, or root) "
                         "or a quieter machine lets VPP follow in time",
                         lpt_, vpp_late_text(vdd_to_vpp_ns).c_str()));
}

void CliProgress::phase(DevicePhase phase, int total) {
  switch (phase) {
    case DevicePhase::Checking: begin_bar("checking", total); break;
    case DevicePhase::Reading: begin_bar("reading", total); break;
    case DevicePhase::Judging: begin_bar("checking", total); break;
    case DevicePhase::Programming: begin_bar("programming", total); break;
    case DevicePhase::ProtectionCheck: begin_bar("checking", total); break;
    case DevicePhase::Config: end(); break;
    case DevicePhase::Verifying: begin_bar("verifying", total); break;
  }
}

// What is true of the device in the socket when it is not the one chosen:
// on the simulated box its part is known, and sim:chip= changes it; on a
// real box only the user can look. other is the part the chip seems to be
// ("12c509"); empty when the simulated socket holds the chosen one.
static std::string simulated_socket_note(int lpt, const DeviceFacts& device) {
  std::string held = ports_simulated_chip(lpt);
  const std::string chosen = device.cli_name;
  if (held.empty() || held == chosen) return "";
  std::string upper = "PIC" + held;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return "the simulated socket holds a " + upper + "; sim:chip=" + chosen + " changes it";
}

void CliProgress::warn(DeviceWarning warning, const ChipJudgement& chip) {
  end();
  const unsigned cal = static_cast<unsigned>(chip.calibration_address);
  const std::string sim_note = simulated_socket_note(lpt_, device_);
  const bool simulated = ports_lpt_simulated(lpt_);
  const bool simulated_empty = simulated && ports_simulated_chip(lpt_).empty();
  const DeviceFacts& other = chip.looks_like ? *chip.looks_like : device_;
  std::string larger;
  if (const DeviceFacts* d = larger_layout(device_))
    larger = std::string(", or a ") + d->name + " (-d " + d->cli_name + ")";
  switch (warning) {
    case DeviceWarning::EmptySocket:
      if (!sim_note.empty()) {
        say("warning", formatted("nothing reads from the chip, not even the calibration word "
                                 "at 0x%03X: %s",
                                 cal, sim_note.c_str()));
        break;
      }
      if (simulated) {
        say("warning", formatted("nothing reads from the chip, not even the calibration word "
                                 "at 0x%03X: %s",
                                 cal,
                                 simulated_empty ? "the simulated socket is empty (sim:nochip)"
                                                 : "the simulated chip is erased throughout"));
        break;
      }
      say("warning", formatted("nothing reads from the chip, not even the calibration word "
                               "at 0x%03X: an empty socket on LPT%d, a bad contact, an erased "
                               "windowed part%s",
                               cal, lpt_, larger.c_str()));
      break;
    case DeviceWarning::Looks12C508:
      if (!sim_note.empty()) {
        say("warning", sim_note);
        break;
      }
      say("warning", formatted("the chip looks like a %s (a calibration MOVLW at 0x%03X, none at "
                               "0x%03X)",
                               other.name, static_cast<unsigned>(other.calibration_address), cal));
      break;
    case DeviceWarning::Looks12C509OrEmpty:
      if (!sim_note.empty())
        say("warning", formatted("0x%03X reads erased: %s", cal, sim_note.c_str()));
      else if (simulated)
        say("warning", formatted("0x%03X reads erased: the simulated %s's calibration word is "
                                 "erased",
                                 cal, device_.name));
      else
        say("warning",
            formatted("0x%03X reads erased: a %s in the socket (-d %s) or an empty socket?", cal,
                      other.name, other.cli_name));
      break;
    case DeviceWarning::Mistuned:
      say("warning", formatted("the calibration word at 0x%03X reads 0x%03X, not a MOVLW: "
                               "the oscillator will run mistuned",
                               cal, chip.calibration));
      break;
    case DeviceWarning::CodeProtected:
      if (chip.calibration_hidden)
        say("warning", formatted("the chip is code protected: its words from 0x040 on read "
                                 "as 0x000, not as what it holds"));
      else
        say("warning", formatted("the chip is code protected: its words from 0x040 to 0x%03X "
                                 "read as 0x000, not as what it holds; the calibration word at "
                                 "0x%03X still reads",
                                 cal - 1, cal));
      break;
  }
}

bool CliProgress::ask(DeviceQuestion question, const ChipJudgement&) {
  asked_ = question;
  // Code protection is what the command line asked for: it does not ask.
  return question == DeviceQuestion::BurnProtection || add_;
}

void CliProgress::refused(DeviceRefusal why, const ChipJudgement& chip) {
  end();
  switch (why) {
    case DeviceRefusal::CodeProtected:
      say("refused", formatted("Chip is code protected: it can't be programmed again"));
      break;
    case DeviceRefusal::WrongDevice: {
      const std::string sim_note = simulated_socket_note(lpt_, device_);
      if (!sim_note.empty())
        say("refused", formatted("not programmed: %s", sim_note.c_str()));
      else if (chip.looks_like)
        say("refused", formatted("not programmed: put a %s in the socket, or use -d %s",
                                 device_.name, chip.looks_like->cli_name));
      break;
    }
    case DeviceRefusal::NotMovlw:
      say("refused", formatted("not programmed: the file's calibration word 0x%03X for the erased "
                               "cell at 0x%03X is not a MOVLW (0xCkk)",
                               chip.calibration_wanted, chip.calibration_address));
      break;
    case DeviceRefusal::Impossible:
      say("refused", formatted("the chip can't take this file: %zu location%s need%s a 0 made 1; "
                               "nothing was programmed",
                               chip.impossible.size(), chip.impossible.size() == 1 ? "" : "s",
                               chip.impossible.size() == 1 ? "s" : ""));
      print_locations(chip.impossible);
      break;
    case DeviceRefusal::NotWanted:
      if (asked_ == DeviceQuestion::EmptySocket) {
        say("refused", formatted("not programmed: the chip reads erased throughout (--add "
                                 "programs it anyway)"));
      } else {
        say("refused", formatted("the chip is not blank: %d location%s to add; not programmed "
                                 "(--add programs it anyway)",
                                 chip.to_add, chip.to_add == 1 ? "" : "s"));
      }
      break;
  }
}

void CliProgress::word_programmed(int address, int count, bool) {
  if (count > 0) ++words_programmed_;
  // The place shows the count, which moves without the percent.
  if (count > 0) shown_percent_ = -1;
  step(address + 1);
}

void CliProgress::word_read(int address) { step(address + 1); }

bool CliProgress::word_compared(int address, Word, std::uint16_t, std::uint16_t) {
  step(address + 1);
  return true;
}
