#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>
#include <vterm.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The bytes a terminal (xterm) sends for the keys the tests press.
namespace vt_keys {
inline constexpr std::string_view Enter = "\r";
inline constexpr std::string_view Esc = "\x1b";
inline constexpr std::string_view Tab = "\t";
inline constexpr std::string_view Backspace = "\x7f";
inline constexpr std::string_view Up = "\x1b[A";
inline constexpr std::string_view Down = "\x1b[B";
inline constexpr std::string_view Right = "\x1b[C";
inline constexpr std::string_view Left = "\x1b[D";
inline constexpr std::string_view PageUp = "\x1b[5~";
inline constexpr std::string_view PageDown = "\x1b[6~";
inline constexpr std::string_view F1 = "\x1bOP";
inline constexpr std::string_view CtrlC = "\x03";
}  // namespace vt_keys

struct SessionOptions {
  int rows = 50;
  int cols = 80;
  // Set in the program's environment over the defaults (TERM=xterm-256color,
  // LANG=C.UTF-8, PIC8PROG_LPT1=sim, PIC8PROG_LPT2=none); an empty value
  // removes the variable.
  std::vector<std::pair<std::string, std::string>> env;
  std::string cwd;                // empty: the test's own
  std::vector<std::string> args;  // the command line after the program's name
  // A descriptor of the test's that the program inherits under the same
  // number (the test may open it close-on-exec), e.g. a socket for
  // sim:notify-fd; -1: none.
  int inherit_fd = -1;
  // For run_without_terminal: descriptors (0, 1, 2) the program starts with
  // closed.
  std::vector<int> closed_fds;
  // Another program to run in the terminal (a shell: /bin/bash); empty for
  // pic8prog. PIC8PROG_BINARY stays in its environment.
  std::string program;
  // Standard error on the terminal too, instead of a pipe of its own.
  bool stderr_to_terminal = false;
  // For run_without_terminal: what standard input holds (empty: /dev/null).
  std::string input;
};

struct ExitResult {
  bool exited = false;  // false: it did not end in time and was killed
  int status = -1;      // exit status, or 128 + the signal that ended it
  std::string stderr_text;
};

// The colour of a cell as the terminal holds it: a palette index 0-255, or
// DefaultColour for the terminal's default, RgbColour for a direct colour.
constexpr int DefaultColour = -1;
constexpr int RgbColour = -2;

// pic8prog (support/built_program.h says which) running in a pseudo-terminal
// whose screen is kept by libvterm, as a user's terminal would show it. Its
// standard error goes to a pipe of its own. The destructor kills the program
// if it is still running, so no test leaves a process behind.
class VtermSession {
 public:
  explicit VtermSession(const SessionOptions& options = {});
  ~VtermSession();
  VtermSession(const VtermSession&) = delete;
  VtermSession& operator=(const VtermSession&) = delete;

  // Failure text when the program could not be started, else empty.
  const std::string& start_error() const { return start_error_; }

  void send(std::string_view bytes);

  // Waits (bounded) until the text stands somewhere on the screen, or in one
  // row when row >= 0. On failure the message holds a dump of the screen.
  ::testing::AssertionResult wait_for_text(std::string_view text, int row = -1,
                                           int timeout_ms = 10000);
  // Waits (bounded) until the text is no longer on the screen (or in the row).
  ::testing::AssertionResult wait_for_no_text(std::string_view text, int row = -1,
                                              int timeout_ms = 10000);
  // Takes in what the program writes for this long, for checks that
  // something does not happen.
  void settle(int ms);
  // Waits (bounded) until fd has something to read (or is closed), taking in
  // what the program writes meanwhile.
  ::testing::AssertionResult wait_readable(int fd, int timeout_ms = 10000);

  // A row as text (UTF-8), all its columns; or `len` cells from `col`.
  std::string row_text(int row);
  std::string text_at(int row, int col, int len);
  std::string screen_dump();
  // Every byte the program has written to the terminal so far.
  const std::string& output() const { return output_; }
  int fg(int row, int col);
  int bg(int row, int col);
  bool alt_screen() const { return alt_screen_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool running();
  // Whether the terminal is back in the shell's line mode (canonical input,
  // echo, signal keys), as it was when the program started.
  bool line_mode();

  // Changes the terminal's size; the program gets SIGWINCH.
  void resize(int rows, int cols);
  // Sends the program a signal (SIGWINCH without a change of size, SIGTERM).
  void send_signal(int sig);
  // Stops the terminal's output as Ctrl-S does, with flow control (IXON) on
  // even where the program turned it off; false starts it again (Ctrl-Q).
  // While it is stopped, every write of the program to the terminal waits.
  void stop_output(bool stop);
  // Wipes the terminal's screen (not the program's), so that a repaint can be
  // told from what was there before.
  void wipe_screen();

  // Waits (bounded) for the program to end; kills it when it does not.
  ExitResult wait_exit(int timeout_ms = 10000);

 private:
  bool shows(std::string_view text, int row);
  void pump(int timeout_ms);
  bool reap(bool block);
  static int on_settermprop(VTermProp prop, VTermValue* value, void* user);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_ = 0;
  int cols_ = 0;
  pid_t pid_ = -1;
  int master_ = -1;
  bool master_eof_ = false;  // every process has closed the terminal
  int err_ = -1;
  bool reaped_ = false;
  int wait_status_ = 0;
  bool alt_screen_ = false;
  bool cursor_visible_ = true;
  std::string stderr_text_;
  std::string start_error_;
  std::string output_;
};

// Runs the program with the arguments of options without any terminal: no controlling
// terminal (a session of its own), standard input from /dev/null, standard
// output and error to pipes, the environment and directory of options.
// Bounded like wait_exit. Standard output goes to *stdout_text when given,
// otherwise into stderr_text after "stdout:" when there was any.
ExitResult run_without_terminal(int timeout_ms = 10000, const SessionOptions& options = {},
                                std::string* stdout_text = nullptr);

// The ending of most sessions, as a user ends the program: the keys
// `to_file_menu` open the File pull-down from where the test stands ("f" from
// the menu bar, nothing when it is open already), then `exit_key` chooses
// Exit. The program must end with status 0, nothing on standard error, and
// the terminal given back.
void exit_by_file_exit(VtermSession& s, std::string_view to_file_menu = "f",
                       std::string_view exit_key = "x");
