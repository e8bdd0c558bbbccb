#pragma once

// Makes sure that no way out of the program leaves the programmer box
// switched on: a normal exit (return from main, exit(1) of the window
// library) runs ports_close; SIGTERM, SIGHUP, SIGQUIT, SIGINT and the fatal
// signals switch the box off and restore the terminal, then end the process
// with the signal's default action.
void exit_guard_install();
