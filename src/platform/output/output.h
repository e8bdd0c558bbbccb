#pragma once
#include <cstddef>

// Writes to standard error and to the terminal that never block while a
// programmer box is switched on: a terminal stopped with Ctrl-S, or a reader
// of the pipe that stopped reading, must not hold the program in a write with
// VDD and VPP on.
//
// With every box off, output_write writes what was kept for fd and then the
// text, waiting for fd as write(2) does. While a box is on it writes only what
// fd takes at once, through a non-blocking descriptor of its own for the same
// terminal or pipe; the rest is kept, up to 256 KB, and written once the last
// box is off. A text that does not fit is dropped: false.
bool output_write(int fd, const char* text, std::size_t n);
bool output_printf(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Opens the non-blocking descriptor for fd now, so that the signal handlers
// find it (output_emergency_write).
void output_prepare(int fd);
// Writes what was kept for every descriptor. Called once the last box is off.
void output_catch_up();
// Forgets fd (before it is closed): what was kept for it is dropped.
void output_forget(int fd);

// From a signal handler, with async-signal-safe calls only: writes the text,
// waiting at most 200 ms in all for fd to take it, and gives up on the rest.
void output_emergency_write(int fd, const char* text, std::size_t n);
// From a signal handler, before a last line of its own: writes what was kept
// for fd, as output_emergency_write does, so that the line comes after
// everything written before it; when the handler came in while that was
// being changed, only a newline that ends a line left open.
void output_emergency_catch_up(int fd);
