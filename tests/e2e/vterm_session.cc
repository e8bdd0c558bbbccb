/*
 * Runs the program as a child process and lets tests act as its user. VtermSession gives it a
 * pseudo-terminal: pump() reads what it writes, feeds libvterm and keeps the raw bytes, and the
 * screen queries read libvterm's cells. Nothing is read in the background, so the screen only
 * advances while a call such as settle(), wait_for_text() or wait_exit() pumps.
 * run_without_terminal() runs the program on pipes instead and returns when it has ended. Both
 * prepare a ChildCommand before the fork and report an ending by signal n as status 128 + n.
 */
#include "e2e/vterm_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/built_program.h"

extern char** environ;

namespace {

// Monotonic, so setting the system clock during a test neither cuts a deadline short nor stretches
// it.
long long now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Picks the length by the size of the code point, then puts six bits into each following byte. The
// frame corner U+250C takes three: 0xE0 | 2 = 0xE2, 0x80 | 0x14 = 0x94, 0x80 | 0x0C = 0x8C.
void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The default test comes first: in libvterm "default" is a flag beside the colour's type, so a
// default colour can also look indexed or RGB.
int colour_index(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
    return DefaultColour;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return RgbColour;
}

// The child's environment: ours, with the variables that decide how the
// program sees its terminal and ports fixed, so that a developer's own
// settings (LINES, LC_ALL, a real parallel port) cannot change a test.
std::vector<std::string> child_environment(const SessionOptions& options) {
  // An empty value means that the variable is removed, not that it is set to nothing.
  std::vector<std::pair<std::string, std::string>> set = {
      {"TERM", "xterm-256color"},
      {"LANG", "C.UTF-8"},
      {"LC_ALL", ""},
      {"NO_COLOR", ""},
      {"LINES", ""},
      {"COLUMNS", ""},
      {"PIC8PROG_LPT1", "sim"},
      {"PIC8PROG_LPT2", "none"},
      {"PIC8PROG_TRACE", ""},
  };
  // Options override the table by name, and a name not in it is added. When options name a
  // variable twice, the later value wins.
  for (const auto& [name, value] : options.env) {
    bool replaced = false;
    for (auto& entry : set) {
      if (entry.first == name) {
        entry.second = value;
        replaced = true;
      }
    }
    if (!replaced) set.emplace_back(name, value);
  }
  std::vector<std::string> env;
  // Inherited variables are kept only if the table does not name them. This way no name appears
  // twice, and a variable with an empty value in the table is really gone.
  for (char** e = environ; *e != nullptr; e++) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool overridden = false;
    for (const auto& s : set) overridden = overridden || s.first == name;
    if (!overridden) env.push_back(entry);
  }
  for (const auto& [name, value] : set) {
    // NO_COLOR with an empty value is left out here, and the loop above has already dropped an
    // inherited one.
    if (!value.empty()) env.push_back(name + "=" + value);
  }
  return env;
}

// The program (built_pic8prog) with the arguments, environment and directory
// of options, made ready before the fork so that the child only runs it. The
// pointers of argv and envp point into the strings beside them.
struct ChildCommand {
  // args and env are filled in the initialiser list and not changed afterwards; path gets its
  // final value before its pointer is taken. Growing or reassigning one of them later would leave
  // argv or envp pointing at freed memory.
  explicit ChildCommand(const SessionOptions& options)
      : cwd(options.cwd),
        args(options.args),
        env(child_environment(options)),
        inherit_fd(options.inherit_fd) {
    std::string looked_in;
    path = built_pic8prog(&looked_in);
    if (path.empty()) {
      error = "no pic8prog in " + looked_in + ", and PIC8PROG_BINARY is not set";
      return;
    }
    if (!options.program.empty()) path = options.program;
    argv.push_back(path.data());
    for (std::string& a : args) argv.push_back(a.data());
    // execve() finds the end of each list by its null pointer.
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  // A copy's argv and envp would still point into the strings of the object it was copied from.
  ChildCommand(const ChildCommand&) = delete;
  ChildCommand& operator=(const ChildCommand&) = delete;

  // In the child, after its descriptors are set: exits 126 when the
  // directory cannot be entered or the inherited descriptor kept open, 127
  // when the program cannot be run.
  [[noreturn]] void exec() const {
    // Runs between fork and execve, so it keeps to plain system calls and allocates nothing.
    // _exit() is used so that the child does not run the test runner's exit handlers or flush its
    // buffered output a second time.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    // Clears close-on-exec, which would otherwise close the descriptor at execve().
    if (inherit_fd >= 0 && fcntl(inherit_fd, F_SETFD, 0) != 0) _exit(126);
    execve(path.c_str(), argv.data(), envp.data());
    const char msg[] = "exec of pic8prog failed\n";
    if (write(2, msg, sizeof msg - 1) < 0) {
    }
    _exit(127);
  }

  std::string error;  // why there is nothing to run; empty when there is
  std::string path;
  std::string cwd;
  std::vector<std::string> args;
  std::vector<std::string> env;
  // Negative when no descriptor is to be passed on.
  int inherit_fd;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

}  // namespace

// libvterm calls this while pump() feeds it the program's bytes, so both flags are as recent as
// the last pump. user is the session that was registered with the callbacks.
int VtermSession::on_settermprop(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<VtermSession*>(user);
  if (prop == VTERM_PROP_ALTSCREEN) self->alt_screen_ = value->boolean != 0;
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
  return 1;
}

// Carries libvterm's answers to terminal queries back to the program as if they were typed. It
// gets the address of master_, not its value, because it is registered before forkpty() has opened
// the terminal.
static void write_to_master(const char* bytes, size_t len, void* user) {
  int fd = *static_cast<int*>(user);
  while (len > 0) {
    ssize_t n = write(fd, bytes, len);
    if (n <= 0) return;
    bytes += n;
    len -= static_cast<size_t>(n);
  }
}

VtermSession::VtermSession(const SessionOptions& options)
    : rows_(options.rows), cols_(options.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, write_to_master, &master_);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  // libvterm keeps the pointer to this table, so the table must outlive the constructor. All
  // sessions can share it, since the session itself travels as the user pointer.
  static VTermScreenCallbacks callbacks{};
  callbacks.settermprop = on_settermprop;
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);

  ChildCommand command(options);
  if (!command.error.empty()) {
    start_error_ = command.error;
    return;
  }

  int err_pipe[2];
  // Close-on-exec keeps both pipe ends out of the program except for the copy dup2() makes as
  // descriptor 2, which does not inherit the flag.
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    start_error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  // Given to forkpty() so that the terminal has its size before the program can first ask for it.
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) {
    start_error_ = std::string("forkpty: ") + std::strerror(errno);
    close(err_pipe[0]);
    close(err_pipe[1]);
    return;
  }
  if (pid_ == 0) {
    // forkpty() has already put the terminal on descriptors 0, 1 and 2. Moving 2 to the pipe keeps
    // messages off the screen and lets tests check them separately.
    if (!options.stderr_to_terminal) dup2(err_pipe[1], 2);
    // The program starts with every signal at its default, whatever the
    // test runner ignores or blocks.
    for (int sig = 1; sig < NSIG; sig++) signal(sig, SIG_DFL);
    // Ignored signals and the blocked mask both survive execve(), so each has to be reset here.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    command.exec();
  }
  // While the parent held a writing end, reading err_ would not come to an end after the program
  // is gone.
  close(err_pipe[1]);
  err_ = err_pipe[0];
  // The read loops of pump() run until EAGAIN, and send() relies on it to take in output when the
  // terminal's input is full. On a blocking descriptor both would hang.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Programs started later must not inherit this master, or the terminal would stay open after the
  // session has closed it.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(err_, F_SETFL, fcntl(err_, F_GETFL) | O_NONBLOCK);
}

// A program still running is killed and then waited for, so that no process outlives its test. One
// already collected is left alone, as its number may belong to another process by now.
VtermSession::~VtermSession() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  if (master_ >= 0) close(master_);
  if (err_ >= 0) close(err_);
  vterm_free(vt_);
}

// Tries for up to two seconds. Between attempts it pumps, because a program stuck writing to a
// full terminal would not get round to reading its keys.
void VtermSession::send(std::string_view bytes) {
  if (master_ < 0) return;
  const char* p = bytes.data();
  size_t len = bytes.size();
  long long deadline = now_ms() + 2000;
  while (len > 0 && now_ms() < deadline) {
    ssize_t n = write(master_, p, len);
    if (n > 0) {
      p += n;
      len -= static_cast<size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    } else {
      pump(10);  // the program is not reading: take in what it writes meanwhile
    }
  }
}

// Takes in what the program writes, waiting up to timeout_ms for the first
// of it.
void VtermSession::pump(int timeout_ms) {
  // poll() skips negative descriptors. A side that has ended is passed as -1, since a hung-up
  // descriptor would report at once each time and turn the waiting loops into busy ones. With both
  // ended, the call just sleeps for timeout_ms.
  pollfd fds[2] = {{master_eof_ ? -1 : master_, POLLIN, 0}, {err_, POLLIN, 0}};
  if (poll(fds, 2, timeout_ms) <= 0) return;
  char buffer[8192];
  if (fds[0].fd >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    // Reads until nothing is left, so one pump takes in a whole burst of drawing and not just its
    // first 8192 bytes.
    for (;;) {
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        vterm_input_write(vt_, buffer, static_cast<size_t>(n));
        // The raw bytes are kept beside the screen: some tests search them for control sequences
        // or replay them.
        output_.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
      // EIO: every process of the terminal has closed it. The master stays
      // open so that its modes can still be read.
      master_eof_ = true;
      break;
    }
  }
  if (err_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
    for (;;) {
      ssize_t n = read(err_, buffer, sizeof buffer);
      if (n > 0) {
        stderr_text_.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
      // err_ turning -1 marks the end of standard error; wait_exit() waits for this when it
      // collects the last output.
      close(err_);
      err_ = -1;
      break;
    }
  }
  vterm_screen_flush_damage(screen_);
}

// Returns whether the child's end has been collected, now or earlier. The status is stored because
// waitpid() hands it out only once, and pid_ must not be waited for or signalled after that.
bool VtermSession::reap(bool block) {
  if (pid_ <= 0 || reaped_) return reaped_;
  int status = 0;
  pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (r == pid_) {
    reaped_ = true;
    wait_status_ = status;
  }
  return reaped_;
}

// Asking may itself collect the ended child. A later wait_exit() still works, as it reads the
// stored status.
bool VtermSession::running() {
  if (pid_ <= 0) return false;
  return !reap(false);
}

// Read through the master, which stays open after the program has gone, so this also answers for
// the modes it left behind. One missing flag is enough for false.
bool VtermSession::line_mode() {
  termios t{};
  if (master_ < 0 || tcgetattr(master_, &t) != 0) return false;
  tcflag_t want = ICANON | ECHO | ISIG;
  return (t.c_lflag & want) == want && (t.c_iflag & ICRNL) != 0;
}

// pump() returns as soon as something arrives, so the remaining time is worked out anew until the
// full ms have passed.
void VtermSession::settle(int ms) {
  long long deadline = now_ms() + ms;
  for (long long left = ms; left > 0; left = deadline - now_ms()) pump(static_cast<int>(left));
}

::testing::AssertionResult VtermSession::wait_readable(int fd, int timeout_ms) {
  // Watches a descriptor of the caller's. It is polled without waiting and the time is spent in
  // pump(), in slices of at most 20 ms, so that the program is not held up by a full terminal. A
  // hang-up counts as readable too.
  if (!start_error_.empty()) return ::testing::AssertionFailure() << start_error_;
  long long deadline = now_ms() + timeout_ms;
  for (;;) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) return ::testing::AssertionSuccess();
    long long left = deadline - now_ms();
    if (left <= 0) break;
    pump(static_cast<int>(left < 20 ? left : 20));
  }
  return ::testing::AssertionFailure() << "nothing came on descriptor " << fd << "; the screen:\n"
                                       << screen_dump();
}

// The result is UTF-8, so it can have more bytes than len: three cells of a frame give nine.
// Columns past the right edge are left out, which makes the text shorter.
std::string VtermSession::text_at(int row, int col, int len) {
  std::string out;
  for (int c = col; c < col + len && c < cols_; c++) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, c}, &cell);
    if (cell.chars[0] == static_cast<std::uint32_t>(-1))
      continue;  // right half of a wide character
    // A cell nothing was written to reads as a blank, so an erased row equals a string of spaces.
    if (cell.chars[0] == 0) {
      out += ' ';
      continue;
    }
    // One cell can hold a base character followed by combining ones.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; i++)
      append_utf8(out, cell.chars[i]);
  }
  return out;
}

std::string VtermSession::row_text(int row) { return text_at(row, 0, cols_); }

std::string VtermSession::screen_dump() {
  std::string out;
  for (int r = 0; r < rows_; r++) {
    char label[16];
    // Rows are numbered from 0, as in the row arguments of the other methods.
    std::snprintf(label, sizeof label, "%2d|", r);
    out += label;
    out += row_text(r);
    out += "|\n";
  }
  out += alt_screen_ ? "(alternate screen)\n" : "(normal screen)\n";
  if (!stderr_text_.empty()) out += "stderr: " + stderr_text_ + "\n";
  return out;
}

int VtermSession::fg(int row, int col) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  return colour_index(cell.fg, true);
}

int VtermSession::bg(int row, int col) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  return colour_index(cell.bg, false);
}

// Looks in one row, or in all of them when row is negative. Text that runs over a row's end is not
// found, as each row is searched by itself.
bool VtermSession::shows(std::string_view text, int row) {
  if (row >= 0) return row_text(row).find(text) != std::string::npos;
  for (int r = 0; r < rows_; r++) {
    if (row_text(r).find(text) != std::string::npos) return true;
  }
  return false;
}

::testing::AssertionResult VtermSession::wait_for_no_text(std::string_view text, int row,
                                                          int timeout_ms) {
  // Succeeds at once when the text is not there, so a caller has to have seen it appear first.
  // Once the terminal is closed nothing can remove the text any more, and the wait ends early.
  if (!start_error_.empty()) return ::testing::AssertionFailure() << start_error_;
  long long deadline = now_ms() + timeout_ms;
  while (shows(text, row)) {
    long long left = deadline - now_ms();
    if (left <= 0 || master_eof_) {
      return ::testing::AssertionFailure()
             << "\"" << text << "\" stayed on the screen; the screen:\n"
             << screen_dump();
    }
    pump(static_cast<int>(left < 50 ? left : 50));
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult VtermSession::wait_for_text(std::string_view text, int row,
                                                       int timeout_ms) {
  // The screen is looked at before the deadline, so text drawn by the last pump still counts and a
  // timeout of 0 gives one look.
  if (!start_error_.empty()) return ::testing::AssertionFailure() << start_error_;
  long long deadline = now_ms() + timeout_ms;
  for (;;) {
    if (shows(text, row)) return ::testing::AssertionSuccess();
    long long left = deadline - now_ms();
    if (left <= 0 || master_eof_) break;
    pump(static_cast<int>(left < 50 ? left : 50));
  }
  auto failure = ::testing::AssertionFailure();
  failure << "\"" << text << "\" did not appear";
  if (row >= 0) failure << " in row " << row;
  failure << (master_eof_ ? " (the program has closed its terminal)" : "") << "; the screen:\n"
          << screen_dump();
  return failure;
}

// The emulator changes first, so it has the new size before the program can react. TIOCSWINSZ then
// makes the kernel send SIGWINCH if the size really differs.
void VtermSession::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &ws);
}

// running() collects a program that has ended, so the signal cannot go to a process that was given
// its number later.
void VtermSession::send_signal(int sig) {
  if (running()) kill(pid_, sig);
}

// A program in raw mode may have switched flow control off, so IXON is set first. The terminal
// driver then takes Ctrl-S (0x13) or Ctrl-Q (0x11) itself and the program does not see the key.
void VtermSession::stop_output(bool stop) {
  termios t{};
  if (master_ < 0 || tcgetattr(master_, &t) != 0) return;
  t.c_iflag |= IXON;
  tcsetattr(master_, TCSANOW, &t);
  send(stop ? "\x13" : "\x11");
}

void VtermSession::wipe_screen() {
  // Erase display and home the cursor, fed to the terminal as if the program
  // had sent it: the program's idea of the screen is left as it was.
  const char erase[] = "\x1b[0m\x1b[2J\x1b[H";
  // The length leaves out the closing NUL. The bytes go to the emulator only and are not added to
  // output_.
  vterm_input_write(vt_, erase, sizeof erase - 1);
  vterm_screen_flush_damage(screen_);
}

// Pumps while it waits, because a program blocked on a full terminal could not end. At the
// deadline the program is killed: the status is then 128 + 9 = 137 and exited is not set, so
// callers check exited before they trust the status.
ExitResult VtermSession::wait_exit(int timeout_ms) {
  ExitResult result;
  if (pid_ <= 0) {
    result.stderr_text = start_error_;
    return result;
  }
  long long deadline = now_ms() + timeout_ms;
  while (!reap(false) && now_ms() < deadline) pump(20);
  if (!reaped_) {
    kill(pid_, SIGKILL);
    reap(true);
  } else {
    result.exited = true;
  }
  // What it wrote just before it ended.
  long long drain_deadline = now_ms() + 1000;
  while ((!master_eof_ || err_ >= 0) && now_ms() < drain_deadline) pump(20);
  if (WIFEXITED(wait_status_)) result.status = WEXITSTATUS(wait_status_);
  if (WIFSIGNALED(wait_status_)) result.status = 128 + WTERMSIG(wait_status_);
  // Taken after the draining loop, so that messages written just before the end are included.
  result.stderr_text = stderr_text_;
  return result;
}

// Reads both pipes while it waits, so that a program with much to say does not block on a full
// pipe. If there is no program to run, the reason comes back in stderr_text.
ExitResult run_without_terminal(int timeout_ms, const SessionOptions& options,
                                std::string* stdout_text) {
  ExitResult result;
  ChildCommand command(options);
  if (!command.error.empty()) {
    result.stderr_text = command.error;
    return result;
  }
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return result;
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return result;
  }
  // Standard input from a pipe that holds the whole input, then its end.
  int in_pipe[2] = {-1, -1};
  // Written before the fork, when nothing reads the pipe yet, so the input has to fit into the
  // pipe's buffer. Closing the writing end below gives the program its end of input.
  if (!options.input.empty()) {
    if (pipe2(in_pipe, O_CLOEXEC) != 0 ||
        write(in_pipe[1], options.input.data(), options.input.size()) !=
            static_cast<ssize_t>(options.input.size()))
      ADD_FAILURE() << "cannot fill standard input";
    close(in_pipe[1]);
  }
  pid_t pid = fork();
  if (pid == 0) {
    // A new session has no controlling terminal, so the program cannot reach the developer's own
    // through /dev/tty.
    setsid();
    int null_fd = in_pipe[0] >= 0 ? in_pipe[0] : open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // Done after the dup2() calls, which would open 0, 1 and 2 again. The original pipe ends close
    // by themselves at execve().
    for (int fd : options.closed_fds) close(fd);
    command.exec();
  }
  // The parent gives up its copies, or the reads below would not see the end of the output.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (in_pipe[0] >= 0) close(in_pipe[0]);
  std::string out_text;
  int fds[2] = {out_pipe[0], err_pipe[0]};
  std::string* texts[2] = {&out_text, &result.stderr_text};
  long long deadline = now_ms() + timeout_ms;
  int status = 0;
  bool reaped = false;
  while (!reaped && pid > 0) {
    pollfd pfds[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    // Waits at most 20 ms, so that the end of a silent program and the deadline are both noticed
    // soon. A closed pipe is passed as -1 and skipped.
    poll(pfds, 2, 20);
    for (int i = 0; i < 2; i++) {
      if (fds[i] < 0 || !(pfds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i], buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i]);
        fds[i] = -1;
      }
    }
    reaped = waitpid(pid, &status, WNOHANG) == pid;
    // The break skips the assignment below, so a program killed here is not reported as exited.
    if (!reaped && now_ms() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    result.exited = reaped;
  }
  // Each pass above reads at most one buffer per pipe, and the program may end with more still in
  // them. What is left stays readable after its end and is collected here.
  for (int i = 0; i < 2; i++) {
    if (fds[i] < 0) continue;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[i], buffer, sizeof buffer)) > 0)
      texts[i]->append(buffer, static_cast<size_t>(n));
    close(fds[i]);
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
  // A caller that gave no string still learns of unexpected output: it is added to stderr_text
  // behind "stdout:".
  if (stdout_text) {
    *stdout_text = out_text;
  } else if (!out_text.empty()) {
    result.stderr_text += "stdout:" + out_text;
  }
  return result;
}

// Waits for the File pull-down before it sends exit_key, so the key reaches the menu. The
// session's program is over afterwards, and the screen and mode checks come after wait_exit()
// because only then has the last output been taken in. A failed ASSERT leaves just this helper,
// and the calling test goes on.
void exit_by_file_exit(VtermSession& s, std::string_view to_file_menu, std::string_view exit_key) {
  s.send(to_file_menu);
  ASSERT_TRUE(s.wait_for_text(" Load    ", 2));
  s.send(exit_key);
  ExitResult r = s.wait_exit();
  ASSERT_TRUE(r.exited) << "still running after File, Exit:\n" << s.screen_dump();
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  // Compared as a whole: a clean exit prints no message at all.
  EXPECT_EQ(r.stderr_text, "");
  EXPECT_FALSE(s.alt_screen()) << "the shell's screen must come back";
  EXPECT_TRUE(s.line_mode()) << "the terminal modes must be restored";
}
