#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "platform/ports/direct_io.h"
#include "platform/ports/lpt.h"
#include "platform/ports/ports.h"
#include "platform/ports/ppdev.h"
#include "platform/ports/trace.h"
#include "sim/options.h"

namespace {

std::string lpt_name(int index) { return "LPT" + std::to_string(index + 1); }

bool node_exists(const char* node) {
  struct stat st;
  return stat(node, &st) == 0;
}

void attach_ppdev(int index, const std::string& node) {
  lpt_detach(index);
  std::string why;
  int fd = ppdev_open(node, &why);
  if (fd < 0) {
    lpt_fail(index, why);
    return;
  }
  LptPort& lpt = LptPorts[index];
  lpt.kind = LptKind::Ppdev;
  lpt.node = node;
  lpt.fd = fd;
  // Whether a box answers there is for find_programmer to say.
  lpt.notice = lpt_name(index) + ": parallel port " + node;
}

void attach_direct_io(int index) {
  lpt_detach(index);
  LptPort& lpt = LptPorts[index];
  std::string why;
  if (direct_io_open(LptBases[index], &why) != 0) {
    lpt_fail(index, why);
    return;
  }
  lpt.kind = LptKind::DirectIo;
  char text[64];
  std::snprintf(text, sizeof text, ": parallel port at 0x%03X (direct I/O)", LptBases[index]);
  lpt.notice = lpt_name(index) + text;
}

}  // namespace

void lpt_detach(int index) {
  LptPort& lpt = LptPorts[index];
  if (lpt.kind == LptKind::Ppdev) ppdev_close(lpt.fd, lpt.claimed);
  if (lpt.kind == LptKind::DirectIo) direct_io_close(LptBases[index]);
  // Plain stores first: a signal handler looks only at kind and fd.
  lpt.kind = LptKind::None;
  lpt.fd = -1;
  lpt.claimed = false;
  lpt.node.clear();
  lpt.sim.reset();
  lpt.fake_status = nullptr;
  lpt.last_data = 0xFF;
  lpt.notice = lpt_name(index) + ": nothing attached";
}

void lpt_fail(int index, const std::string& why) {
  lpt_detach(index);
  LptPorts[index].notice = lpt_name(index) + ": " + why;
}

void lpt_attach_sim(int index, const std::string& options_text) {
  lpt_detach(index);
  SimOptions options;
  std::string error;
  if (sim_parse_options(options_text, &options, &error) != 0) {
    lpt_fail(index, "sim: " + error);
    return;
  }
  std::unique_ptr<SimBox> box = sim_box_open(options, &error);
  if (!box) {
    lpt_fail(index, "sim: " + error);
    return;
  }
  LptPort& lpt = LptPorts[index];
  lpt.kind = LptKind::Sim;
  lpt.sim = std::move(box);
  const char* chip = options.device == SimDevice::pic12c509 ? "12C509" : "12C508";
  lpt.notice = lpt_name(index) + ": simulated programmer box (" + chip + ")";
  if (options.no_chip) lpt.notice += ", socket empty";
}

void lpt_attach_named(int index, const std::string& choice) {
  if (choice.rfind("/dev/", 0) == 0) {
    attach_ppdev(index, choice);
  } else if (choice == "io") {
    attach_direct_io(index);
  } else if (choice == "sim") {
    lpt_attach_sim(index, "");
  } else if (choice.rfind("sim:", 0) == 0) {
    lpt_attach_sim(index, choice.substr(4));
  } else if (choice == "none") {
    lpt_detach(index);
  } else {
    lpt_fail(index, "PIC8PROG_" + lpt_name(index) + "=" + choice +
                        " is not understood (use /dev/parportN, io, sim or none)");
  }
}

static std::string TraceProblem;

std::string ports_trace_problem() { return TraceProblem; }

void ports_open_from_environment() {
  TraceProblem.clear();
  const char* trace = std::getenv("PIC8PROG_TRACE");
  if (trace && *trace) {
    std::string error;
    // A missing trace must not stop a programming run; the title window says
    // so (standard error is under the full-screen display by now).
    if (trace_open(trace, &error) != 0) TraceProblem = "PIC8PROG_TRACE: " + error;
  }
  const char* lpt1 = std::getenv("PIC8PROG_LPT1");
  const char* lpt2 = std::getenv("PIC8PROG_LPT2");
  std::string choice1 = lpt1 && *lpt1 ? lpt1 : node_exists("/dev/parport0") ? "/dev/parport0" : "sim";
  std::string choice2 = lpt2 && *lpt2 ? lpt2 : node_exists("/dev/parport1") ? "/dev/parport1" : "none";
  lpt_attach_named(0, choice1);
  lpt_attach_named(1, choice2);
}

std::string ports_lpt_notice(int lpt) {
  if (lpt < 1 || lpt > 2) return "";
  LptPort& port = LptPorts[lpt - 1];
  if (port.notice.empty()) return "LPT" + std::to_string(lpt) + ": nothing attached";
  return port.notice;
}
