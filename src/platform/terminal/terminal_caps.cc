#include <curses.h>
#include <term.h>

#include <cstdlib>

#include "platform/terminal/real_terminal.h"

static std::string term_name() {
  const char* term = std::getenv("TERM");
  return term ? term : "";
}

std::string cannot_use_terminal_text() {
  return "pic8prog cannot use this terminal (TERM=" + term_name() + ")";
}

// The screen is drawn by moving the cursor to each changed cell: on a
// terminal without cursor addressing (TERM=dumb, a printing terminal) the
// cells would scroll past as lines of text. Only the terminal description is
// read; nothing is sent to the terminal.
bool terminal_can_address(int fd, std::string* why) {
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK) {
    // 0: the database has no such terminal; -1: there is no database.
    if (term_name().empty())
      *why = "pic8prog cannot use this terminal: TERM is not set";
    else if (status == 0)
      *why = "pic8prog cannot use this terminal: terminfo has no entry for TERM=" + term_name();
    else
      *why =
          "pic8prog cannot use this terminal: no terminfo database found for TERM=" + term_name();
    return false;
  }
  const char* cup = tigetstr("cup");
  bool can = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  if (!can) {
    *why =
        "pic8prog is a full-screen program and needs a terminal that can move its cursor; TERM=" +
        term_name() + " cannot";
  }
  return can;
}
