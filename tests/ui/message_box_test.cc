/*
 * Checks the message boxes against a screen filled with known characters. With no key queued, a
 * box throws KeysExhausted while it waits and stays on the screen, so its frame, text, colours and
 * shadow can be read. With a key queued it returns that key and has to put back the cells it
 * covered. Disk errors reach their box through the globals CriticalErrorPending and
 * CriticalErrorCode.
 */
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/device_image.h"
#include "model/model_test_hooks.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window.h"
#include "support/screen_support.h"

namespace {

using Snapshot = std::vector<std::uint16_t>;

// One entry for each cell, row by row, so row r and column c are at r * ScreenCols + c; the low
// byte is the character.
Snapshot snapshot() { return screen_cells(); }

// A screen with something on every cell, so that a restore that is not exact
// shows.
void fill_screen() {
  WindowHandle w = wn_make(WindowPlain, 0, 0, 80, 50, 0x1F, 0x1F);
  // The letter depends on row plus column, so it differs from its neighbours: row 0, column 1 and
  // row 1, column 0 hold b, the corner a. A restore that is one row or column off is noticed.
  for (int r = 0; r < ScreenRows; ++r) {
    std::string line;
    for (int c = 0; c < ScreenCols; ++c) line += static_cast<char>('a' + (r + c) % 26);
    wn_puts(w, r, 0, line.c_str());
  }
}

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_device_image();
    start_screen();
    fill_screen();
  }
};

TEST_F(MessageBoxTest, NoticeBoxGeometryFrameTextAndShadow) {
  // The screen is read while the box waits for its key.
  Snapshot before = snapshot();
  EXPECT_THROW(notice_box(5, 35, "Device is blank"), KeysExhausted);
  EXPECT_EQ(screen_text(5, 35, 17), "┌───────────────┐");
  EXPECT_EQ(screen_text(6, 35, 17), "│Device is blank│");
  EXPECT_EQ(screen_text(7, 35, 17), "└───────────────┘");
  for (int c = 35; c <= 51; ++c) {
    for (int r = 5; r <= 7; ++r) EXPECT_EQ(attr_at(r, c), NoticeAttr) << r << "," << c;
  }
  // The shadow: two columns right of the frame from its second row to one
  // below it, and one row below it from its third column; characters kept.
  for (int r = 6; r <= 8; ++r) {
    for (int c = 52; c <= 53; ++c) {
      EXPECT_EQ(attr_at(r, c), 0x07) << r << "," << c;
      EXPECT_EQ(char_at(r, c), (before[r * ScreenCols + c] & 0xFF)) << r << "," << c;
    }
  }
  for (int c = 37; c <= 51; ++c) {
    EXPECT_EQ(attr_at(8, c), 0x07) << c;
    EXPECT_EQ(char_at(8, c), (before[8 * ScreenCols + c] & 0xFF)) << c;
  }
  EXPECT_EQ(attr_at(8, 36), 0x1F);
  EXPECT_EQ(attr_at(5, 52), 0x1F);
  EXPECT_EQ(attr_at(9, 53), 0x1F);
  EXPECT_EQ(attr_at(8, 54), 0x1F);
}

TEST_F(MessageBoxTest, BoxReturnsItsKeyAndRestoresTheScreenExactly) {
  Snapshot before = snapshot();
  term_push_keys({key_for_char('q')});
  EXPECT_EQ(error_box(10, 10, "Nothing to save"), key_for_char('q'));
  EXPECT_TRUE(snapshot() == before);
  EXPECT_EQ(term_keys_left(), 0u);
}

TEST_F(MessageBoxTest, ErrorBoxUsesErrorColours) {
  EXPECT_THROW(error_box(5, 30, "No data in buffer"), KeysExhausted);
  EXPECT_EQ(screen_text(6, 31, 17), "No data in buffer");
  EXPECT_EQ(attr_at(6, 31), ErrorAttr);
  EXPECT_EQ(attr_at(5, 30), ErrorAttr);
}

// The 0 returned means that no box was shown; no key is waited for.
TEST_F(MessageBoxTest, DiskErrorBoxWithNothingPendingShowsNothing) {
  Snapshot before = snapshot();
  term_push_keys({key_for_char('z')});
  EXPECT_EQ(disk_error_box(10, 10), 0);
  EXPECT_TRUE(snapshot() == before);
  EXPECT_EQ(term_keys_left(), 1u);  // the key is left for whoever asks next
}

TEST_F(MessageBoxTest, DiskErrorBoxTextsByCode) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {0, "Disk is write protected"},
      {2, "Disk drive is not ready"},
      {4, "Disk CRC error"},
      {8, "Disk sector not found"},
      {12, "Disk error"},
      {5, "Disk error"},
  };
  for (const auto& c : cases) {
    CriticalErrorCode = static_cast<std::uint16_t>(c.code);
    // The flag, not the code, says that there is an error: code 0 is a real one, the
    // write-protected disk.
    CriticalErrorPending = 1;
    EXPECT_THROW(disk_error_box(10, 10), KeysExhausted) << c.code;
    int n = static_cast<int>(std::strlen(c.text));
    EXPECT_EQ(screen_text(11, 11, n), c.text) << c.code;
    // The box of this case is still on the screen after the exception, so the next case starts on
    // a new one.
    start_screen();
  }
}

TEST_F(MessageBoxTest, DiskErrorIsReportedOnce) {
  CriticalErrorCode = 2;
  CriticalErrorPending = 1;
  term_push_keys({KeyEnter, KeyEnter});
  EXPECT_EQ(disk_error_box(10, 10), KeyEnter);
  EXPECT_EQ(CriticalErrorPending, 0);
  EXPECT_EQ(CriticalErrorCode, 2);
  EXPECT_EQ(disk_error_box(10, 10), 0);
  EXPECT_EQ(term_keys_left(), 1u);
}

TEST_F(MessageBoxTest, YesIsYOrYOnly) {
  EXPECT_TRUE(is_yes(key_for_char('y')));
  EXPECT_TRUE(is_yes(key_for_char('Y')));
  for (KeyCode k : {key_for_char('n'), KeyEnter, KeyEsc, KeyUp, key_for_char('1')}) {
    EXPECT_FALSE(is_yes(k)) << std::hex << k;
  }
}

TEST_F(MessageBoxTest, BoxThatWouldLeaveTheScreenIsMovedOntoIt) {
  Snapshot before = snapshot();
  // The text needs a frame of 25 columns and 3 rows, and the shadow adds 2 columns and 1 row. On a
  // screen of 80 by 50 the box can start at column 80 - 27 = 53 and row 50 - 4 = 46 at the latest.
  EXPECT_THROW(error_box(48, 70, "Disk drive is not ready"), KeysExhausted);
  // 23 characters: the box needs rows 46-49 and columns 53-79.
  EXPECT_EQ(screen_text(47, 54, 23), "Disk drive is not ready");
  start_screen();
  fill_screen();
  term_push_keys({KeyEsc});
  error_box(48, 70, "Disk drive is not ready");
  EXPECT_TRUE(snapshot() == before);
}

}  // namespace
