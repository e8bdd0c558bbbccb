// pic8prog off on two ppdev ports (a double of the kernel's ppdev driver):
// the chosen port, or both, get 0xFF and are given back; the other is never
// opened.
#include "cli/box/off_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/ports/ports_test_hooks.h"
#include "support/ppdev_double.h"

namespace {

using Events = std::vector<std::string>;

// In the chip's order: VPP off with VDD as it may be (on), then 0xFF.
const Events SwitchedOff = {"open",       "PPEXCL",     "PPCLAIM",   "PPWDATA F7",
                            "PPWDATA FF", "PPWDATA FF", "PPRELEASE", "close"};

int run_off(std::vector<std::string> args) {
  args.insert(args.begin(), "pic8prog");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return run_off_command(static_cast<int>(args.size()), argv.data());
}

TEST(OffCommandTest, SwitchesOffTheNamedPortOrBoth) {
  struct Case {
    std::vector<std::string> args;
    bool lpt1_denied;
    int status;
    Events lpt1, lpt2;
  };
  const Case cases[] = {
      {{"off"}, false, 0, SwitchedOff, SwitchedOff},
      {{"off", "-p", "lpt2"}, false, 0, {}, SwitchedOff},
      {{"-p", "lpt1", "off"}, false, 0, SwitchedOff, {}},
      {{"off", "--port=lpt2"}, false, 0, {}, SwitchedOff},
      // A port that cannot be had fails the command; the other is still off.
      {{"off"}, true, 3, {"open EACCES"}, SwitchedOff},
      {{"off", "-p", "lpt3"}, false, 2, {}, {}},
      {{"off", "-d", "12c509"}, false, 2, {}, {}},
      {{"off", "now"}, false, 2, {}, {}},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    SCOPED_TRACE(name);
    ports_test_reset();
    ppdev_double_clear();
    ppdev_double_install();
    PpdevNode& lpt1 = ppdev_double_add("/dev/parport0");
    PpdevNode& lpt2 = ppdev_double_add("/dev/parport1");
    if (c.lpt1_denied) lpt1.open_errno = EACCES;
    setenv("PIC8PROG_LPT1", "/dev/parport0", 1);
    setenv("PIC8PROG_LPT2", "/dev/parport1", 1);
    unsetenv("PIC8PROG_TRACE");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_off(c.args), c.status);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lpt1.events, c.lpt1);
    EXPECT_EQ(lpt2.events, c.lpt2);
    EXPECT_EQ(ppdev_double_open_files(), 0);
    EXPECT_TRUE(ppdev_double_broken_rules().empty()) << ppdev_double_broken_rules()[0];
    if (c.status == 0 && c.lpt2 == SwitchedOff) {
      EXPECT_NE(out.find("LPT2: parallel port /dev/parport1: switched off\n"), std::string::npos)
          << out;
    }
    if (c.lpt1_denied) {
      EXPECT_NE(err.find("LPT1: /dev/parport0: permission denied"), std::string::npos) << err;
    }
  }
  ports_test_reset();
  ppdev_double_clear();
  unsetenv("PIC8PROG_LPT1");
  unsetenv("PIC8PROG_LPT2");
}

}  // namespace
