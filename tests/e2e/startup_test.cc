#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>

#include "e2e/vterm_session.h"
#include "support/scratch_dir.h"

namespace {

const char StatusText[] =
    "Device:12C508  Osc:Internal RC   WDT:Disabled  Code Protect:OFF  MCLR:Internal";
const char Title[] = "PIC 8-PIN MICROCONTROLLER PROGRAMMER V1.4";
constexpr int AnsiRed = 1;
constexpr int AnsiBlue = 4;
constexpr int AnsiWhite = 7;

// Waits until start-up has drawn the main screen and the menu bar.
::testing::AssertionResult main_screen_shown(VtermSession& s) {
  auto shown = s.wait_for_text(StatusText, 49);
  if (!shown) return shown;
  return s.wait_for_text(" File ", 0);
}

TEST(Startup, MainScreenAsTheUserSeesIt) {
  VtermSession s;
  ASSERT_TRUE(main_screen_shown(s));
  ASSERT_TRUE(s.wait_for_text(Title));
  EXPECT_TRUE(s.alt_screen()) << "the program must run on the alternate screen";

  EXPECT_EQ(s.text_at(49, 1, 78), StatusText) << s.screen_dump();
  EXPECT_EQ(s.text_at(49, 0, 1), " ");
  EXPECT_EQ(s.text_at(49, 79, 1), " ");
  for (int col : {0, 1, 40, 78, 79}) {
    EXPECT_EQ(s.bg(49, col), AnsiRed) << "status line column " << col;
  }
  EXPECT_EQ(s.fg(49, 1), AnsiWhite);

  EXPECT_EQ(s.text_at(0, 0, 6), " File ") << s.screen_dump();
  EXPECT_NE(s.row_text(0).find(" Edit "), std::string::npos) << s.screen_dump();
  EXPECT_NE(s.row_text(0).find(" Setup "), std::string::npos) << s.screen_dump();
  EXPECT_NE(s.row_text(0).find(" Program "), std::string::npos) << s.screen_dump();
  // The blue work area, away from the title window.
  EXPECT_EQ(s.bg(45, 2), AnsiBlue);
}

TEST(Startup, FileMenuOpensWithFAndExitEndsTheProgram) {
  VtermSession s;
  ASSERT_TRUE(main_screen_shown(s));
  s.send("F");
  ASSERT_TRUE(s.wait_for_text(" Load    ", 2));
  EXPECT_EQ(s.text_at(2, 1, 9), " Load    ") << s.screen_dump();
  EXPECT_TRUE(s.wait_for_text(" Exit    ", 9));
  exit_by_file_exit(s, "");
}

// --box alone starts the full-screen program on that box: the simulated box
// is wired by it, and the trace names it first.
TEST(Startup, BoxAloneStartsTheScreenOnThatBox) {
  ScratchDir dir;
  std::string box = std::string(PIC8PROG_SOURCE_DIR) + "/boxes/vpp-control.box";
  SessionOptions options;
  options.args = {"--box", box};
  options.env = {{"PIC8PROG_TRACE", dir.path("trace")}};
  VtermSession s(options);
  ASSERT_TRUE(main_screen_shown(s));
  exit_by_file_exit(s);
  std::ifstream trace(dir.path("trace"));
  std::string first;
  std::getline(trace, first);
  EXPECT_EQ(first, "# box vpp-control: " + box);
}

TEST(Startup, EnterOpensTheFileMenuToo) {
  VtermSession s;
  ASSERT_TRUE(main_screen_shown(s));
  exit_by_file_exit(s, vt_keys::Enter, "X");
}

TEST(Startup, CtrlCIsAKeyNotASignal) {
  VtermSession s;
  ASSERT_TRUE(main_screen_shown(s));
  EXPECT_FALSE(s.line_mode()) << "keys must arrive raw";
  s.send(vt_keys::CtrlC);
  s.send("\x1c");  // Ctrl-backslash, SIGQUIT in a cooked terminal
  s.send("\x1a");  // Ctrl-Z, SIGTSTP in a cooked terminal
  s.settle(200);
  ASSERT_TRUE(s.running()) << "Ctrl-C ended the program:\n" << s.screen_dump();
  exit_by_file_exit(s, "F");
}

TEST(Startup, TooSmallTerminalIsAskedFor80x50ThenEndsWith255BeforeDrawing) {
  struct Size {
    int rows, cols;
    const char* text;
  };
  // libvterm does not resize itself on request, so each stays too small.
  for (Size size : {Size{24, 80, "80x24"}, Size{24, 100, "100x24"}, Size{60, 79, "79x60"}}) {
    SCOPED_TRACE(size.text);
    SessionOptions options;
    options.rows = size.rows;
    options.cols = size.cols;
    VtermSession s(options);
    ExitResult r = s.wait_exit();
    ASSERT_TRUE(r.exited) << "a terminal of " << size.text << " must end the program:\n"
                          << s.screen_dump();
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(s.output().find("\x1b[8;50;80t"), std::string::npos) << "no resize request";
    EXPECT_NE(r.stderr_text.find("80x50"), std::string::npos) << "stderr: " << r.stderr_text;
    EXPECT_NE(r.stderr_text.find(size.text), std::string::npos) << "stderr: " << r.stderr_text;
    EXPECT_FALSE(s.alt_screen());
    for (int row = 0; row < size.rows; row++) {
      EXPECT_EQ(s.row_text(row), std::string(static_cast<std::size_t>(size.cols), ' '))
          << "row " << row << " drawn:\n"
          << s.screen_dump();
    }
  }
}

TEST(Startup, BiggerTerminalShowsTheScreenTopLeft) {
  SessionOptions options;
  options.rows = 60;
  options.cols = 100;
  VtermSession s(options);
  ASSERT_TRUE(main_screen_shown(s));
  EXPECT_EQ(s.text_at(49, 1, 78), StatusText) << s.screen_dump();
  EXPECT_EQ(s.text_at(0, 0, 6), " File ");
  EXPECT_EQ(s.bg(49, 79), AnsiRed);
  EXPECT_NE(s.bg(49, 80), AnsiRed) << "drawn beyond column 79";
  for (int row = 50; row < 60; row++) {
    EXPECT_EQ(s.row_text(row), std::string(100, ' ')) << "row " << row << ":\n" << s.screen_dump();
  }
  exit_by_file_exit(s, "F");
}

TEST(Startup, ResizeRepaintsTheWholeScreen) {
  VtermSession s;
  ASSERT_TRUE(main_screen_shown(s));
  s.wipe_screen();
  ASSERT_EQ(s.row_text(49), std::string(80, ' '));
  s.send_signal(SIGWINCH);
  ASSERT_TRUE(s.wait_for_text(StatusText, 49));
  EXPECT_TRUE(s.wait_for_text(Title));
  EXPECT_TRUE(s.wait_for_text(" File ", 0));
}

TEST(Startup, TerminatedProgramGivesTheTerminalBack) {
  VtermSession s;
  ASSERT_TRUE(main_screen_shown(s));
  s.send("F");
  ASSERT_TRUE(s.wait_for_text(" Load    ", 2));
  s.send_signal(SIGTERM);
  ExitResult r = s.wait_exit();
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_FALSE(s.alt_screen()) << "left on the alternate screen:\n" << s.screen_dump();
  EXPECT_TRUE(s.line_mode()) << "left in raw mode";
}

TEST(Startup, EscClosesThePullDownAndNeverEndsTheProgram) {
  VtermSession s;
  ASSERT_TRUE(main_screen_shown(s));
  s.send("F");
  ASSERT_TRUE(s.wait_for_text(" Load    ", 2));
  s.send(vt_keys::Esc);  // alone: told from a sequence only by the pause after it
  ASSERT_TRUE(s.wait_for_no_text(" Load    ", 2));
  s.send(vt_keys::Esc);  // on the bar: closes it and opens it again
  s.settle(100);
  ASSERT_TRUE(s.running());
  exit_by_file_exit(s, vt_keys::Down);
}

TEST(Startup, WithoutATerminalEndsWith255AndSaysWhy) {
  ExitResult r = run_without_terminal();
  ASSERT_TRUE(r.exited) << r.stderr_text;
  EXPECT_EQ(r.status, 255) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("terminal"), std::string::npos) << r.stderr_text;
  EXPECT_EQ(r.stderr_text.find("stdout:"), std::string::npos)
      << "wrote to standard output: " << r.stderr_text;
}

}  // namespace
