/*
 * Starts the program under different TERM, NO_COLOR and locale settings and checks what reaches
 * the terminal. Each test puts its variables into SessionOptions::env, where they replace the
 * fixed defaults of the session. Text and colours are read from the live session's screen, while
 * reverse and bold are read from a Replay built out of all the bytes the session has collected so
 * far. A Replay is a snapshot: after more output a new one has to be made.
 */
#include <gtest/gtest.h>
#include <vterm.h>

#include <string>

#include "e2e/vterm_session.h"

// How pic8prog follows the user's terminal settings: TERM, NO_COLOR and the
// locale's character set.

namespace {

const char StatusText[] =
    "Device:12C508  Osc:Internal RC   WDT:Disabled  Code Protect:OFF  MCLR:Internal";

::testing::AssertionResult main_screen_shown(VtermSession& s) {
  auto shown = s.wait_for_text(StatusText, 49);
  if (!shown) return shown;
  return s.wait_for_text(" File ", 0);
}

// From the bar, or with the File pull-down open.
void exit_by_file_menu(VtermSession& s) {
  // The pull-down has to be on the screen before the next key goes out, so that "x" is taken by
  // the menu and not by the bar.
  s.send("F");
  ASSERT_TRUE(s.wait_for_text(" Exit    ", 9));
  s.send("x");
  ExitResult r = s.wait_exit();
  ASSERT_TRUE(r.exited) << s.screen_dump();
  EXPECT_EQ(r.status, 0) << r.stderr_text;
}

// The session's screen keeps characters and colours; for the video
// attributes the program's output is played again into a terminal of the
// same size.
class Replay {
 public:
  // The output is played from its first byte, so the modes the program set at its start apply here
  // too. The alternate screen has to be enabled before the bytes are fed in, because the program
  // draws there.
  explicit Replay(const std::string& output) {
    vt_ = vterm_new(50, 80);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    vterm_input_write(vt_, output.data(), output.size());
    vterm_screen_flush_damage(screen_);
  }
  ~Replay() { vterm_free(vt_); }
  // A copy would free the same VTerm a second time.
  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;

  VTermScreenCell cell(int row, int col) {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    return c;
  }
  bool reverse(int row, int col) { return cell(row, col).attrs.reverse != 0; }
  // Whether every cell of the run is shown reverse (all) or none is.
  bool all_reverse(int row, int col, int len, bool want) {
    // Stops at the first cell that differs from want. A run that is partly reverse therefore fails
    // for both values of want.
    for (int c = col; c < col + len; c++) {
      if (reverse(row, c) != want) return false;
    }
    return true;
  }

 private:
  VTerm* vt_ = nullptr;
  // Belongs to vt_ and goes with it in vterm_free(), so it is not freed by itself.
  VTermScreen* screen_ = nullptr;
};

TEST(TerminalConventions, TerminalWithoutCursorAddressingEndsWith255BeforeDrawing) {
  struct Case {
    const char* term;
    const char* says;
  };
  for (Case c :
       {Case{"dumb", "move its cursor"},
        Case{"no-such-terminal",
             "cannot use this terminal: terminfo has no entry for TERM=no-such-terminal"}}) {
    SCOPED_TRACE(c.term);
    SessionOptions options;
    options.env = {{"TERM", c.term}};
    VtermSession s(options);
    ExitResult r = s.wait_exit();
    ASSERT_TRUE(r.exited) << "TERM=" << c.term << " must end the program:\n" << s.screen_dump();
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.stderr_text.find(c.says), std::string::npos) << "stderr: " << r.stderr_text;
    EXPECT_NE(r.stderr_text.find(std::string("TERM=") + c.term), std::string::npos)
        << "stderr: " << r.stderr_text;
    // Only the start of the request is searched for, so a request for any size is caught.
    EXPECT_EQ(s.output().find("\x1b[8;"), std::string::npos)
        << "asked a terminal it cannot drive to resize";
    EXPECT_EQ(s.row_text(0), std::string(80, ' ')) << s.screen_dump();
    EXPECT_EQ(s.row_text(49), std::string(80, ' ')) << s.screen_dump();
  }
}

TEST(TerminalConventions, NoColorPaintsNoColourAndShowsTheSelectionReverse) {
  SessionOptions options;
  options.env = {{"NO_COLOR", "1"}};
  VtermSession s(options);
  ASSERT_TRUE(main_screen_shown(s));
  s.send("F");
  ASSERT_TRUE(s.wait_for_text(" Exit    ", 9));
  // Lets the rest of the redraw arrive. The colour checks and the replay below both work on what
  // has been taken in by now.
  s.settle(100);

  for (int row = 0; row < 50; row++) {
    for (int col = 0; col < 80; col++) {
      // DefaultColour means that the cell carries no colour of its own, neither a palette entry
      // nor an RGB value.
      ASSERT_EQ(s.fg(row, col), DefaultColour) << "row " << row << " col " << col << "\n"
                                               << s.screen_dump();
      ASSERT_EQ(s.bg(row, col), DefaultColour) << "row " << row << " col " << col << "\n"
                                               << s.screen_dump();
    }
  }
  Replay screen(s.output());
  // The entry is nine cells wide, padding included: columns 1 to 9. The highlight has to cover the
  // padding as well as the word.
  EXPECT_TRUE(screen.all_reverse(2, 1, 9, true)) << "the highlighted \" Load \" is not reverse";
  EXPECT_TRUE(screen.all_reverse(0, 0, 6, true)) << "the bar's \" File \" is not reverse";
  EXPECT_TRUE(screen.all_reverse(3, 1, 9, false)) << "\" Save \" is not highlighted";
  EXPECT_TRUE(screen.all_reverse(0, 7, 6, false)) << "\" Edit \" is not highlighted";
  EXPECT_TRUE(screen.all_reverse(49, 0, 80, false)) << "the status line is plain";
  EXPECT_TRUE(screen.all_reverse(14, 18, 41, false)) << "the title is plain";
  // The entry starts with a blank in column 1, so its letter S stands in column 2.
  EXPECT_EQ(screen.cell(3, 2).attrs.bold, 1u)
      << "the hot letter S of \" Save \" stands out in bold";

  s.send(vt_keys::Down);
  // The redraw is waited for, not a fixed pause: a loaded machine may take
  // longer than any pause to draw it.
  bool followed = false;
  // At most 200 rounds of 25 ms, about five seconds. Each round replays the whole output afresh,
  // and both rows must be right in the same snapshot: a redraw caught halfway, with two rows
  // highlighted or none, does not count.
  for (int i = 0; i < 200 && !followed; ++i) {
    s.settle(25);
    Replay moved(s.output());
    followed = moved.all_reverse(3, 1, 9, true) && moved.all_reverse(2, 1, 9, false);
  }
  EXPECT_TRUE(followed) << "the highlight did not follow Down";
  exit_by_file_menu(s);
}

TEST(TerminalConventions, LocaleWithoutUtf8DrawsFramesWithTheAlternateCharacterSet) {
  SessionOptions options;
  // The empty LC_CTYPE takes the variable out of the child's environment. An inherited one would
  // outrank LANG and could bring UTF-8 back.
  options.env = {{"LANG", "C"}, {"LC_CTYPE", ""}};
  VtermSession s(options);
  ASSERT_TRUE(main_screen_shown(s));
  // The frame of the title window, as the terminal shows DEC line drawing.
  ASSERT_TRUE(s.wait_for_text("┌─────", 8));
  // libvterm turns line-drawing characters into their Unicode box characters, so the cells read
  // the same as in a UTF-8 session. Only the raw bytes checked below tell the two apart.
  EXPECT_EQ(s.text_at(8, 10, 3), "┌──") << s.screen_dump();
  EXPECT_EQ(s.text_at(9, 10, 1), "│") << s.screen_dump();
  EXPECT_EQ(s.text_at(39, 10, 3), "└──") << s.screen_dump();

  const std::string& out = s.output();
  // ESC ( 0 selects the DEC line-drawing set as G0.
  EXPECT_NE(out.find("\x1b(0"), std::string::npos)
      << "the alternate character set was never selected";
  // Index of the first byte of 0x80 or more. It reaches out.size() when there is none, which is
  // what the comparison expects.
  std::size_t high = 0;
  while (high < out.size() && static_cast<unsigned char>(out[high]) < 0x80) high++;
  EXPECT_EQ(high, out.size()) << "a byte outside ASCII went to a terminal that is not UTF-8, at "
                              << high;
  exit_by_file_menu(s);
}

}  // namespace
