#include "app/startup.h"
#include "cli/command_line.h"
#include "cli/options/cli_options.h"
#include "platform/output/standard_streams.h"
#include "platform/ports/ports.h"

// Without arguments (or with --slow, --algorithm, --overprogram and --box
// alone), the full-screen program; with them, one command of the command
// line. Every run starts from the defaults: no settings are kept.
// What is attached to the parallel ports comes from the environment
// (PIC8PROG_LPT1, PIC8PROG_LPT2, PIC8PROG_TRACE).
int main(int argc, char** argv) {
  // Before anything is opened: no port or trace may become a standard stream.
  if (standard_streams_fill() != 0) return 255;
  std::string box;
  bool screen = argc == 1 || screen_options(argc, argv, &box) == 0;
  if (screen && choose_box(box) != ExitOk) return ExitBadInput;
  int status = screen ? run_program() : run_command_line(argc, argv);
  ports_close();
  return status;
}
