/*
 * Runs the program memory editor on scripted keys and checks the image words, the cursor box, the
 * page shown and the number of beeps. A script that ends in Esc lets the editor return; one that
 * runs out makes it throw KeysExhausted with the box still on the screen, where find_box locates
 * it by its attribute. SetUp gives each test a fresh image and the virtual clock, and TearDown
 * resets the ports. Tests that loop over cases reset the image again for each case.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/device_image.h"
#include "platform/ports/ports_test_hooks.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window.h"
#include "platform/window/window_test_hooks.h"
#include "support/device_support.h"
#include "support/program_support.h"
#include "support/screen_support.h"
#include "ui/memory_view.h"

namespace {

// A braced list cannot be an operand of +, so the scripts below spell out
// std::vector<KeyCode>{...} even for a single key.
std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<KeyCode> repeat(KeyCode key, int n) { return std::vector<KeyCode>(n, key); }

// Lower case with leading zeros, as the view draws a full page: 0x25 gives "025".
std::string hex3(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%03x", v);
  return text;
}

// Where the cursor box is: the cells in EditCursorAttr.
struct BoxSpot {
  // row and col stay -1 when no cell has the attribute. cells counts over the whole screen, so a
  // stray or missing cell shows as a count other than 3.
  int row = -1;
  int col = -1;
  int cells = 0;
  std::string text;
};

// The scan goes row by row from the top left, so the first hit is the left end of the box and the
// three cells from there are its text.
BoxSpot find_box() {
  BoxSpot spot;
  for (int r = 0; r < 50; ++r) {
    for (int c = 0; c < 80; ++c) {
      if (attr_at(r, c) != EditCursorAttr) continue;
      if (spot.cells == 0) {
        spot.row = r;
        spot.col = c;
        spot.text = screen_text(r, c, 3);
      }
      ++spot.cells;
    }
  }
  return spot;
}

bool view_title_is(const char* title) {
  return screen_text(5, 3, 72).find(title) != std::string::npos;
}

// Every word holds its own entry number, so the box's text tells which entry
// the cursor is on.
class EditorTest : public ::testing::Test {
 protected:
  // Leaving the editor sets up the timer and switches the box off, with the
  // delays of that; the virtual clock makes them cost no real time.
  void SetUp() override {
    reset_program_image();
    ports_test_use_virtual_clock();
  }
  void TearDown() override { ports_test_reset(); }
  void numbered_image() {
    for (int i = 0; i < CodeBufferSize; ++i) CodeBuffer[i] = static_cast<std::uint16_t>(i & 0xFFF);
  }
  // Runs the editor until the script runs out while it waits for a key.
  void run_until_keys_end(const std::vector<KeyCode>& script) {
    start_screen(script);
    // This also fails if the editor returns, so a script given here may hold an Esc that ends a
    // digit entry but not one that leaves the editor.
    EXPECT_THROW(edit_program_memory(), KeysExhausted);
  }
};

TEST_F(EditorTest, CursorMovesWithinItsLimitsAndThePageFollows) {
  struct Case {
    const char* name;
    std::vector<KeyCode> script;
    int line;
    int column;
  };
  // The cursor has 64 lines of 16 words, 32 lines to a page. Page Down adds 32 to the line on page
  // 0 only, and Page Up takes 32 off on page 1 only: 5 goes to 37 and stays there on a second
  // press, and 40 stays 40.
  const std::vector<Case> cases = {
      {"start", {}, 0, 0},
      {"up and left at the start", {KeyUp, KeyLeft}, 0, 0},
      {"right to 15", repeat(KeyRight, 15), 0, 15},
      {"right stops at 15", repeat(KeyRight, 16), 0, 15},
      {"right then left", repeat(KeyRight, 3) + std::vector<KeyCode>{KeyLeft}, 0, 2},
      {"down to 31", repeat(KeyDown, 31), 31, 0},
      {"down from 31", repeat(KeyDown, 32), 32, 0},
      {"up from 32", repeat(KeyDown, 32) + std::vector<KeyCode>{KeyUp}, 31, 0},
      {"down stops at 63", repeat(KeyDown, 64), 63, 0},
      {"page down from 5", repeat(KeyDown, 5) + std::vector<KeyCode>{KeyPageDown}, 37, 0},
      {"page down twice", repeat(KeyDown, 5) + std::vector<KeyCode>{KeyPageDown, KeyPageDown}, 37,
       0},
      {"page down, page up", repeat(KeyDown, 5) + std::vector<KeyCode>{KeyPageDown, KeyPageUp}, 5,
       0},
      {"page up on page 0", {KeyDown, KeyPageUp}, 1, 0},
      {"page down on 40", repeat(KeyDown, 40) + std::vector<KeyCode>{KeyPageDown}, 40, 0},
      {"page down keeps the column", {KeyRight, KeyRight, KeyPageDown}, 32, 2},
      {"last word", repeat(KeyDown, 63) + repeat(KeyRight, 15), 63, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before ended in KeysExhausted with the editor still open, so each one starts from a
    // reset image.
    reset_program_image();
    numbered_image();
    run_until_keys_end(c.script);
    BoxSpot box = find_box();
    EXPECT_EQ(box.cells, 3);
    EXPECT_EQ(box.row, c.line % 32 + 7);
    EXPECT_EQ(box.col, 4 * c.column + 10);
    EXPECT_EQ(box.text, hex3(16 * c.line + c.column));
    int page = c.line / 32;
    EXPECT_TRUE(view_title_is(page == 0 ? " EDIT page 0 " : " EDIT page 1 ")) << screen_dump(5, 1);
    // Row 8 is the second line of the page, so its address reads 010 on page 0 and 210 on page 1.
    EXPECT_EQ(screen_text(8, 4, 3), hex3(512 * page + 16)) << "the view shows page " << page;
    // Running into a limit is silent, unlike a refused key.
    EXPECT_EQ(term_bell_count(), 0);
  }
}

TEST_F(EditorTest, ThreeDigitsStoreAWord) {
  struct Case {
    const char* typed;
    std::uint16_t value;
  };
  const Case cases[] = {
      {"12f", 0x12F}, {"Ab3", 0xAB3}, {"000", 0x000}, {"FFF", 0xFFF}, {"9c0", 0x9C0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    reset_program_image();
    CodeBuffer[17] = 0x555;
    start_screen(std::vector<KeyCode>{KeyDown, KeyRight} + keys(c.typed) +
                 std::vector<KeyCode>{KeyEsc});
    edit_program_memory();
    EXPECT_EQ(CodeBuffer[17], c.value);
    EXPECT_EQ(CodeBuffer[16], ErasedWord);
    EXPECT_EQ(CodeBuffer[18], ErasedWord);
    EXPECT_EQ(term_bell_count(), 0);
    // The third digit completes the entry without Enter, so the Esc after it is free to leave the
    // editor.
    EXPECT_EQ(term_keys_left(), 0u);
  }
}

TEST_F(EditorTest, AnAbandonedEntryStoresNothingAndBeeps) {
  struct Case {
    const char* name;
    std::vector<KeyCode> script;
  };
  // Each entry is cut off after one or two digits by a key that is no hex digit. Enter is among
  // them: it does not confirm a short entry.
  const std::vector<Case> cases = {
      {"1 x", keys("1x")},
      {"1 Esc", keys("1") + std::vector<KeyCode>{KeyEsc}},
      {"1 Down", keys("1") + std::vector<KeyCode>{KeyDown}},
      {"1 2 Enter", keys("12\r")},
      {"1 2 Right", keys("12") + std::vector<KeyCode>{KeyRight}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_program_image();
    CodeBuffer[0] = 0x345;
    run_until_keys_end(c.script);
    EXPECT_EQ(CodeBuffer[0], 0x345);
    EXPECT_EQ(term_bell_count(), 1);
    // The key that ended the entry did nothing else: the editor still runs,
    // the cursor is where it was and shows the old value.
    BoxSpot box = find_box();
    EXPECT_EQ(box.row, 7);
    EXPECT_EQ(box.col, 10);
    EXPECT_EQ(box.text, "345");
  }
}

TEST_F(EditorTest, RefusedKeysBeepAndChangeNothing) {
  const std::vector<KeyCode> refused = {key_for_char('g'), KeyEnter, KeyHome,  KeyF1,
                                        key_for_char(' '), KeyTab,   KeyInsert};
  start_screen(refused + std::vector<KeyCode>{KeyEsc});
  edit_program_memory();
  // One beep for each refused key, which also shows that none of them closed the editor before the
  // Esc.
  EXPECT_EQ(term_bell_count(), static_cast<int>(refused.size()));
  for (int i = 0; i < CodeBufferSize; ++i) ASSERT_EQ(CodeBuffer[i], ErasedWord) << i;
}

TEST_F(EditorTest, EditedWordShowsBlankFilledUntilThePageIsDrawnAgain) {
  start_screen(keys("012") + std::vector<KeyCode>{KeyEsc});
  edit_program_memory();
  // A word just typed is drawn with blanks for its leading zeros, so 0x012 reads " 12"; the fourth
  // cell is the gap before the next word.
  EXPECT_EQ(screen_text(7, 10, 4), " 12 ");
  EXPECT_EQ(find_box().cells, 0) << "the cursor box closes with the editor";

  start_screen(keys("012") + std::vector<KeyCode>{KeyPageDown, KeyPageUp, KeyEsc});
  // The first run stored 012 in the same word, so the image is erased again to make the text below
  // come from this entry.
  reset_program_image();
  edit_program_memory();
  EXPECT_EQ(screen_text(7, 10, 4), "012 ");
}

TEST_F(EditorTest, EntryBeyondThe12C508IsEditable) {
  ASSERT_EQ(DeviceType, Pic12C508);
  // 32 lines down is word 32 * 16 = 512 = 0x200, the first one past the 512 words of the 12C508.
  start_screen(repeat(KeyDown, 32) + keys("abc") + std::vector<KeyCode>{KeyEsc});
  edit_program_memory();
  EXPECT_EQ(CodeBuffer[0x200], 0xABC);
  EXPECT_TRUE(view_title_is(" EDIT page 1 "));
}

TEST_F(EditorTest, LeavingOnPageOneAndEnteringAgainStartsOnPageZero) {
  start_screen(std::vector<KeyCode>{KeyRight, KeyPageDown, KeyEsc});
  edit_program_memory();
  EXPECT_TRUE(view_title_is(" EDIT page 1 "));
  EXPECT_EQ(screen_text(7, 4, 3), "200");

  // The script is used up and the screen is not restarted, so the editor throws at its first wait,
  // having drawn over what the first run left. The box must be back at column 0 too, although that
  // run had moved right.
  EXPECT_THROW(edit_program_memory(), KeysExhausted);
  EXPECT_TRUE(view_title_is(" EDIT page 0 "));
  EXPECT_EQ(screen_text(7, 4, 3), "000");
  BoxSpot box = find_box();
  EXPECT_EQ(box.row, 7);
  EXPECT_EQ(box.col, 10);
}

TEST_F(EditorTest, OpeningAndLeavingMakesTheImageCountAsData) {
  // With no view open beforehand, the valid window found afterwards is one the editor opened and
  // left behind.
  ASSERT_EQ(MemoryView, NoWindow);
  start_screen(std::vector<KeyCode>{KeyEsc});
  edit_program_memory();
  EXPECT_TRUE(wn_valid(MemoryView));
  EXPECT_TRUE(view_title_is(" EDIT page 0 "));
  EXPECT_EQ(term_bell_count(), 0);
}

TEST_F(EditorTest, LeavingSwitchesTheBoxOffAndLeavesTheSystemControlPortAsItWas) {
  // A bell left the speaker bit on and the gate of channel 2 closed: the
  // next device operation sets the channel up itself.
  device_setup();
  ports_test_set_port61(0x02);
  // The refused g makes the editor beep, so the port is checked after a bell as well as after
  // leaving.
  start_screen(keys("g") + std::vector<KeyCode>{KeyEsc});
  edit_program_memory();
  EXPECT_EQ(ports_test_port61(), 0x02);
  // A set bit in the port byte means supply off for both Vdd and Vpp, so 0xFF has both switched
  // off.
  EXPECT_EQ(device_lpt_writes(), (std::vector<std::uint8_t>{0xFF, 0xFF})) << "and the box is off";
  device_teardown();
}

TEST_F(EditorTest, CursorBoxCoversExactlyTheWordDigits) {
  CodeBuffer[0x25] = 0x00A;
  run_until_keys_end(std::vector<KeyCode>{KeyDown, KeyDown} + repeat(KeyRight, 5));
  BoxSpot box = find_box();
  EXPECT_EQ(box.cells, 3);
  EXPECT_EQ(box.row, 9);
  EXPECT_EQ(box.col, 30);
  EXPECT_EQ(box.text, "00a");
  // The box fills columns 30 to 32; the gaps at 29 and 33 must keep the colour of the view.
  EXPECT_EQ(attr_at(9, 29), MemoryViewAttr);
  EXPECT_EQ(attr_at(9, 33), MemoryViewAttr);
}

}  // namespace
