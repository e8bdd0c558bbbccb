#include "ui/user_code.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "model/device_image.h"
#include "model/model_test_hooks.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window.h"
#include "support/screen_support.h"

namespace {

std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

using Code = std::array<std::uint16_t, 4>;

Code user_code() { return {UserCode[0], UserCode[1], UserCode[2], UserCode[3]}; }

// Both windows have their inner area at screen (6, 13).
std::string inner_text(int len) { return screen_text(6, 13, len); }

class UserCodeTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_device_image(); }
};

TEST_F(UserCodeTest, QuestionShowsTheCurrentCode) {
  start_screen();
  EXPECT_THROW(enter_user_code(), KeysExhausted);
  EXPECT_EQ(inner_text(40), "User Code is currently FFFF. Overwrite? ");
  EXPECT_EQ(
      screen_text(5, 12, 42), "┌" + [] {
        std::string s;
        for (int i = 0; i < 40; ++i) s += "─";
        return s;
      }() + "┐");
}

TEST_F(UserCodeTest, OnlyYesOpensTheEntry) {
  struct Case {
    const char* name;
    std::vector<KeyCode> script;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"y", keys("y"), true},   {"Y", keys("Y"), true},       {"n", keys("n"), false},
      {"Esc", {KeyEsc}, false}, {"Enter", {KeyEnter}, false}, {"cursor key", {KeyDown}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_device_image();
    start_screen(c.script);
    if (c.opens) {
      EXPECT_THROW(enter_user_code(), KeysExhausted);
      EXPECT_EQ(inner_text(22), "Enter User Code: ____ ");
    } else {
      enter_user_code();
      EXPECT_EQ(screen_text(5, 12, 44), std::string(44, ' ')) << "no window is left open";
    }
    EXPECT_EQ(user_code(), (Code{0xF, 0xF, 0xF, 0xF}));
  }
}

TEST_F(UserCodeTest, InputLinesAndTheirOutcome) {
  struct Case {
    const char* name;
    std::vector<KeyCode> script;
    Code result;
    int bells;
  };
  const std::vector<Case> cases = {
      {"1 2 a b Enter", keys("y12ab\r"), {1, 2, 10, 11}, 0},
      {"four digits ended by Esc", keys("Y90Fe") + std::vector<KeyCode>{KeyEsc}, {9, 0, 15, 14}, 0},
      {"backspace", keys("y123\b45\r"), {1, 2, 4, 5}, 0},
      {"refused characters beep", keys("yg- 12G34\r"), {1, 2, 3, 4}, 4},
      {"cursor and function keys are silent",
       keys("y1") + std::vector<KeyCode>{KeyLeft, KeyF1, KeyHome} + keys("234\r"),
       {1, 2, 3, 4},
       0},
      {"Ctrl-X erases all",
       keys("y99") + std::vector<KeyCode>{KeyCtrlX} + keys("abcd\r"),
       {10, 11, 12, 13},
       0},
      {"two digits, give up", keys("y12\rn"), {0xF, 0xF, 0xF, 0xF}, 0},
      {"five digits, give up", keys("y12345\rn"), {0xF, 0xF, 0xF, 0xF}, 0},
      {"empty line, give up", keys("y\r") + std::vector<KeyCode>{KeyEsc}, {0xF, 0xF, 0xF, 0xF}, 0},
      {"two digits, retry", keys("y12\ry7777\r"), {7, 7, 7, 7}, 0},
      {"beyond 19 characters the line refuses",
       keys("y11111111112222222222\rn"),
       {0xF, 0xF, 0xF, 0xF},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_device_image();
    start_screen(c.script);
    enter_user_code();
    EXPECT_EQ(user_code(), c.result);
    EXPECT_EQ(term_bell_count(), c.bells);
    EXPECT_EQ(term_keys_left(), 0u);
    EXPECT_EQ(screen_text(5, 12, 50), std::string(50, ' ')) << "every window is closed";
  }
}

TEST_F(UserCodeTest, NewCodeShowsInTheNextQuestion) {
  start_screen(keys("y12ab\r"));
  enter_user_code();
  EXPECT_THROW(enter_user_code(), KeysExhausted);
  EXPECT_EQ(inner_text(39), "User Code is currently 12AB. Overwrite?");
}

TEST_F(UserCodeTest, WrongCountAsksToRetryOverTheEntry) {
  start_screen(keys("y12\r"));
  EXPECT_THROW(enter_user_code(), KeysExhausted);
  EXPECT_EQ(screen_text(7, 34, 25), "Invalid input, try again?") << screen_dump(5, 5);

  // Yes: a fresh prompt with an empty line.
  start_screen(keys("y12\ry"));
  EXPECT_THROW(enter_user_code(), KeysExhausted);
  EXPECT_EQ(inner_text(22), "Enter User Code: ____ ") << screen_dump(5, 5);
  // The entry window's frame ends at column 35; the box reached column 59.
  EXPECT_EQ(screen_text(7, 36, 24), std::string(24, ' ')) << "the error box is closed";
}

TEST_F(UserCodeTest, FifthDigitShowsInTheLastColumn) {
  start_screen(keys("y12345"));
  EXPECT_THROW(enter_user_code(), KeysExhausted);
  EXPECT_EQ(screen_text(6, 30, 5), "12345");
}

}  // namespace
