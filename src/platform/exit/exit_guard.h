#pragma once

// Makes sure that no way out of the program leaves the programmer box
// switched on: a normal exit (return from main, exit(1) of the window
// library) runs ports_close; every signal whose default action ends the
// process and that can be caught (SIGTERM, SIGHUP, SIGQUIT, SIGINT, the fatal
// signals, SIGIO, SIGPWR, SIGUSR1, SIGALRM, SIGPIPE, SIGXFSZ, the real-time
// signals and the rest) switches the box off and restores the terminal, then
// ends the process with the signal's default action. SIGKILL and SIGSTOP
// cannot be caught. It also installs the job control of job_control.h.
void exit_guard_install();

// What else runs in the handler of such a signal, once every box is off and
// before the process ends: async-signal-safe functions of the program's (a
// production line writes the record of the chip that the signal stopped,
// --json its summary), in the order they were first given, each once
// however often it is given; up to four.
void exit_guard_last_words(void (*run)(int sig));
