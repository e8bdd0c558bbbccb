#include "ui/device_screen.h"

#include "model/device_image.h"
#include "platform/ports/realtime.h"
#include "platform/window/window.h"
#include "programmer/device_ops.h"
#include "programmer/link.h"
#include "ui/attributes.h"
#include "ui/memory_view.h"
#include "ui/message_box.h"
#include "ui/status.h"

namespace {

// Row 1 shows the latest program word, row 2 the latest user ID, row 0 the
// configuration word; each line is rewritten in place.
class ProgrammingWindow : public DeviceProgress {
 public:
  explicit ProgrammingWindow(WindowHandle w) : w_(w) {}
  void word_programmed(int address, int count, bool) override {
    wn_locate(w_, 1, 0);
    wn_printf(w_, "Address      %3x  %2d cycles", address, count);
  }
  void id_programmed(int index, int count, bool) override {
    wn_locate(w_, 2, 0);
    wn_printf(w_, "User Code    %3x  %2d cycles", index, count);
  }
  void config_programmed(int count, bool) override {
    wn_locate(w_, 0, 0);
    wn_printf(w_, "Config word       %2d cycles", count);
  }
  // Esc between locations ends programming; any other key is dropped.
  bool stop_now() override { return wn_keyready() && wn_key() == KeyEsc; }

 private:
  WindowHandle w_;
};

class VerifyingWindow : public DeviceProgress {
 public:
  explicit VerifyingWindow(WindowHandle w) : w_(w) {}
  // A bad configuration word is shown but neither counted nor waited on.
  void config_compared(std::uint16_t chip, std::uint16_t image) override {
    wn_locate(w_, 0, 0);
    wn_printf(w_, "Config word      ");
    wn_printf(w_, "%s", chip == image ? " OK" : "BAD");
  }
  bool word_compared(int address, Word result, std::uint16_t, std::uint16_t) override {
    wn_locate(w_, 1, 0);
    wn_printf(w_, "Address      %3x ", address);
    if (result == Word::Protected) {
      wn_printf(w_, " PROT");
      return true;
    }
    if (result == Word::Same) {
      wn_printf(w_, " OK");
      return true;
    }
    return report_bad();
  }
  bool id_compared(int index, std::uint16_t chip, std::uint16_t image) override {
    wn_locate(w_, 2, 0);
    wn_printf(w_, "User Code    %3x ", index);
    if (chip == image) {
      wn_printf(w_, " OK");
      return true;
    }
    return report_bad();
  }

 private:
  // Shows "BAD" and waits; false when the user pressed Esc.
  bool report_bad() {
    wn_printf(w_, "BAD");
    wn_printf(w_, "\nHit any key");
    return (wait_key() & 0xFF) != (KeyEsc & 0xFF);
  }
  WindowHandle w_;
};

void supply_missing_box() { error_box(6, 35, "Can't find programmer"); }

// Program and Verify work on the words the memory view shows; without it
// there is nothing loaded or read to work on, which is said.
bool buffer_in_use() {
  if (MemoryView != NoWindow) return true;
  error_box(5, 30, "No data in buffer");
  return false;
}

// The titled window a run on the chip reports in, on the terminal before the
// slow work, as every window drawn for a wait.
WindowHandle open_run_window(int row, int col, int width, int height, const char* title) {
  WindowHandle w = wn_make(WindowFramed, row, col, width, height, DialogAttr, DialogBorderAttr);
  wn_title(w, title);
  wn_refresh();
  return w;
}

void program_device() {
  if (!buffer_in_use()) return;
  WindowHandle w = open_run_window(5, 30, 27, 4, "PROGRAMMING");
  ProgrammingWindow progress(w);
  if (program_memory(progress) == 0) {
    program_config(progress);
    wn_printf(w, "\nVerifying");
    verify_device();
  } else {
    error_box(10, 40, "Programming aborted");
  }
  wn_close(w);
}

}  // namespace

void use_screen_reports() { SupplyMissingReport = supply_missing_box; }

int find_programmer() {
  int attr = wn_colour(4, 7, 0, 0);
  if (detect_programmer() == 0) return 0;
  WindowHandle w = wn_make(WindowFramed, 20, 18, 35, 12, attr, attr);
  // Without a window (out of memory) a wait for a key would look like a hang.
  if (w == NoWindow) return 1;
  wn_locate(w, 2, 2);
  wn_printf(w, "Can't find Programmer on LPT%d", LptBase == Lpt2Base ? 2 : 1);
  wn_puts(w, 4, 2, "Check Parallel Port setting");
  wn_puts(w, 5, 2, "Check that power supply is on");
  wn_puts(w, 6, 2, "Check that cable is connected");
  wn_puts(w, 8, 2, "Hit any key to continue");
  wait_key();
  wn_close(w);
  return 1;
}

void verify_device() {
  if (!buffer_in_use()) return;
  WindowHandle w = open_run_window(10, 38, 22, 7, "VERIFYING");
  VerifyingWindow progress(w);
  int bad = compare_device(progress);
  if (bad != 0) wn_printf(w, "\n%d bad locations", bad);
  wn_printf(w, "\nDone, Hit any key");
  wait_key();
  wn_close(w);
}

void run_program_item(int item) {
  RealtimeScope realtime;
  switch (item) {
    case 1:
      if (blank_check() == -1) {
        notice_box(5, 35, "Device is blank");
      } else {
        error_box(5, 35, "Device not blank");
      }
      break;
    case 2:
      read_device();
      show_memory_view(DeviceType == Pic12C509 ? "READ 12c509" : "READ 12c508", 0);
      show_status();
      break;
    case 3: program_device(); break;
    case 4: verify_device(); break;
  }
}
