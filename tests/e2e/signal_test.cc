#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/box_trace.h"
#include "e2e/vterm_session.h"
#include "support/scratch_dir.h"

namespace {

const char StatusText[] =
    "Device:12C508  Osc:Internal RC   WDT:Disabled  Code Protect:OFF  MCLR:Internal";

struct Ending {
  const char* name;
  int sig;
};
void PrintTo(const Ending& e, std::ostream* os) { *os << "SIG" << e.name; }

class SignalWhileProgramming : public ::testing::TestWithParam<Ending> {};

// Whatever catchable signal ends the program while it programs, the box is
// switched off (0xFF written last, over a latch that had VDD and VPP on) and
// the terminal is given back, and the program ends by that very signal. The
// simulated box tells the test over a socket when the first programming
// pulse begins, and holds the program there, so the signal always comes in
// the middle of a pulse, however busy the machine.
TEST_P(SignalWhileProgramming, SwitchesTheBoxOffAndGivesTheTerminalBack) {
  const int sig = GetParam().sig;
  ScratchDir dir;
  std::string trace = dir.path("trace.txt");
  int box_socket[2];  // the program's end, the test's end
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, box_socket), 0);
  SessionOptions o;
  o.env = {{"PIC8PROG_LPT1", "sim:notify-fd=" + std::to_string(box_socket[0]) + ",notify-at=0"},
           {"PIC8PROG_TRACE", trace}};
  o.inherit_fd = box_socket[0];
  VtermSession s(o);
  close(box_socket[0]);
  ASSERT_TRUE(s.wait_for_text(StatusText, 49));
  s.send("ep");
  ASSERT_TRUE(s.wait_for_text("EDIT page 0", 5));
  s.send("000");  // word 0 gets a pulse; the erased words after it get none
  ASSERT_TRUE(s.wait_for_text("000   000 fff", 7));
  // A lone Esc is told from a key sequence only by the pause after it: the
  // next keys wait until the Edit pull-down's frame is whole again.
  s.send(vt_keys::Esc);
  ASSERT_TRUE(s.wait_for_text("└────────────────┘", 5));
  s.send(vt_keys::Right);
  s.send(vt_keys::Right);
  ASSERT_TRUE(s.wait_for_text(" Blank check ", 2));
  s.send("p");
  ASSERT_TRUE(s.wait_readable(box_socket[1]));
  char told[8] = {};
  EXPECT_EQ(recv(box_socket[1], told, sizeof told - 1, MSG_DONTWAIT), 4);
  EXPECT_STREQ(told, "000\n");
  s.send_signal(sig);
  ExitResult r = s.wait_exit();
  close(box_socket[1]);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 128 + sig);
  EXPECT_FALSE(s.alt_screen()) << "left on the alternate screen";
  EXPECT_TRUE(s.line_mode()) << "left in raw mode";
  EXPECT_TRUE(s.cursor_visible()) << "left with the cursor hidden";
  std::vector<int> writes = lpt1_data_writes(trace);
  // The guard's own writes end the trace: VPP off with VDD still on, then
  // VDD off after power_off's wait.
  ASSERT_GE(writes.size(), 3u);
  EXPECT_EQ(writes.back(), 0xFF) << std::hex << writes.back();
  EXPECT_EQ(writes[writes.size() - 2] & 0x0C, 0x04)
      << "VPP did not go off first: " << std::hex << writes[writes.size() - 2];
  EXPECT_EQ(writes[writes.size() - 3] & 0x0C, 0)
      << "VDD and VPP were not both on: " << std::hex << writes[writes.size() - 3];
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileProgramming,
                         ::testing::Values(Ending{"USR1", SIGUSR1}, Ending{"ALRM", SIGALRM},
                                           Ending{"PIPE", SIGPIPE}, Ending{"XFSZ", SIGXFSZ},
                                           Ending{"IO", SIGIO}, Ending{"RTMIN_3", SIGRTMIN + 3},
                                           Ending{"TERM", SIGTERM}),
                         [](const ::testing::TestParamInfo<Ending>& p) { return p.param.name; });

}  // namespace
