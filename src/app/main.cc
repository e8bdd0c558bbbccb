#include "app/startup.h"
#include "platform/ports/ports.h"

// pic8prog reads no command line and no settings: every run starts from the
// defaults. What is attached to the parallel ports comes from the
// environment (PIC8PROG_LPT1, PIC8PROG_LPT2, PIC8PROG_TRACE).
int main() {
  int status = run_program();
  ports_close();
  return status;
}
