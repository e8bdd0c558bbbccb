#include "app/command_line.h"
#include "app/startup.h"
#include "platform/output/standard_streams.h"
#include "platform/ports/ports.h"

// Without arguments, the full-screen program; with them, one command of the
// command line. Every run starts from the defaults: no settings are kept.
// What is attached to the parallel ports comes from the environment
// (PIC8PROG_LPT1, PIC8PROG_LPT2, PIC8PROG_TRACE).
int main(int argc, char** argv) {
  // Before anything is opened: no port or trace may become a standard stream.
  if (standard_streams_fill() != 0) return 255;
  int status = argc > 1 ? run_command_line(argc, argv) : run_program();
  ports_close();
  return status;
}
