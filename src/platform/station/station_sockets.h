#pragma once
#include <string>

// Two programmer boxes at once: one process per port, forked from the
// command line's own. Each socket's process has its own port, timing,
// real-time scope and box-off guard; the parent drives no port and only
// passes on what they write and say.

// The pipes between the parent and one socket's process, the parent's ends.
struct StationChild {
  int pid = -1;
  int output = -1;   // the child's standard error
  int report = -1;   // one line from the child per chip it finished
  int control = -1;  // the child's standard input: a line per next chip
};

// Forks a socket's process. In the child it returns 0, with its standard
// input and error on the pipes; in the parent the child's pid, with the
// parent's ends in *child; -1 with *error when no process could be made.
int station_fork(StationChild* child, std::string* error);
// In a socket's process: whether it is one, and a line to its parent.
bool station_in_socket();
void station_report(const std::string& line);

// Sets or replaces an environment variable (a socket's process names only
// its own port).
void station_set_environment(const char* name, const std::string& value);

// The parent: passes every signal that would end it (SIGINT, SIGTERM,
// SIGUSR1, SIGALRM, SIGPWR, the real-time ones...) on to the children, which
// switch their boxes off and end, instead of ending at once, and ignores
// SIGPIPE, so that it outlives them and reports their ends. A fault of its
// own waits for both children before it ends the parent. A child whose
// parent dies anyway (SIGKILL) gets SIGTERM from the kernel.
void station_forward_signals(const int* pids, int n);
// Waits until one of fds (those >= 0) can be read or is closed; then reads
// what it holds into texts[i]. closed[i] is set at its end of file, and
// *interrupted when a signal came meanwhile. 0, or -1 on an error of poll.
int station_wait_read(const int* fds, int n, std::string* texts, bool* closed, bool* interrupted);
// Writes text to fd; false when the other end is gone.
bool station_send(int fd, const std::string& text);
// The child's standard input closed: it reads the end of its input.
void station_close_child_input(StationChild* child);
// The parent's ends closed, once the child has ended.
void station_close_child_pipes(StationChild* child);
// Waits for the child to end: its exit status, or 128 + the signal that
// ended it.
int station_wait_child(int pid);
