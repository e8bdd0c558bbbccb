/*
 * Drives the pop-up commands and the configuration dialog with scripted keys, then checks
 * ConfigWord, DeviceType, the status line and the cells drawn. A script that closes the command
 * lets it return; one that runs out first makes it throw KeysExhausted, which leaves the pop-up on
 * the screen to be read. SetUp resets the device image once per test, while start prepares
 * dialogs, screen and status line for each run and leaves the image alone, so values carry over
 * between the runs of one test.
 */
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/device_image.h"
#include "model/model_test_hooks.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window.h"
#include "support/program_support.h"
#include "support/screen_support.h"
#include "ui/attributes.h"
#include "ui/status.h"
#include "ui/ui_test_hooks.h"

namespace {

// The first script is taken by value, so a chain such as next_line + choose(1) + Esc goes on
// appending to one temporary instead of copying the whole script at each step.
std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Enter on the n-th item (1-based) of a pop-up freshly opened on item 1.
std::vector<KeyCode> choose(int n) {
  // n must be at least 1, since n - 1 becomes the size of the vector. choose(1) is Enter alone,
  // choose(3) is Down, Down, Enter.
  std::vector<KeyCode> script(n - 1, KeyDown);
  script.push_back(KeyEnter);
  return script;
}

const std::vector<KeyCode> Esc = {KeyEsc};

// The dialog's inner area starts at screen (5, 11); line k is on row 5 + k.
std::string dialog_line(int k) { return screen_text(5 + k, 11, 29); }

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_device_image(); }
  // The screen with the status line as start-up opens it, not yet drawn, so a
  // test can tell whether show_status ran.
  void start(const std::vector<KeyCode>& script) {
    // An earlier run in the same test may have ended in KeysExhausted in the middle of a dialog,
    // so the dialogs are reset before a new script is set up.
    reset_dialogs();
    start_screen(script);
    open_status_line();
  }
  bool status_shows(const char* text) { return screen_text(49).find(text) != std::string::npos; }
};

// With an empty script each command throws at its first wait for a key, so the checks read the
// pop-up as it was first drawn.
TEST_F(DialogsTest, PopupsOpenAtTheirPlacesWithTheCursorOnTheFirstItem) {
  struct Case {
    const char* name;
    void (*command)();
    int row;
    int col;
    int width;
    std::vector<std::string> items;
  };
  // row and col are the top left corner of the frame, width the cells between its sides. The
  // device pop-up at (5, 23) with width 8 and two items has its lower right corner at row 5 + 2 +
  // 1 = 8, column 23 + 8 + 1 = 32.
  const std::vector<Case> cases = {
      {"device", choose_device_type, 5, 23, 8, {" 12C508 ", " 12C509 "}},
      {"port", choose_parallel_port, 6, 24, 6, {" LPT1 ", " LPT2 "}},
      {"oscillator",
       choose_oscillator,
       6,
       20,
       13,
       {" Internal RC ", " External RC ", " Crystal     ", " Low Power   "}},
      {"watchdog", choose_watchdog, 7, 20, 9, {" Disable ", " Enable  "}},
      {"code protect", choose_code_protect, 8, 20, 11, {" Unprotect ", " Protect   "}},
      {"master clear", choose_mclr, 9, 20, 11, {" Internal ", " Pin 4    "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start({});
    EXPECT_THROW(c.command(), KeysExhausted);
    int height = static_cast<int>(c.items.size());
    EXPECT_EQ(screen_text(c.row, c.col, 1), "┌") << screen_dump(c.row, height + 2);
    EXPECT_EQ(screen_text(c.row + height + 1, c.col + c.width + 1, 1), "┘");
    for (int i = 0; i < height; ++i) {
      // The expected items carry their padding, so this also checks that short texts are filled
      // with blanks up to the frame.
      EXPECT_EQ(screen_text(c.row + 1 + i, c.col + 1, static_cast<int>(c.items[i].size())),
                c.items[i]);
      EXPECT_EQ(attr_at(c.row + 1 + i, c.col + 1), i == 0 ? 0x07 : DialogAttr) << i;
    }
  }
}

TEST_F(DialogsTest, FieldCommandsChangeOnlyTheirBits) {
  struct Case {
    const char* name;
    void (*command)();
    std::uint16_t before;
    std::vector<KeyCode> script;
    std::uint16_t after;
  };
  // Bits 0-1 hold the oscillator, as 2, 3, 1, 0 for items 1 to 4; bit 2 set means watchdog
  // enabled, bit 3 set unprotected, bit 4 set pin 4. A choice rewrites its own field, keeps the
  // others and clears bits 5-15: 0xFFE1 has bits 2-4 clear, so Internal RC gives 0x0002.
  const std::vector<Case> cases = {
      {"Internal RC on the default", choose_oscillator, 0x000A, choose(1), 0x000A},
      {"External RC", choose_oscillator, 0x000A, choose(2), 0x000B},
      {"Crystal", choose_oscillator, 0x001C, choose(3), 0x001D},
      {"Low Power keeps bits 2-4", choose_oscillator, 0x001F, choose(4), 0x001C},
      {"Up wraps to Low Power", choose_oscillator, 0x0013, {KeyUp, KeyEnter}, 0x0010},
      {"oscillator clears bits 5-15", choose_oscillator, 0xFFE1, choose(1), 0x0002},
      {"oscillator Esc", choose_oscillator, 0x001F, Esc, 0x001F},
      {"Disable", choose_watchdog, 0x001F, choose(1), 0x001B},
      {"Enable", choose_watchdog, 0x000A, choose(2), 0x000E},
      {"watchdog clears bits 5-15", choose_watchdog, 0x0FE4, choose(2), 0x0004},
      {"watchdog Esc", choose_watchdog, 0x000E, Esc, 0x000E},
      {"Protect", choose_code_protect, 0x001B, choose(2), 0x0013},
      {"Unprotect", choose_code_protect, 0x0013, choose(1), 0x001B},
      {"code protect Esc", choose_code_protect, 0x0013, Esc, 0x0013},
      {"Internal", choose_mclr, 0x0013, choose(1), 0x0003},
      {"Pin 4", choose_mclr, 0x0003, choose(2), 0x0013},
      {"master clear clears bits 5-15", choose_mclr, 0x8013, choose(2), 0x0013},
      {"master clear Esc", choose_mclr, 0x0003, Esc, 0x0003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.script);
    ConfigWord = c.before;
    c.command();
    EXPECT_EQ(ConfigWord, c.after) << std::hex << "from 0x" << c.before;
    // No key may be left over: a command that returned before the last key of its script would
    // pass the value check in the Esc cases.
    EXPECT_EQ(term_keys_left(), 0u);
  }
}

TEST_F(DialogsTest, ChainThroughTheDialog) {
  // 0x001F -> Disable -> 0x001B -> Protect -> 0x0013 -> Internal -> 0x0003.
  // Each pick starts on the line chosen last, so one Down reaches the next.
  const std::vector<KeyCode> next_line = {KeyDown, KeyEnter};
  // A sub-pop-up opens on item 1 whatever the current value is, so choose counts from there; the
  // dialog around it is what keeps its line.
  start(next_line + choose(1) + next_line + choose(2) + next_line + choose(1) + Esc);
  ConfigWord = 0x001F;
  configuration_dialog();
  EXPECT_EQ(ConfigWord, 0x0003);
  EXPECT_TRUE(status_shows("Code Protect:ON")) << screen_line(49);
  EXPECT_TRUE(status_shows("MCLR:Internal")) << screen_line(49);
  // The 31 cells are the 29 inside plus both sides of the frame, taken on its top row.
  EXPECT_EQ(screen_text(4, 10, 31), std::string(31, ' ')) << "the dialog closes on Esc";
}

TEST_F(DialogsTest, DialogShowsTheCurrentValues) {
  start({});
  // 0x000A has 2 in bits 0-1 (Internal RC), bit 2 clear, bit 3 set and bit 4 clear, which gives
  // the four texts below.
  ConfigWord = 0x000A;
  EXPECT_THROW(configuration_dialog(), KeysExhausted);
  EXPECT_EQ(dialog_line(0), " Oscillator      Internal RC ");
  EXPECT_EQ(dialog_line(1), " Watchdog timer  Disabled    ");
  EXPECT_EQ(dialog_line(2), " Code Protect    Unprotected ");
  EXPECT_EQ(dialog_line(3), " MCLR            Internal    ");
  // The cursor starts on the Oscillator line.
  EXPECT_EQ(attr_at(5, 11), 0x07);
  EXPECT_EQ(attr_at(6, 11), DialogAttr);
}

TEST_F(DialogsTest, ChangedLineAndStatusShowTheNewValueWhenTheSubPopupCloses) {
  // choose(1) opens the Oscillator line and choose(4) picks Low Power, whose field is 0, so 0x000A
  // becomes 0x0008.
  start(choose(1) + choose(4));
  ConfigWord = 0x000A;
  EXPECT_THROW(configuration_dialog(), KeysExhausted);
  EXPECT_EQ(ConfigWord, 0x0008);
  EXPECT_EQ(dialog_line(0), " Oscillator      Low Power   ") << screen_dump(4, 8);
  EXPECT_EQ(dialog_line(1), " Watchdog timer  Disabled    ") << "the sub-pop-up is gone";
  EXPECT_TRUE(status_shows("Osc:Low Power")) << screen_line(49);

  start(choose(4) + choose(2));
  ConfigWord = 0x000A;
  EXPECT_THROW(configuration_dialog(), KeysExhausted);
  EXPECT_EQ(dialog_line(3), " MCLR            Pin 4       ") << screen_dump(4, 8);
  EXPECT_EQ(attr_at(8, 11), 0x07) << "the cursor stays on the line chosen";
  EXPECT_TRUE(status_shows("MCLR:Pin 4")) << screen_line(49);
}

TEST_F(DialogsTest, StatusIsDrawnAfterEscInASubPopupAndInTheDialog) {
  start(std::vector<KeyCode>{KeyEnter, KeyEsc});
  EXPECT_THROW(configuration_dialog(), KeysExhausted);
  EXPECT_TRUE(status_shows("Device:")) << screen_line(49);
  EXPECT_EQ(ConfigWord, 0x000A);

  start(Esc);
  configuration_dialog();
  EXPECT_TRUE(status_shows("Device:")) << screen_line(49);
  EXPECT_EQ(ConfigWord, 0x000A);
}

TEST_F(DialogsTest, NextUseStartsOnOscillatorAgain) {
  // A use that picked the MCLR line, then a fresh use: Enter opens the
  // oscillator pop-up, whose first item is shown at screen (7, 21).
  start(std::vector<KeyCode>{KeyDown, KeyDown, KeyDown, KeyEnter, KeyEsc, KeyEsc, KeyEnter});
  // There is no start between the two uses, because its reset would hide a line kept from the
  // first. The first six keys serve this call, the last Enter the next one.
  configuration_dialog();
  EXPECT_THROW(configuration_dialog(), KeysExhausted);
  EXPECT_EQ(screen_text(7, 21, 13), " Internal RC ") << screen_dump(4, 12);
}

TEST_F(DialogsTest, DeviceTypeStartsOn12C508AndLeavesTheImageAlone) {
  // Starting from the 12C509 tells a pop-up that always opens on the first item from one that
  // opens on the current type.
  DeviceType = Pic12C509;
  for (int i = 0; i < CodeBufferSize; ++i) CodeBuffer[i] = static_cast<std::uint16_t>(i & 0xFFF);
  ConfigWord = 0x0013;
  UserCode[0] = 1;
  start({});
  EXPECT_THROW(choose_device_type(), KeysExhausted);
  EXPECT_EQ(screen_text(6, 24, 8), " 12C508 ");
  EXPECT_EQ(attr_at(6, 24), 0x07) << "under the cursor";
  EXPECT_EQ(screen_text(7, 24, 8), " 12C509 ");

  start(std::vector<KeyCode>{KeyEnter});
  choose_device_type();
  EXPECT_EQ(DeviceType, Pic12C508);
  EXPECT_TRUE(status_shows("Device:12C508")) << screen_line(49);

  start(choose(2));
  choose_device_type();
  EXPECT_EQ(DeviceType, Pic12C509);
  EXPECT_TRUE(status_shows("Device:12C509")) << screen_line(49);

  start(Esc);
  choose_device_type();
  EXPECT_EQ(DeviceType, Pic12C509);
  for (int i = 0; i < CodeBufferSize; ++i) ASSERT_EQ(CodeBuffer[i], i & 0xFFF) << i;
  EXPECT_EQ(ConfigWord, 0x0013);
  EXPECT_EQ(UserCode[0], 1);
  // The test never sets this digit, so 0xF is the value SetUp left there.
  EXPECT_EQ(UserCode[1], 0xF);
}

}  // namespace
