// What curses writes while a programmer box is on. Curses writes the
// terminal with blocking writes and retries those that would block, so a
// terminal stopped with Ctrl-S (or whose reader stopped reading) would hold
// it, and the program with it, while VDD and VPP are on. For that time its
// descriptor points at a file in memory instead; what it wrote there goes on
// to the output writer, which sends what the terminal takes at once and keeps
// the rest until the box is off. Once the last box is off, curses gets the
// terminal back.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/box/box_power.h"
#include "platform/output/output.h"
#include "platform/terminal/real_terminal.h"

namespace {

int CursesFd = -1;      // the descriptor curses writes to
int TerminalCopy = -1;  // the terminal, while CursesFd points at MemoryFile
int MemoryFile = -1;
bool Redirected = false;

// Hands what curses wrote to the memory file on to the output writer, and
// empties the file.
void pass_on() {
  struct stat st {};
  if (fstat(MemoryFile, &st) != 0 || st.st_size <= 0) return;
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  ssize_t n = pread(MemoryFile, text.data(), text.size(), 0);
  if (ftruncate(MemoryFile, 0) != 0 || lseek(MemoryFile, 0, SEEK_SET) != 0) Real.output_lost = true;
  if (n < 0 || !output_write(Real.out_fd, text.data(), static_cast<std::size_t>(n)))
    Real.output_lost = true;
}

// With every box off: curses writes the terminal itself again, after what
// it wrote meanwhile.
void take_back() {
  if (!Redirected) return;
  dup2(TerminalCopy, CursesFd);
  Redirected = false;
  pass_on();
}

}  // namespace

void real_output_open(int curses_fd) {
  CursesFd = curses_fd;
  MemoryFile = memfd_create("pic8prog-screen", MFD_CLOEXEC);
  TerminalCopy = fcntl(curses_fd, F_DUPFD_CLOEXEC, 3);
  output_prepare(Real.out_fd);
  Real.output_lost = false;
  box_power_when_off(BoxOffStep::Terminal, take_back);
}

void real_output_close() {
  take_back();
  box_power_when_off(BoxOffStep::Terminal, nullptr);
  output_forget(Real.out_fd);
  if (MemoryFile >= 0) close(MemoryFile);
  if (TerminalCopy >= 0) close(TerminalCopy);
  MemoryFile = TerminalCopy = CursesFd = -1;
}

bool real_output_begin_update() {
  if (!box_power_on() || Redirected) return true;
  if (MemoryFile < 0 || TerminalCopy < 0 || dup2(MemoryFile, CursesFd) < 0) return false;
  Redirected = true;
  return true;
}

void real_output_end_update() {
  if (Redirected) pass_on();
}
