#include "platform/terminal/real_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/output/output.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_backend.h"

RealTerminalState Real;
volatile std::sig_atomic_t ResizePending = 0;

// What the signal handlers need to put the terminal back, prepared while the
// terminal is opened so that restoring is nothing but write() and tcsetattr().
static volatile std::sig_atomic_t EmergencyArmed = 0;
static int EmergencyInFd = -1;
static int EmergencyOutFd = -1;
static struct termios SavedTermios;
static char EmergencyText[256];
static std::size_t EmergencyTextLen = 0;
// What takes the terminal again after a stop: the alternate screen and the
// program's own tty modes as they were when it stopped.
static char ResumeText[64];
static std::size_t ResumeTextLen = 0;
static struct termios StoppedTermios;
static volatile std::sig_atomic_t Stopped = 0;

static struct sigaction SavedWinch;

std::int64_t monotonic_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

static void on_winch(int) {
  int saved_errno = errno;
  ResizePending = 1;
  if (Real.wake_pipe[1] >= 0) {
    char b = 0;
    if (write(Real.wake_pipe[1], &b, 1) < 0) {
      // The pipe is full: a wake-up is already waiting.
    }
  }
  errno = saved_errno;
}

static bool terminal_size(int fd, int* rows, int* cols) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return false;
  *rows = ws.ws_row;
  *cols = ws.ws_col;
  return true;
}

static void write_all(int fd, const char* text, std::size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, text, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    len -= static_cast<std::size_t>(n);
  }
}

// Asks the terminal to take 80 x 50 (xterm's window operation; terminals
// without it ignore the sequence) and gives it a moment.
static bool grow_terminal(int fd, int* rows, int* cols) {
  char request[32];
  int len = std::snprintf(request, sizeof request, "\x1b[8;%d;%dt", ScreenRows, ScreenCols);
  write_all(fd, request, static_cast<std::size_t>(len));
  for (int waited_ms = 0; waited_ms < 300; waited_ms += 20) {
    timespec pause{0, 20 * 1000000L};
    nanosleep(&pause, nullptr);
    if (!terminal_size(fd, rows, cols)) return false;
    if (*rows >= ScreenRows && *cols >= ScreenCols) return true;
  }
  return false;
}

static void close_fds() {
  if (Real.tty_fd >= 0) close(Real.tty_fd);
  Real.tty_fd = -1;
  Real.in_fd = -1;
  Real.out_fd = -1;
}

static bool open_fds(std::string* why) {
  Real.in_fd = isatty(0) ? 0 : -1;
  Real.out_fd = isatty(1) ? 1 : -1;
  if (Real.in_fd < 0 || Real.out_fd < 0) {
    Real.tty_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (Real.tty_fd < 0) {
      *why =
          "pic8prog is a full-screen program and needs a terminal; standard input or output is not "
          "one";
      close_fds();
      return false;
    }
    if (Real.in_fd < 0) Real.in_fd = Real.tty_fd;
    if (Real.out_fd < 0) Real.out_fd = Real.tty_fd;
  }
  return true;
}

// The cell characters are sent as UTF-8 when the locale's character set is
// UTF-8. Any other locale is kept, because the terminal shows that character
// set: the box lines then go through the terminal's alternate character set
// and every other character becomes its nearest ASCII. Only the character
// type is taken from the locale: number formats stay those of C.
static void choose_locale() {
  std::setlocale(LC_CTYPE, "");
  Real.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

static void append_text(const char* text) {
  std::size_t len = std::strlen(text);
  if (EmergencyTextLen + len >= sizeof EmergencyText) return;
  std::memcpy(EmergencyText + EmergencyTextLen, text, len);
  EmergencyTextLen += len;
}

static void append_capability(const char* name, const char* fallback) {
  char* cap = tigetstr(name);
  append_text((cap == nullptr || cap == reinterpret_cast<char*>(-1)) ? fallback : cap);
}

static void arm_emergency_restore() {
  EmergencyTextLen = 0;
  // CAN first ends an escape sequence that the signal may have cut in half.
  append_text("\x18");
  append_capability("sgr0", "\x1b[0m");
  append_capability("rmacs", "");
  append_capability("cnorm", "\x1b[?25h");
  append_capability("rmcup", "\x1b[?1049l");
  char* smcup = tigetstr("smcup");
  const char* resume =
      (smcup == nullptr || smcup == reinterpret_cast<char*>(-1)) ? "\x1b[?1049h" : smcup;
  ResumeTextLen = std::strlen(resume) < sizeof ResumeText ? std::strlen(resume) : 0;
  std::memcpy(ResumeText, resume, ResumeTextLen);
  EmergencyInFd = Real.in_fd;
  EmergencyOutFd = Real.out_fd;
  EmergencyArmed = 1;
}

static void install_winch_handler() {
  if (pipe2(Real.wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    Real.wake_pipe[0] = Real.wake_pipe[1] = -1;
  }
  struct sigaction sa {};
  sa.sa_handler = on_winch;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a resize interrupts the key wait
  sigaction(SIGWINCH, &sa, &SavedWinch);
  ResizePending = 0;
}

static void remove_winch_handler() {
  sigaction(SIGWINCH, &SavedWinch, nullptr);
  for (int& fd : Real.wake_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

static int real_video_50_rows(std::string* why) {
  if (Real.active) return 0;
  if (!open_fds(why)) return -1;
  int rows = 0;
  int cols = 0;
  if (!terminal_size(Real.out_fd, &rows, &cols) || tcgetattr(Real.in_fd, &SavedTermios) != 0) {
    *why =
        "pic8prog is a full-screen program and needs a terminal; this one does not tell its size";
    close_fds();
    return -1;
  }
  if (!terminal_can_address(Real.out_fd, why)) {
    close_fds();
    return -1;
  }
  if ((rows < ScreenRows || cols < ScreenCols) && !grow_terminal(Real.out_fd, &rows, &cols)) {
    *why = "pic8prog needs a terminal of at least " + std::to_string(ScreenCols) + "x" +
           std::to_string(ScreenRows) + "; this one is " + std::to_string(cols) + "x" +
           std::to_string(rows);
    close_fds();
    return -1;
  }
  choose_locale();
  Real.out_file = fdopen(dup(Real.out_fd), "w");
  Real.in_file = fdopen(dup(Real.in_fd), "r");
  if (Real.out_file != nullptr && Real.in_file != nullptr) {
    install_winch_handler();
    Real.screen = newterm(nullptr, Real.out_file, Real.in_file);
  }
  if (Real.screen == nullptr) {
    *why = cannot_use_terminal_text();
    remove_winch_handler();
    if (Real.out_file) std::fclose(Real.out_file);
    if (Real.in_file) std::fclose(Real.in_file);
    Real.out_file = Real.in_file = nullptr;
    tcsetattr(Real.in_fd, TCSADRAIN, &SavedTermios);
    close_fds();
    return -1;
  }
  real_output_open(fileno(Real.out_file));
  arm_emergency_restore();
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  tcgetattr(Real.in_fd, &StoppedTermios);  // the program's modes, until a stop
  real_screen_start();
  Real.parser = KeyParser{};
  Real.active = true;
  return 0;
}

static void real_video_default_mode() {
  if (!Real.active) return;
  EmergencyArmed = 0;
  real_output_close();
  endwin();
  delscreen(Real.screen);
  Real.screen = nullptr;
  std::fclose(Real.out_file);
  std::fclose(Real.in_file);
  Real.out_file = Real.in_file = nullptr;
  tcsetattr(Real.in_fd, TCSADRAIN, &SavedTermios);
  remove_winch_handler();
  close_fds();
  Real.active = false;
}

void term_emergency_restore() {
  if (!EmergencyArmed) return;
  EmergencyArmed = 0;
  // Bounded: a terminal stopped with Ctrl-S must not keep the process from
  // ending.
  output_emergency_write(EmergencyOutFd, EmergencyText, EmergencyTextLen);
  tcsetattr(EmergencyInFd, TCSANOW, &SavedTermios);
}

void term_stop_suspend() {
  if (!EmergencyArmed || Stopped) return;
  // A stop sent to the program in the background leaves the terminal to
  // the job that has it.
  if (tcgetpgrp(EmergencyInFd) == getpgrp()) {
    tcgetattr(EmergencyInFd, &StoppedTermios);
    output_emergency_write(EmergencyOutFd, EmergencyText, EmergencyTextLen);
    tcsetattr(EmergencyInFd, TCSANOW, &SavedTermios);
  }
  Stopped = 1;
}

void term_stop_resume() {
  if (!Stopped) return;
  Stopped = 0;
  if (!EmergencyArmed) return;
  tcsetattr(EmergencyInFd, TCSANOW, &StoppedTermios);
  output_emergency_write(EmergencyOutFd, ResumeText, ResumeTextLen);
  // The terminal may have changed size meanwhile: a resize repaints all.
  on_winch(SIGWINCH);
}

static void real_bell() {
  // Nowhere to ring it, or no room for it with a box on: the program goes on
  // silently.
  output_write(1, "\a", 1);
}

const TerminalBackend RealTerminal = {
    real_video_50_rows, real_video_default_mode, real_refresh, real_refresh_due,
    real_read_key,      real_key_waiting,        real_bell,
};
