#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/app_test_hooks.h"
#include "app/command_loop.h"
#include "app/menus.h"
#include "app/startup.h"
#include "model/device_image.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_test_hooks.h"
#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window.h"
#include "support/scratch_dir.h"
#include "support/screen_support.h"
#include "support/startup_support.h"
#include "ui/status.h"

namespace {

// The whole start-up on the memory screen, with the simulated box on LPT1 on
// the virtual clock, so detection and the delays take no real time.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_program("sim", "none", nullptr);
    start_screen();
  }
  void TearDown() override { ports_close(); }

  // Runs start-up and then the command loop on these keys until they run out.
  void run_until_keys_end(const std::vector<KeyCode>& script) {
    ASSERT_EQ(start_up(), 0);
    EXPECT_EQ(run_loop_until_keys_end(script), 0) << "the loop ended before the keys ran out";
  }
  // A new screen for the next start-up of the same test, the bar and the
  // pull-downs closed and the port let go.
  static void next_session() {
    start_screen();
    reset_menus();
    ports_close();
  }
};

const char* const DefaultStatus =
    "Device:12C508  Osc:Internal RC   WDT:Disabled  Code Protect:OFF  MCLR:Internal";

TEST_F(ShellTest, StartUpScreen) {
  ASSERT_EQ(start_up(), 0);
  EXPECT_EQ(screen_text(49, 1, 78), DefaultStatus);
  EXPECT_EQ(char_at(49, 0), ' ');
  EXPECT_EQ(char_at(49, 79), ' ');
  for (int c = 0; c < 80; ++c) EXPECT_EQ(attr_at(49, c), 0x47) << c;
  // The blue work area, the title window and its texts.
  EXPECT_EQ(attr_at(45, 5), 0x1F);
  EXPECT_EQ(screen_text(8, 10, 3), "┌──");
  EXPECT_EQ(screen_text(14, 18, 41), "PIC 8-PIN MICROCONTROLLER PROGRAMMER V1.4");
  std::string rule;
  for (int i = 0; i < 41; ++i) rule += "─";
  EXPECT_EQ(screen_text(15, 18, 41), rule);
  EXPECT_EQ(screen_text(18, 18, 38), "Devices currently supported: PIC12C508");
  EXPECT_EQ(screen_text(19, 47, 9), "PIC12C509");
  EXPECT_EQ(screen_text(24, 18, 37), "NOTE:  Ensure that neither LED is lit");
  EXPECT_EQ(screen_text(25, 18, 37), "────   before placing a device in the");
  EXPECT_EQ(screen_text(26, 25, 7), "socket.");
  EXPECT_EQ(screen_text(34, 18, 5), "LPT1:");
  // The bar, hot letters not yet shown.
  EXPECT_EQ(screen_text(0, 0, 33), " File   Edit    Setup    Program ");
  EXPECT_EQ(attr_at(0, 1), 0x70);
}

TEST_F(ShellTest, StatusLineShowsEverySetting) {
  struct Case {
    std::int16_t device;
    std::uint16_t config;
    const char* line;
  };
  // clang-format off
  const Case cases[] = {
      {Pic12C508, 0x0000, "Device:12C508  Osc:Low Power     WDT:Disabled  Code Protect:ON   MCLR:Internal"},
      {Pic12C509, 0x001D, "Device:12C509  Osc:Crystal       WDT:Enabled   Code Protect:OFF  MCLR:Pin 4   "},
      {Pic12C508, 0x000A, DefaultStatus},
      {Pic12C509, 0x0017, "Device:12C509  Osc:External RC   WDT:Enabled   Code Protect:ON   MCLR:Pin 4   "},
  };
  // clang-format on
  ASSERT_EQ(start_up(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DeviceType = c.device;
    ConfigWord = c.config;
    show_status();
    // A shorter value never leaves a piece of the longer one behind.
    EXPECT_EQ(screen_text(49, 1, 78), c.line);
    EXPECT_EQ(char_at(49, 0), ' ');
    EXPECT_EQ(char_at(49, 79), ' ');
  }
}

TEST_F(ShellTest, PullDownsHangBelowTheirBarItems) {
  struct Item {
    const char* text;
    char hot;
  };
  struct Case {
    char key;
    int col;
    int width;
    std::vector<Item> items;
  };
  const std::string sep = "─────────";
  // clang-format off
  const std::vector<Case> cases = {
      {'f', 0, 9, {{" Load    ", 'L'}, {" Save    ", 'S'}, {" Save As ", 'A'}, {sep.c_str(), 0},
                   {" Chdir   ", 'C'}, {" Chdrive ", 'd'}, {sep.c_str(), 0}, {" Exit    ", 'x'}}},
      {'e', 7, 16, {{" Program Memory ", 'P'}, {" Configuration  ", 'C'}, {" User Code      ", 'U'}}},
      {'s', 15, 15, {{" Device Type   ", 'D'}, {" Parallel Port ", 'P'}}},
      {'p', 24, 13, {{" Blank check ", 'B'}, {" Read device ", 'R'}, {" Program     ", 'P'}, {" Verify      ", 'V'}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    next_session();
    run_until_keys_end({key_for_char(c.key)});
    int height = static_cast<int>(c.items.size());
    EXPECT_EQ(screen_text(1, c.col, 1), "┌") << screen_dump(0, 12);
    EXPECT_EQ(screen_text(1, c.col + c.width + 1, 1), "┐");
    EXPECT_EQ(screen_text(height + 2, c.col, 1), "└");
    EXPECT_EQ(screen_text(height + 2, c.col + c.width + 1, 1), "┘");
    for (int i = 0; i < height; ++i) {
      const Item& item = c.items[i];
      EXPECT_EQ(screen_text(2 + i, c.col + 1, c.width), item.text) << i;
      if (item.hot == 0) continue;
      int at = static_cast<int>(std::string(item.text).find(item.hot));
      // The first item is under the cursor, its hot letter bright on black.
      EXPECT_EQ(attr_at(2 + i, c.col + 1 + at), i == 0 ? 0x0F : 0x7F) << item.text;
    }
  }
}

TEST_F(ShellTest, ATraceThatCannotBeOpenedIsNamedInTheTitleWindow) {
  setenv("PIC8PROG_TRACE", "/nonexistent-directory/trace.txt", 1);
  ASSERT_EQ(start_up(), 0);
  unsetenv("PIC8PROG_TRACE");
  std::string notice;
  for (int row = 34; row <= 38; ++row) notice += screen_line(row);
  EXPECT_NE(notice.find("PIC8PROG_TRACE"), std::string::npos) << screen_dump(33, 6);
  EXPECT_NE(notice.find("LPT1: simulated"), std::string::npos) << screen_dump(33, 6);
}

TEST_F(ShellTest, BarShowsHotLettersAndHighlightsFile) {
  run_until_keys_end({});
  EXPECT_EQ(attr_at(0, 0), 0x07);
  EXPECT_EQ(attr_at(0, 1), 0x0F);
  EXPECT_EQ(attr_at(0, 8), 0x7F);  // E of Edit
  EXPECT_EQ(attr_at(0, 9), 0x70);
  EXPECT_EQ(attr_at(0, 25), 0x7F);  // P of Program
}

TEST_F(ShellTest, EscOnTheBarReopensItWithFileCurrent) {
  run_until_keys_end({KeyRight, KeyRight, KeyEsc});
  EXPECT_EQ(attr_at(0, 0), 0x07) << attr_dump(0, 1);
  EXPECT_EQ(attr_at(0, 15), 0x70);
  EXPECT_EQ(attr_at(0, 16), 0x7F);
}

TEST_F(ShellTest, DownOnTheBarOpensThePullDown) {
  run_until_keys_end({KeyRight, KeyDown});
  EXPECT_EQ(screen_text(2, 8, 16), " Program Memory ") << screen_dump(0, 6);
  EXPECT_EQ(attr_at(2, 8), 0x07);
}

TEST_F(ShellTest, LeftAndRightGoStraightToTheNeighbouringPullDown) {
  run_until_keys_end({KeyEnter, KeyLeft});
  EXPECT_EQ(screen_text(2, 25, 13), " Blank check ") << screen_dump(0, 8);
  EXPECT_EQ(attr_at(0, 24), 0x07);
  EXPECT_EQ(attr_at(0, 0), 0x70);
  EXPECT_NE(screen_text(2, 1, 9), " Load    ");

  next_session();
  run_until_keys_end({key_for_char('p'), KeyRight});
  EXPECT_EQ(screen_text(2, 1, 9), " Load    ") << screen_dump(0, 8);
  EXPECT_EQ(attr_at(0, 0), 0x07);
}

TEST_F(ShellTest, EscInAPullDownGoesBackToTheBarOnItsItem) {
  run_until_keys_end({key_for_char('s'), KeyEsc});
  EXPECT_EQ(attr_at(0, 15), 0x07);
  EXPECT_NE(screen_text(2, 16, 15), " Device Type   ");
}

TEST_F(ShellTest, SeparatorsAreSkipped) {
  // Down from Save As lands on Chdir, Up from Load wraps to Exit.
  run_until_keys_end({KeyEnter, KeyDown, KeyDown, KeyDown});
  EXPECT_EQ(attr_at(6, 1), 0x07) << attr_dump(1, 10);
  EXPECT_EQ(attr_at(5, 1), 0x70);
  next_session();
  run_until_keys_end({KeyEnter, KeyUp});
  EXPECT_EQ(attr_at(9, 1), 0x07) << attr_dump(1, 10);
}

// Each item of each pull-down, chosen by its hot letter, runs its own command:
// the screen shows what only that command shows while it waits for a key.
TEST_F(ShellTest, EveryPullDownItemRunsItsOwnCommand) {
  struct Case {
    const char* keys;
    const char* shown;
    const char* not_shown;
  };
  const std::string here = std::filesystem::current_path().filename();
  // clang-format off
  const Case cases[] = {
      {"fl", " *.OBJ ", nullptr},
      {"fs", "File not specified", nullptr},
      {"fa", "Enter file name:", nullptr},
      {"fc", here.c_str(), nullptr},
      {"fd", " C: ", nullptr},
      {"ep", " EDIT page 0 ", nullptr},
      {"ec", " Oscillator ", nullptr},
      {"eu", "User Code is currently FFFF", nullptr},
      {"sd", " 12C509 ", nullptr},
      {"sp", " LPT2 ", nullptr},
      {"pb", "Device is blank", nullptr},
      {"pr", "fff c80", nullptr},  // the chip's calibration word, in the view
      // The editor opened once makes the image count as data.
      {"ep\x1b\x1bpp", "PROGRAMMING", nullptr},
      {"ep\x1b\x1bpv", "VERIFYING", "PROGRAMMING"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    next_session();
    fresh_program("sim", "none", nullptr);
    run_until_keys_end(keys(c.keys));
    std::string screen = screen_dump();
    EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
    if (c.not_shown != nullptr) {
      EXPECT_EQ(screen.find(c.not_shown), std::string::npos) << screen;
    }
  }
}

TEST_F(ShellTest, ExitByHotLetterInEitherCase) {
  for (char x : {'x', 'X'}) {
    SCOPED_TRACE(x);
    start_screen();
    reset_menus();
    ASSERT_EQ(start_up(), 0);
    term_push_keys({key_for_char('F'), key_for_char(x)});
    EXPECT_EQ(command_loop(), 1);
    EXPECT_EQ(term_keys_left(), 0u);
    ports_close();
  }
}

TEST_F(ShellTest, FileExitEndsWithStatusZero) {
  term_push_keys({key_for_char('f'), key_for_char('x')});
  EXPECT_EQ(run_program(), 0);
}

TEST_F(ShellTest, WithoutABoxStartUpAndEveryProgramItemShowTheWindow) {
  setenv("PIC8PROG_LPT1", "none", 1);
  term_push_keys({});
  EXPECT_THROW(start_up(), KeysExhausted);
  EXPECT_EQ(screen_text(23, 21, 29), "Can't find Programmer on LPT1") << screen_dump(20, 14);

  // Dismissed, then Program -> Blank check: the window again, and nothing else.
  next_session();
  term_push_keys({KeyEnter});
  ASSERT_EQ(start_up(), 0);
  term_push_keys({key_for_char('p'), key_for_char('b')});
  EXPECT_THROW(command_loop(), KeysExhausted);
  EXPECT_EQ(screen_text(23, 21, 29), "Can't find Programmer on LPT1");

  next_session();
  term_push_keys({KeyEnter});
  ASSERT_EQ(start_up(), 0);
  term_push_keys({key_for_char('p'), key_for_char('b'), KeyEnter});
  EXPECT_THROW(command_loop(), KeysExhausted);
  EXPECT_NE(screen_text(23, 21, 29), "Can't find Programmer on LPT1");
  EXPECT_EQ(screen_text(2, 25, 13), " Blank check ");
  EXPECT_EQ(attr_at(2, 25), 0x07);
  EXPECT_NE(screen_text(6, 36, 15), "Device is blank");
  EXPECT_NE(screen_text(6, 36, 16), "Device not blank");
}

TEST_F(ShellTest, ExitMakesTheStartDriveCurrentAgainAndKeepsDirectories) {
  ScratchDir scratch;
  const std::string& root = scratch.dir();
  std::filesystem::create_directories(root + "/c");
  std::filesystem::create_directories(root + "/d/sub");
  dos_use_drive_table({{3, root + "/c"}, {4, root + "/d"}});
  // File -> Chdrive -> D:, then File -> Chdir -> sub, Esc, then File -> Exit.
  std::vector<KeyCode> script = keys("fd");
  script.insert(script.end(), {KeyDown, KeyEnter});
  for (KeyCode k : keys("c\r\x1bx")) script.push_back(k);
  term_push_keys(script);
  EXPECT_EQ(run_program(), 0);
  EXPECT_EQ(term_keys_left(), 0u);
  EXPECT_EQ(dos_get_drive(), 3);
  ASSERT_EQ(dos_set_drive(4), 0);
  std::string dir;
  ASSERT_EQ(dos_get_dir(&dir), 0);
  EXPECT_EQ(dir.substr(dir.size() - 4), "/sub") << dir;
  dos_use_system_drives();
}

TEST_F(ShellTest, ABarThatCannotBeOpenedEndsTheLoop) {
  // Every window slot taken: the bar cannot be opened, and the loop must not
  // spin on picks that answer -1.
  while (wn_make(WindowPlain, 0, 0, 1, 1, 7, 7) != NoWindow) {
  }
  EXPECT_EQ(command_loop(), -1);
}

}  // namespace
