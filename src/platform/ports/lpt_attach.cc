#include <cstdlib>

#include "platform/box/box_power.h"
#include "platform/box/wired_backend.h"
#include "platform/ports/direct_io.h"
#include "platform/ports/gpio.h"
#include "platform/ports/lpt.h"
#include "platform/ports/ports.h"
#include "platform/ports/ppdev.h"
#include "platform/ports/trace.h"
#include "platform/simulated/sim_backend.h"

namespace {

std::string lpt_name(int index) { return "LPT" + std::to_string(index + 1); }

// What lpt_attach_named last attached to each port, and whether it is the
// simulated box that nobody named (the full-screen program's fallback).
std::string Choices[2];
bool SimulatedByDefault[2];

// io or io:BASE; the program's own port numbers stay 0x378 and 0x278.
std::unique_ptr<LptBackend> direct_io_named(int index, const std::string& choice) {
  std::uint16_t base = LptBases[index];
  std::string why;
  if (choice != "io" && direct_io_parse_base(choice.substr(3), &base, &why) != 0)
    return lpt_none_backend(why);
  return direct_io_backend(base);
}

}  // namespace

LptPort::LptPort() : backend(lpt_none_backend()) { live = backend.get(); }

void lpt_attach(int index, std::unique_ptr<LptBackend> backend) {
  LptPort& lpt = LptPorts[index];
  lpt.live = nullptr;
  box_power_forget(index);
  lpt.backend = std::move(backend);
  lpt.last_data = BoxOff;
  lpt.data_known = lpt.backend->data_known_at_start();
  lpt.live = lpt.backend.get();
}

void lpt_detach(int index) {
  lpt_attach(index, lpt_none_backend());
  Choices[index].clear();
  SimulatedByDefault[index] = false;
}

namespace {

// The box every port drives; the classic box unless told.
BoxDefinition BoxInUse = box_classic();

// A parallel port for the box in use: as it is for the classic box, through
// the box's wires for another, refused for a box on GPIO lines.
std::unique_ptr<LptBackend> parallel_port(int index, std::unique_ptr<LptBackend> port,
                                          const std::string& choice) {
  if (BoxInUse.gpio)
    return lpt_none_backend("PIC8PROG_" + lpt_name(index) + "=" + choice + ": the box " +
                            BoxInUse.name +
                            " is wired to GPIO lines; name its chip, e.g. gpio:/dev/gpiochip0");
  if (box_wired_as_classic(BoxInUse)) return port;
  return wired_backend(std::move(port), BoxInUse);
}

}  // namespace

void ports_use_box(const BoxDefinition& box) { BoxInUse = box; }

const BoxDefinition& ports_box() { return BoxInUse; }

void lpt_attach_named(int index, const std::string& choice) {
  // The old backend goes first, so that the new one can take the same port
  // or chip file.
  lpt_detach(index);
  std::unique_ptr<LptBackend> backend;
  if (choice.rfind("/dev/", 0) == 0) {
    backend = parallel_port(index, ppdev_backend(choice), choice);
  } else if (choice == "io" || choice.rfind("io:", 0) == 0) {
    backend = parallel_port(index, direct_io_named(index, choice), choice);
  } else if (choice.rfind("gpio:", 0) == 0) {
    backend = gpio_backend(choice.substr(5), BoxInUse);
  } else if (choice == "sim" || choice.rfind("sim:", 0) == 0) {
    backend = sim_backend(choice.size() > 4 ? choice.substr(4) : "", BoxInUse);
    if (!BoxInUse.gpio && !box_wired_as_classic(BoxInUse))
      backend = wired_backend(std::move(backend), BoxInUse);
  } else if (choice == "none") {
    backend = lpt_none_backend();
  } else {
    backend = lpt_none_backend(
        "PIC8PROG_" + lpt_name(index) + "=" + choice +
        " is not understood (use /dev/parportN, io, io:BASE, gpio:/dev/gpiochipN, sim or none)");
  }
  lpt_attach(index, std::move(backend));
  Choices[index] = choice;
}

static std::string TraceProblem;

std::string ports_trace_problem() { return TraceProblem; }

namespace {

const char* const DefaultNodes[2] = {"/dev/parport0", "/dev/parport1"};

// What PIC8PROG_LPTn says, or empty.
std::string named_choice(int index) {
  const char* value = std::getenv(index == 0 ? "PIC8PROG_LPT1" : "PIC8PROG_LPT2");
  return value ? value : "";
}

}  // namespace

std::string ports_unnamed_default_problem(int lpt) {
  // LPT2 has nothing attached by default: no box is made up there.
  if (lpt != 1 || !named_choice(0).empty() || ppdev_node_exists(DefaultNodes[0])) return "";
  return "no /dev/parport0: load ppdev (sudo modprobe ppdev; add ppdev to /etc/modules to keep "
         "it), or set PIC8PROG_LPT1=sim to use the simulated box";
}

void ports_open_from_environment(PortDefaults defaults) {
  TraceProblem.clear();
  const char* trace = std::getenv("PIC8PROG_TRACE");
  if (trace && *trace) {
    std::string error;
    // A missing trace must not stop a programming run; the title window says
    // so (standard error is under the full-screen display by now).
    if (trace_open(trace, &error) != 0) TraceProblem = "PIC8PROG_TRACE: " + error;
    // The trace holds the link's bytes in the classic box's language; the
    // box they drove is named first (a trace without the line: classic).
    else if (!box_wired_as_classic(BoxInUse))
      trace_comment("box " + BoxInUse.name + ": " + BoxInUse.source);
  }
  for (int index = 0; index < 2; ++index) {
    std::string choice = named_choice(index);
    const bool named = !choice.empty();
    std::string problem = ports_unnamed_default_problem(index + 1);
    if (!named && !problem.empty() && defaults == PortDefaults::RealOnly) {
      // Nobody asked for the simulated box: a success on it would be taken
      // for a chip's.
      lpt_detach(index);
      lpt_attach(index, lpt_none_backend(problem));
      continue;
    }
    if (!named)
      choice = ppdev_node_exists(DefaultNodes[index]) ? DefaultNodes[index]
               : index == 0                           ? "sim"
                                                      : "none";
    lpt_attach_named(index, choice);
    SimulatedByDefault[index] = !named && choice == "sim";
  }
}

std::string ports_lpt_choice(int lpt) { return lpt == 1 || lpt == 2 ? Choices[lpt - 1] : ""; }

bool ports_lpt_simulated_by_default(int lpt) {
  return (lpt == 1 || lpt == 2) && SimulatedByDefault[lpt - 1];
}

bool ports_lpt_simulated(int lpt) {
  return (lpt == 1 || lpt == 2) && LptPorts[lpt - 1].backend->simulated();
}

bool ports_lpt_in_use(int lpt) {
  return (lpt == 1 || lpt == 2) && LptPorts[lpt - 1].backend->in_use();
}

std::string ports_lpt_notice(int lpt) {
  if (lpt < 1 || lpt > 2) return "";
  return "LPT" + std::to_string(lpt) + ": " + LptPorts[lpt - 1].backend->notice();
}
