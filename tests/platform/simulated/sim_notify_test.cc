// The simulated box's breakpoint (sim:notify-fd,notify-at), through a real
// Program run on the virtual clock: the test at the other end of the socket
// hears of the first programming pulse at the location, once, while the chip
// stands in it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "model/device_image.h"
#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "programmer/device_ops.h"
#include "programmer/link.h"
#include "sim/chip.h"
#include "support/device_support.h"

namespace {

// The chip as the first port access after the line arrived found it.
struct Seen {
  bool told = false;
  bool pulse_on = false;
  int address = -1;
  std::uint16_t before = 0;  // the word before the location
  std::uint16_t at = 0;      // the word of the location
};

int TestEnd = -1;  // the test's end of the socket pair
int SeenAt = 0;
Seen SeenState;

void look_when_told(const PortAccess&, unsigned) {
  if (SeenState.told) return;
  char c;
  if (recv(TestEnd, &c, 1, MSG_PEEK | MSG_DONTWAIT) != 1) return;
  SimChip& chip = device_chip();
  SeenState = {true, chip.pulse_on, chip.address, chip.program[SeenAt - 1], chip.program[SeenAt]};
}

class SimNotifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0);
    TestEnd = fds_[1];
    SeenState = Seen{};
  }
  void TearDown() override {
    device_teardown();
    for (int fd : fds_)
      if (fd >= 0) close(fd);
  }
  // A simulated chip that tells the program's end of the socket about at.
  void chip_notifying_at(int at) {
    SeenAt = at;
    char address[8];
    std::snprintf(address, sizeof address, "%x", at);  // sim addresses are hex
    device_setup("notify-fd=" + std::to_string(fds_[0]) + ",notify-at=" + address);
    for (int a = 0; a < 8; ++a) CodeBuffer[a] = static_cast<std::uint16_t>(0x100 + a);
  }
  void close_test_end() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  // Everything the program sent, once the run is over ("" once the test's
  // end is closed).
  std::string told() {
    std::string text;
    char buffer[64];
    ssize_t n;
    while ((n = recv(fds_[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0) text.append(buffer, n);
    return text;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(SimNotifyTest, TheFirstPulseAtTheLocationIsToldOnceWhileTheChipStandsInIt) {
  chip_notifying_at(5);
  // An answer waiting already: the box lets go at once instead of holding.
  ASSERT_EQ(send(fds_[1], "x", 1, 0), 1);
  ports_test_observe(look_when_told);
  DeviceProgress progress;
  bool kept = false;
  LinkScope link({LptBase});
  ASSERT_EQ(program_memory(device_facts(DeviceType), ImageView{CodeBuffer, ConfigWord, UserCode},
                           PulseRules{}, progress, &kept),
            VisitOk);
  ports_test_observe(nullptr);
  EXPECT_EQ(told(), "005\n");
  ASSERT_TRUE(SeenState.told);
  EXPECT_TRUE(SeenState.pulse_on);
  EXPECT_EQ(SeenState.address, 5);
  EXPECT_EQ(SeenState.before, 0x104) << "told before the word ahead was programmed";
  EXPECT_EQ(SeenState.at, SimErased) << "told after the location took its word";
  EXPECT_EQ(device_chip().program[7], 0x107) << "programming did not go on";
}

// A location that gets no pulse (an erased word of the image) is never told;
// a test that went away before the pulse neither ends the program with
// SIGPIPE nor holds it.
TEST_F(SimNotifyTest, NoPulseOrNoListenerTellsNothingAndProgrammingGoesOn) {
  struct Case {
    const char* what;
    bool word_erased;
    bool listener_gone;
  } cases[] = {{"the image's word is erased", true, false}, {"the listener has gone", false, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    chip_notifying_at(3);
    if (k.word_erased) CodeBuffer[3] = ErasedWord;
    if (k.listener_gone) close_test_end();
    DeviceProgress progress;
    bool kept = false;
    LinkScope link({LptBase});
    ASSERT_EQ(program_memory(device_facts(DeviceType), ImageView{CodeBuffer, ConfigWord, UserCode},
                             PulseRules{}, progress, &kept),
              VisitOk);
    EXPECT_EQ(device_chip().program[7], 0x107);
    EXPECT_EQ(told(), "");
    device_teardown();
  }
}

TEST_F(SimNotifyTest, ADescriptorThatIsNotASocketIsRefused) {
  int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  std::string fd = std::to_string(null_fd);
  EXPECT_EQ(ports_test_attach_sim(1, "notify-fd=" + fd + ",notify-at=0"), -1);
  EXPECT_EQ(ports_lpt_notice(1), "LPT1: sim: notify-fd=" + fd + " is not a socket");
  close(null_fd);
  ports_test_reset();
}

}  // namespace
