#pragma once

// The exit statuses of the command line, what scripts and production lines
// read.
constexpr int ExitOk = 0;
constexpr int ExitChipFailed = 1;  // not blank, verify differences
constexpr int ExitBadInput = 2;    // a bad command line or file
constexpr int ExitNoBox = 3;       // no programmer box, or a port that cannot be used
