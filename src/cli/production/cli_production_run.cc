#include "cli/production/cli_production_run.h"

#include <cstdio>
#include <string>

#include "cli/options/exit_status.h"
#include "cli/production/cli_log.h"
#include "cli/production/cli_loop.h"
#include "cli/production/cli_serial.h"
#include "cli/production/cli_sockets.h"

int run_production(const Options& o, const CliImage& image) {
  const ProductionOptions& p = o.production;
  std::string error;
  // The line's chips are programmed for real: a rehearsal never comes this
  // way (the command line refuses the pair; this keeps any other caller out).
  if (o.rehearse && check_rehearsal_options(p, &error) != 0) {
    std::fprintf(stderr, "pic8prog: %s\n", error.c_str());
    return ExitBadInput;
  }
  if (p.serial_at >= 0 && check_serial_words(image.file, p.serial_at, *o.device, &error) != 0) {
    std::fprintf(stderr, "pic8prog: %s\n", error.c_str());
    return ExitBadInput;
  }
  if (p.serial) {
    SerialNumbers serials(p.serial_start, p.serial_step, p.serial_file);
    if (serials.check(&error) != 0) {
      std::fprintf(stderr, "pic8prog: the serial file cannot be used: %s\n", error.c_str());
      return ExitBadInput;
    }
  }
  int log_fd = -1;
  if (!p.log.empty() && (log_fd = open_chip_log(p.log, &error)) < 0) {
    std::fprintf(stderr, "pic8prog: the log cannot be opened: %s\n", error.c_str());
    return ExitBadInput;
  }
  int status = p.two_sockets ? run_two_sockets(o, image, log_fd) : run_socket(o, image, log_fd);
  close_chip_log(log_fd);
  return status;
}
