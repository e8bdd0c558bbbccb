#pragma once

// Standard error as the command line sees it: a terminal gets a progress
// bar redrawn in place, anything else (a file, a pipe, a log) plain lines.
bool stderr_is_terminal();
