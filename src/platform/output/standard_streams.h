#pragma once

// Started with standard input, output or error closed, the first file the
// program opens would take that number: a parallel port node opened as fd 2
// gets every message on its data lines, a trace as fd 1 the listing of the
// ports. So the first thing the program does is to put /dev/null on each of
// fds 0, 1 and 2 that is not open. 0, or -1 when /dev/null cannot be had (the
// program must then not go on).
int standard_streams_fill();
// Whether fd (0, 1 or 2) was closed when the program started, and is the
// /dev/null that standard_streams_fill put there: what is written to it is
// lost, what is read from it is nothing.
bool standard_stream_was_closed(int fd);
