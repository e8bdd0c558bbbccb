#include "ui/device_screen.h"

#include <cstdio>
#include <string>

#include "model/device_image.h"
#include "model/devices.h"
#include "platform/ports/ports.h"
#include "platform/window/window.h"
#include "programmer/engine.h"
#include "ui/attributes.h"
#include "ui/memory_view.h"
#include "ui/message_box.h"
#include "ui/screen_link.h"
#include "ui/status.h"

namespace {

// The boxes of Program's judgement of the chip, below the PROGRAMMING window
// and wide enough for their longest text.
constexpr int JudgeRow = 12;
constexpr int JudgeCol = 5;

// The titled window a run on the chip reports in, on the terminal before the
// slow work, as every window drawn for a wait.
WindowHandle open_run_window(int row, int col, int width, int height, const char* title) {
  WindowHandle w = wn_make(WindowFramed, row, col, width, height, DialogAttr, DialogBorderAttr);
  wn_title(w, title);
  wn_refresh();
  return w;
}

// Program and Verify work on the words the memory view shows; without it
// there is nothing loaded or read to work on, which is said.
bool buffer_in_use() {
  if (MemoryView != NoWindow) return true;
  error_box(5, 30, "No data in buffer");
  return false;
}

std::string first_at(const ChipLocation& where) {
  char text[16];
  if (where.kind == ChipLocation::Kind::Word)
    std::snprintf(text, sizeof text, "%03X", static_cast<unsigned>(where.index));
  else if (where.kind == ChipLocation::Kind::UserId)
    std::snprintf(text, sizeof text, "ID %d", where.index);
  else
    std::snprintf(text, sizeof text, "config");
  return text;
}

// What Program would add, by kind: "1 word", "511 words, 4 user IDs and
// config word".
std::string locations_to_add(const ChipJudgement& j) {
  std::string parts[3];
  int n = 0;
  char text[24];
  if (j.words_to_add > 0) {
    std::snprintf(text, sizeof text, "%d word%s", j.words_to_add, j.words_to_add == 1 ? "" : "s");
    parts[n++] = text;
  }
  if (j.ids_to_add > 0) {
    std::snprintf(text, sizeof text, "%d user ID%s", j.ids_to_add, j.ids_to_add == 1 ? "" : "s");
    parts[n++] = text;
  }
  if (j.config_to_add) parts[n++] = "config word";
  std::string all;
  for (int k = 0; k < n; ++k) {
    if (k > 0) all += k == n - 1 ? " and " : ", ";
    all += parts[k];
  }
  return all;
}

// One run of the Program pull-down: the PROGRAMMING window (Program), the
// VERIFYING window (Program and Verify) and every box of the run.
class ScreenRun : public DeviceProgress {
 public:
  bool begin(DeviceOp op) override {
    op_ = op;
    if (op == DeviceOp::Program || op == DeviceOp::Verify) {
      if (!buffer_in_use()) return false;
    }
    if (op == DeviceOp::Program) programming_ = open_run_window(5, 30, 27, 4, "PROGRAMMING");
    return true;
  }
  void no_box() override { show_missing_programmer(); }
  void supply_lost() override { error_box(6, 35, "Can't find programmer"); }
  void vpp_late(std::uint64_t ns) override {
    error_box(JudgeRow, JudgeCol, (vpp_late_text(ns) + ": too busy").c_str());
  }

  void phase(DevicePhase p, int) override {
    if (p != DevicePhase::Verifying) return;
    if (programming_ != NoWindow) wn_printf(programming_, "\nVerifying");
    verifying_ = open_run_window(10, 38, 22, 7, "VERIFYING");
  }

  void warn(DeviceWarning w, const ChipJudgement& j) override {
    char text[80] = "";
    switch (w) {
      case DeviceWarning::EmptySocket: return;  // asked about, or said by Blank check
      case DeviceWarning::Looks12C508:
        if (op_ == DeviceOp::Program) return;  // the refusal says it
        std::snprintf(text, sizeof text,
                      "Chip looks like a %s (a calibration MOVLW at %03X, none at %03X)",
                      j.looks_like ? j.looks_like->name : "smaller part",
                      j.looks_like ? static_cast<unsigned>(j.looks_like->calibration_address) : 0u,
                      static_cast<unsigned>(j.calibration_address));
        break;
      case DeviceWarning::Looks12C509OrEmpty:
        std::snprintf(text, sizeof text, "%03X reads erased: a %s, or an empty socket?",
                      static_cast<unsigned>(j.calibration_address),
                      j.looks_like ? j.looks_like->name : "larger part");
        break;
      case DeviceWarning::Mistuned:
        std::snprintf(text, sizeof text,
                      "Calibration word %03X is no MOVLW: the oscillator will run mistuned",
                      j.calibration);
        break;
      case DeviceWarning::CodeProtected:
        std::snprintf(text, sizeof text, "Chip is code protected: from 040 on it reads 000");
        break;
    }
    warning_box(JudgeRow, JudgeCol, text);
  }

  bool ask(DeviceQuestion q, const ChipJudgement& j) override {
    char text[80] = "";
    switch (q) {
      case DeviceQuestion::EmptySocket:
        std::snprintf(text, sizeof text, "Nothing reads, not even %03X's calibration: Program?",
                      static_cast<unsigned>(j.calibration_address));
        break;
      case DeviceQuestion::NotBlank:
        std::snprintf(text, sizeof text, "Chip not blank: %s to add. Program?",
                      locations_to_add(j).c_str());
        break;
      case DeviceQuestion::BurnProtection:
        std::snprintf(text, sizeof text, "Code protection can't be undone. Burn it? (Y/N)");
        break;
    }
    bool yes = is_yes(error_box(JudgeRow, JudgeCol, text));
    if (q == DeviceQuestion::BurnProtection && !yes) config_left_ = true;
    wn_refresh();
    return yes;
  }

  void refused(DeviceRefusal why, const ChipJudgement& j) override {
    char text[80] = "";
    switch (why) {
      case DeviceRefusal::NotWanted: return;
      case DeviceRefusal::CodeProtected:
        std::snprintf(text, sizeof text, "Chip is code protected: it can't be programmed again");
        break;
      case DeviceRefusal::WrongDevice:
        std::snprintf(text, sizeof text, "Chip looks like a %s: not programmed",
                      j.looks_like ? j.looks_like->name : "smaller part");
        break;
      case DeviceRefusal::NotMovlw:
        std::snprintf(text, sizeof text,
                      "Calibration word %03X for %03X is no MOVLW: not programmed",
                      j.calibration_wanted, static_cast<unsigned>(j.calibration_address));
        break;
      case DeviceRefusal::Impossible:
        std::snprintf(text, sizeof text,
                      "Chip can't take this file: %zu words need a 0 made 1 (first at %s)",
                      j.impossible.size(), first_at(j.impossible.front()).c_str());
        break;
    }
    error_box(JudgeRow, JudgeCol, text);
  }

  // Row 1 shows the latest program word, row 2 the latest user ID, row 0
  // the configuration word; each line is rewritten in place. A count of
  // three digits (the maker's configuration word, a large --overprogram)
  // takes the space before it, so the line keeps its width.
  void word_programmed(int address, int count, bool) override {
    wn_locate(programming_, 1, 0);
    if (count > 99)
      wn_printf(programming_, "Address      %3x %3d cycles", address, count);
    else
      wn_printf(programming_, "Address      %3x  %2d cycles", address, count);
  }
  void id_programmed(int index, int count, bool) override {
    wn_locate(programming_, 2, 0);
    if (count > 99)
      wn_printf(programming_, "User Code    %3x %3d cycles", index, count);
    else
      wn_printf(programming_, "User Code    %3x  %2d cycles", index, count);
  }
  void config_programmed(int count, bool) override {
    wn_locate(programming_, 0, 0);
    if (count > 99)
      wn_printf(programming_, "Config word      %3d cycles", count);
    else
      wn_printf(programming_, "Config word       %2d cycles", count);
  }
  // Esc between locations ends programming; any other key is dropped.
  bool stop_now() override { return wn_keyready() && wn_key() == KeyEsc; }

  // A bad configuration word is shown but neither counted nor waited on.
  // With code protection declined the configuration word was not burned,
  // and the line says so instead of comparing it.
  void config_compared(std::uint16_t chip, std::uint16_t image) override {
    wn_locate(verifying_, 0, 0);
    if (config_left_) {
      wn_printf(verifying_, "Config word   NOT SET");
      return;
    }
    wn_printf(verifying_, "Config word      ");
    wn_printf(verifying_, "%s", chip == image ? " OK" : "BAD");
  }
  bool word_compared(int address, Word result, std::uint16_t, std::uint16_t) override {
    wn_locate(verifying_, 1, 0);
    wn_printf(verifying_, "Address      %3x ", address);
    if (result == Word::Protected) {
      wn_printf(verifying_, " PROT");
      return true;
    }
    if (result == Word::Same) {
      wn_printf(verifying_, " OK");
      return true;
    }
    return report_bad();
  }
  bool id_compared(int index, std::uint16_t chip, std::uint16_t image) override {
    wn_locate(verifying_, 2, 0);
    wn_printf(verifying_, "User Code    %3x ", index);
    if (chip == image) {
      wn_printf(verifying_, " OK");
      return true;
    }
    return report_bad();
  }

  // What follows the engine's run: Verify's count and its last key, or the
  // box of a Program that ended early.
  void finish(const DeviceResult& result) {
    if (verifying_ != NoWindow && result.outcome != DeviceOutcome::SupplyLost &&
        result.outcome != DeviceOutcome::VppLate) {
      if (bad_ != 0) wn_printf(verifying_, "\n%d bad locations", bad_);
      wn_printf(verifying_, "\nDone, Hit any key");
      wait_key();
    } else if (result.outcome == DeviceOutcome::Stopped) {
      error_box(10, 40, "Programming aborted");
    } else if (programming_ != NoWindow && result.outcome == DeviceOutcome::Mismatch) {
      // The check before code protection found words that did not take.
      char text[80];
      std::snprintf(text, sizeof text, "%zu locations did not program: not protected",
                    result.locations.size());
      error_box(JudgeRow, JudgeCol, text);
    }
    close();
  }

 private:
  // Shows "BAD" and waits; false when the user pressed Esc.
  bool report_bad() {
    ++bad_;
    wn_printf(verifying_, "BAD");
    wn_printf(verifying_, "\nHit any key");
    return (wait_key() & 0xFF) != (KeyEsc & 0xFF);
  }
  void close() {
    if (verifying_ != NoWindow) wn_close(verifying_);
    if (programming_ != NoWindow) wn_close(programming_);
    verifying_ = programming_ = NoWindow;
  }
  WindowHandle programming_ = NoWindow;
  WindowHandle verifying_ = NoWindow;
  int bad_ = 0;
  bool config_left_ = false;  // code protection was declined
  DeviceOp op_ = DeviceOp::Blank;
};

DeviceJob screen_job(DeviceOp op) {
  DeviceJob job;
  job.op = op;
  job.device = &device_facts(DeviceType);
  job.port = LptBase;
  job.slowdown = ScreenSlowdown;
  job.words = CodeBuffer;
  job.config = &ConfigWord;
  job.user_code = UserCode;
  job.rules = ScreenPulseRules;
  return job;
}

// A trace that had to stop (a full disk, a pipe whose reader quit) is told
// after the command during which it stopped; the operation went on.
void show_trace_notice(const std::string& notice) {
  if (!notice.empty()) error_box(10, 10, notice.c_str());
}

}  // namespace

void show_missing_programmer() {
  int attr = wn_colour(4, 7, 0, 0);
  WindowHandle w = wn_make(WindowFramed, 20, 18, 35, 12, attr, attr);
  // Without a window (out of memory) a wait for a key would look like a hang.
  if (w == NoWindow) return;
  wn_locate(w, 2, 2);
  wn_printf(w, "Can't find Programmer on LPT%d", LptBase == Lpt2Base ? 2 : 1);
  wn_puts(w, 4, 2, "Check Parallel Port setting");
  wn_puts(w, 5, 2, "Check that power supply is on");
  wn_puts(w, 6, 2, "Check that cable is connected");
  wn_puts(w, 8, 2, "Hit any key to continue");
  wait_key();
  wn_close(w);
}

int find_programmer() {
  if (box_present(screen_link())) return 0;
  show_missing_programmer();
  return 1;
}

// The simulated box stands in when nobody named one: its image must not be
// saved as a chip's (a windowed part's calibration word, for one). Said once.
static void warn_simulated_read() {
  static bool warned = false;
  if (warned || !ports_lpt_simulated_by_default(LptBase == Lpt2Base ? 2 : 1)) return;
  warned = true;
  warning_box(JudgeRow, JudgeCol, "Simulated box: this image came from no chip");
}

void run_program_item(int item) {
  if (item < 1 || item > 4) return;
  static const DeviceOp Ops[4] = {DeviceOp::Blank, DeviceOp::Read, DeviceOp::Program,
                                  DeviceOp::Verify};
  DeviceJob job = screen_job(Ops[item - 1]);
  ScreenRun run;
  DeviceResult result = run_device_job(job, run);
  run.finish(result);
  switch (job.op) {
    case DeviceOp::Blank:
      if (result.outcome == DeviceOutcome::Ok) notice_box(5, 35, "Device is blank");
      if (result.outcome == DeviceOutcome::Mismatch) error_box(5, 35, "Device not blank");
      if (result.judgement.empty && result.outcome == DeviceOutcome::Ok) {
        char text[80];
        std::snprintf(text, sizeof text,
                      "Not even %03X's calibration reads: is a chip in the socket?",
                      static_cast<unsigned>(job.device->calibration_address));
        warning_box(JudgeRow, JudgeCol, text);
      }
      break;
    case DeviceOp::Read:
      if (result.outcome != DeviceOutcome::Ok) break;
      warn_simulated_read();
      show_memory_view((std::string("READ ") + job.device->cli_name).c_str(), 0);
      show_status();
      break;
    case DeviceOp::Program:
      if (result.outcome == DeviceOutcome::Ok && result.unchanged)
        notice_box(JudgeRow, JudgeCol, "Chip already holds this image: verified, nothing burned");
      if (result.config_not_burned) {
        char text[80];
        std::snprintf(text, sizeof text,
                      "Configuration word not burned (reads %03X): the chip is not protected",
                      result.config_left);
        warning_box(JudgeRow, JudgeCol, text);
      }
      break;
    case DeviceOp::Verify: break;
  }
  show_trace_notice(result.trace_notice);
}
