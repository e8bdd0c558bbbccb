#pragma once

// Standard error as the command line sees it: a terminal gets a progress
// bar redrawn in place, anything else (a file, a pipe, a log) plain lines.
bool stderr_is_terminal();
// The width of the terminal on standard error; 80 when it does not say.
int stderr_columns();
