// Times Program (with its Verify), from the screen and through the command
// line (the best of three runs each), and Read device of a full PIC12C509 image
// on the simulated box, on the real monotonic clock, through the window
// library on the memory screen, against the sum of the minimum delays that
// the programming protocol prescribes for the same run.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "cli/command_line.h"
#include "gpio_bench.h"
#include "model/device_image.h"
#include "model/devices.h"
#include "model/model_test_hooks.h"
#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window.h"
#include "platform/window/window_test_hooks.h"
#include "programmer/device_ops.h"
#include "programmer/link.h"
#include "sim/box.h"
#include "ui/device_screen.h"
#include "ui/memory_view.h"
#include "ui/status.h"

namespace {

constexpr double TickSeconds = 1.0 / 1193182.0;

struct Measured {
  double seconds;
  double minimum_seconds;
  double cpu_seconds = 0;    // the processor time the run took
  double pulse_seconds = 0;  // the least the programming pulses took, all spun
};

double cpu_now() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The sum of every delay the link asked for, in timer ticks: what a run
// would take on a port and a processor that cost no time.
std::uint64_t MinimumTicks = 0;
std::uint64_t PulseTicks = 0;  // of them, the programming pulses'
void delay_begins(LinkDelayKind) {}
void delay_ends(LinkDelayKind kind, std::uint32_t minimum_ticks) {
  MinimumTicks += minimum_ticks;
  if (kind == LinkDelayKind::Pulse) PulseTicks += minimum_ticks;
}
const LinkDelayWatch SumOfMinimums = {delay_begins, delay_ends};

template <typename F>
Measured measure(F run) {
  std::uint64_t ticks_before = MinimumTicks;
  std::uint64_t pulse_ticks_before = PulseTicks;
  // Every job of the run, from the screen or the command line, keeps this
  // watch: their own scopes have none.
  LinkScope watched({0, 1, &SumOfMinimums});
  double cpu_start = cpu_now();
  auto start = std::chrono::steady_clock::now();
  run();
  auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(end - start).count(),
          static_cast<double>(MinimumTicks - ticks_before) * TickSeconds, cpu_now() - cpu_start,
          static_cast<double>(PulseTicks - pulse_ticks_before) * TickSeconds};
}

// The fastest of a few runs: the first run of a process pays for cold caches
// and a sleeping processor, and that is not what the comparison is about.
constexpr int Runs = 3;
template <typename F>
Measured best_of(F run) {
  Measured best = measure(run);
  for (int i = 1; i < Runs; ++i) {
    Measured m = measure(run);
    if (m.seconds < best.seconds) best = m;
  }
  return best;
}

void print(const char* what, const Measured& m) {
  std::printf("%s: %.3f s, minimum %.3f s, ratio %.3f\n", what, m.seconds, m.minimum_seconds,
              m.seconds / m.minimum_seconds);
}

// A command line run's figure, or that it failed: the time of a run that
// ended early is no figure of the method.
void print_run(const char* what, const Measured& m, int status) {
  if (status != 0)
    std::printf("%s: the run failed (status %d)\n", what, status);
  else
    print(what, m);
}

// Program+verify of file on LPT1 alone, or on LPT1 and LPT2 at once (each
// its own process), by the built pic8prog beside the benchmark, on fresh
// simulated chips: the best of a few runs' seconds, or -1 when a run failed.
double sockets_seconds(const std::string& pic8prog, const std::string& file, bool two) {
  std::string command = "PIC8PROG_LPT1=sim:chip=12c509 PIC8PROG_LPT2=" +
                        std::string(two ? "sim:chip=12c509" : "none") + " '" + pic8prog +
                        "' -q -d 12c509 " + (two ? "-p lpt1,lpt2 " : "") + "program '" + file + "'";
  double best = -1;
  for (int i = 0; i < Runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) return -1;
    if (best < 0 || seconds < best) best = seconds;
  }
  return best;
}

}  // namespace

int main(int, char** argv) {
  reset_device_image();
  term_use_memory();
  wn_reset();
  wn_screen(50, 80);
  wn_frame(1);
  StatusLine = wn_make(WindowPlain, 49, 0, 80, 1, 0x47, 0x40);
  ports_test_reset();
  ports_test_use_monotonic_clock();
  if (ports_test_attach_sim(1, "chip=12c509") != 0) {
    std::fprintf(stderr, "bench: cannot attach the simulated box\n");
    return 1;
  }
  DeviceType = Pic12C509;
  // A full PIC12C509, its last word the calibration word.
  constexpr int Words = device_facts(Pic12C509).words;

  // Every word used; the last one is the chip's own calibration word, which
  // Program leaves as the chip holds it.
  std::mt19937 random(508);
  for (int a = 0; a < Words; ++a) CodeBuffer[a] = static_cast<std::uint16_t>(random() % 0x0FFF);
  CodeBuffer[Words - 1] = 0x0C80;
  for (int k = 0; k < 4; ++k) UserCode[k] = static_cast<std::uint16_t>(k + 1);
  show_memory_view("bench", 0);

  std::uint16_t image[Words];
  std::copy(CodeBuffer, CodeBuffer + Words, image);
  // As the Program pull-down runs it: the check for the box, then the item.
  // Each run on a fresh blank chip: Program reads the chip first and asks
  // before it adds to one that holds words.
  Measured program = best_of([] {
    ports_test_attach_sim(1, "chip=12c509");
    term_push_keys({KeyEnter});  // "Done, Hit any key"
    run_program_item(3);
  });
  Measured read = measure([] { run_program_item(2); });

  int differ = 0;
  for (int a = 0; a < Words; ++a) differ += CodeBuffer[a] != image[a];
  SimBox* box = ports_test_sim(1);
  std::size_t broken = box ? box->rule_log().size() : 0;
  std::string first_broken = broken ? box->rule_log()[0] : "";

  // The same Program on a box whose every access takes 1 us, as a mainboard
  // port's does: set against the delays plus the accesses' own time.
  std::copy(image, image + Words, CodeBuffer);
  Measured slow = {0, 0};
  double access_seconds = 0;
  SimBox* slow_box = nullptr;
  // Each run on a fresh blank chip, as for the runs above.
  for (int i = 0; i < Runs; ++i) {
    ports_test_attach_sim(1, "chip=12c509,latency=1");
    slow_box = ports_test_sim(1);
    if (!slow_box) break;
    {
      std::uint64_t accesses_before = slow_box->accesses();
      Measured m = measure([] {
        term_push_keys({KeyEnter});
        if (find_programmer() == 0) run_program_item(3);
      });
      double a = static_cast<double>(slow_box->accesses() - accesses_before) * 1e-6;
      if (i == 0 || m.seconds < slow.seconds) {
        slow = m;
        access_seconds = a;
      }
    }
    if (!broken && !slow_box->rule_log().empty()) first_broken = slow_box->rule_log()[0];
    broken += slow_box->rule_log().size();
  }
  ports_close();

  // The same image through the command line, on a fresh simulated chip that
  // the command line attaches from the environment as a user's run would.
  // A name of its own, made by mkstemps: benchmarks of other checkouts may
  // run at the same time, and one must not remove another's file.
  char file_name[] = "/tmp/pic8prog-bench-XXXXXX.obj";
  int file_fd = mkstemps(file_name, 4);
  if (file_fd < 0) {
    std::perror("bench: a file for the command line");
    return 1;
  }
  close(file_fd);
  std::string file = file_name;
  {
    // Without the calibration word, which Program would keep anyway (the
    // chip's is the same): so that no note of it comes between the figures.
    std::ofstream out(file, std::ios::binary);
    for (int a = 0; a < Words; ++a) {
      std::uint16_t w = a == Words - 1 ? ErasedWord : image[a];
      out << static_cast<char>(w & 0xFF) << static_cast<char>(w >> 8);
    }
  }
  setenv("PIC8PROG_LPT1", "sim:chip=12c509", 1);
  setenv("PIC8PROG_LPT2", "none", 1);
  unsetenv("PIC8PROG_TRACE");
  char* args[] = {const_cast<char*>("pic8prog"),
                  const_cast<char*>("-q"),
                  const_cast<char*>("-d"),
                  const_cast<char*>("12c509"),
                  const_cast<char*>("program"),
                  file.data(),
                  nullptr};
  int status = 0;
  Measured command_line = best_of([&] { status = run_command_line(6, args); });
  // The same with --slow 1 said: a slowdown of 1 must cost nothing against
  // the run without it.
  char* slow_args[] = {args[0],
                       args[1],
                       const_cast<char*>("--slow"),
                       const_cast<char*>("1"),
                       args[2],
                       args[3],
                       args[4],
                       args[5],
                       nullptr};
  int slow_status = 0;
  Measured slow_one = best_of([&] { slow_status = run_command_line(8, slow_args); });
  // --slow 3 holds every clock level inside a frame 2 us longer and waits as
  // long before sampling data in: judged against its own minimum.
  slow_args[3] = const_cast<char*>("3");
  int slow3_status = 0;
  Measured slow_three = measure([&] { slow3_status = run_command_line(8, slow_args); });
  // The maker's method on the same image: a Load Data before each of its
  // 12 x N pulses, so many times the classic run's minimum; one run, judged
  // against its own minimum, on a chip that checks the method's rules.
  if (SimBox* cli_box = ports_test_sim(1)) {
    if (!broken && !cli_box->rule_log().empty()) first_broken = cli_box->rule_log()[0];
    broken += cli_box->rule_log().size();
  }
  setenv("PIC8PROG_LPT1", "sim:chip=12c509,algorithm=maker", 1);
  char* maker_args[] = {args[0],
                        args[1],
                        const_cast<char*>("--algorithm"),
                        const_cast<char*>("maker"),
                        args[2],
                        args[3],
                        args[4],
                        args[5],
                        nullptr};
  int maker_status = 0;
  Measured maker = measure([&] { maker_status = run_command_line(8, maker_args); });
  setenv("PIC8PROG_LPT1", "sim:chip=12c509", 1);
  std::string self = argv[0];
  std::string pic8prog = self.substr(0, self.rfind('/') + 1) + "pic8prog";
  double one_socket = sockets_seconds(pic8prog, file, false);
  double two_sockets = sockets_seconds(pic8prog, file, true);
  std::remove(file.c_str());
  if (SimBox* cli_box = ports_test_sim(1)) {
    if (!broken && !cli_box->rule_log().empty()) first_broken = cli_box->rule_log()[0];
    broken += cli_box->rule_log().size();
  }

  print("program+verify 12c509", program);
  print_run("program+verify 12c509 (command line)", command_line, status);
  print("read 12c509", read);
  std::printf(
      "program+verify 12c509, 1 us accesses: %.3f s, minimum %.3f s + accesses %.3f s, "
      "ratio %.3f\n",
      slow.seconds, slow.minimum_seconds, access_seconds,
      slow.seconds / (slow.minimum_seconds + access_seconds));
  std::printf(
      "program+verify 12c509 (command line, --slow 1): %.3f s, minimum %.3f s, ratio %.3f; to the "
      "run without --slow: %.3f\n",
      slow_one.seconds, slow_one.minimum_seconds, slow_one.seconds / slow_one.minimum_seconds,
      slow_one.seconds / command_line.seconds);
  print_run("program+verify 12c509 (command line, --slow 3)", slow_three, slow3_status);
  // The long waits sleep: the processor time of a run against its wall time
  // (the goal: at most a quarter). The programming pulses must not sleep:
  // their least length is processor time that no sleep can save.
  if (status == 0) {
    std::printf("program+verify 12c509 (command line): CPU %.3f s of %.3f s wall, %.3f of it\n",
                command_line.cpu_seconds, command_line.seconds,
                command_line.cpu_seconds / command_line.seconds);
    std::printf(
        "program+verify 12c509 (command line): the programming pulses, spun, at least %.3f s, "
        "%.3f of the wall; the rest of the CPU %.3f s, %.3f of it\n",
        command_line.pulse_seconds, command_line.pulse_seconds / command_line.seconds,
        command_line.cpu_seconds - command_line.pulse_seconds,
        (command_line.cpu_seconds - command_line.pulse_seconds) / command_line.seconds);
  }
  print_run("program+verify 12c509 (command line, --algorithm maker)", maker, maker_status);
  if (maker_status == 0 && status == 0)
    std::printf("maker's method to classic, command line: %.3f (minimum %.3f)\n",
                maker.seconds / command_line.seconds,
                maker.minimum_seconds / command_line.minimum_seconds);
  std::printf("command line program to screen program: %.3f\n",
              command_line.seconds / program.seconds);
  std::printf(
      "command line exit status: %d (with --slow 1: %d, --slow 3: %d, --algorithm maker: %d)\n",
      status, slow_status, slow3_status, maker_status);
  if (one_socket > 0 && two_sockets > 0) {
    std::printf(
        "program+verify 12c509, two sockets at once: %.3f s, one socket %.3f s, ratio %.3f\n",
        two_sockets, one_socket, two_sockets / one_socket);
  } else {
    std::printf("program+verify 12c509, two sockets at once: a run failed\n");
  }
  // The same image on GPIO lines through the GPIO backend, each access (one
  // ioctl) 1 us and 5 us: against the delays plus the accesses' own time.
  for (int us : {1, 5}) {
    GpioBenchResult g = bench_gpio_program(image, us);
    if (!g.ok) {
      std::printf("program+verify 12c509 on GPIO lines, %d us accesses: the run failed\n", us);
      ++broken;
      continue;
    }
    std::printf(
        "program+verify 12c509 on GPIO lines, %d us accesses: %.3f s, minimum %.3f s + accesses "
        "%.3f s, ratio %.3f\n",
        us, g.seconds, g.minimum_seconds, g.access_seconds,
        g.seconds / (g.minimum_seconds + g.access_seconds));
    broken += g.broken_rules;
  }
  std::printf("words read back different from the image: %d\n", differ);
  std::printf("rules broken: %zu\n", broken);
  if (broken) std::printf("first: %s\n", first_broken.c_str());
  ports_close();
  return 0;
}
