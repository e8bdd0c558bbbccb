// The port test on the virtual clock with scripted keys: each line of the box
// goes on alone and off again, what the port reads is judged, every ending
// leaves the box off, and a port that cannot be had is never written.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/box/port_doctor_walk.h"
#include "model/device_image.h"
#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "platform/terminal/line_terminal.h"
#include "programmer/latch.h"
#include "support/box_examples.h"
#include "support/device_support.h"
#include "support/fake_box.h"
#include "support/ppdev_double.h"
#include "support/scratch_dir.h"

namespace {

// No key, and the clock of the doctor's limits jumps past a step's limit.
constexpr KeyCode Idle = 0xFFFE;
const KeyCode N = key_for_char('n');
const KeyCode Q = key_for_char('q');

std::vector<KeyCode> Keys;
std::size_t NextKey = 0;
std::string Out;
long long NowMs = 0;

void script_write(const std::string& text, bool) { Out += text; }
// The script's end is a terminal that went away.
KeyCode script_key(int timeout_ms) {
  if (NextKey >= Keys.size()) return LineTerminalLost;
  KeyCode key = Keys[NextKey++];
  NowMs += key == Idle ? 121000 : timeout_ms;
  return key == Idle ? 0 : key;
}
long long script_now() { return NowMs; }
const DoctorConsole Script = {script_write, script_key, script_now};

// A box as the program expects it: sense follows VDD, data in is the data
// pin, driven from bit 4 while bit 0 is low, pulled up otherwise.
std::uint8_t good_box(std::uint8_t data) {
  std::uint8_t status = 0x5F;
  if (!(data & 0x08)) status |= 0x20;
  bool pin = (data & 0x01) ? true : !(data & 0x10);
  if (pin) status |= 0x80;
  return status;
}

class PortDoctorTest : public ::testing::Test {
 protected:
  void TearDown() override { device_teardown(); }

  int walk(std::vector<KeyCode> keys, int lpt = 1) {
    Keys = std::move(keys);
    NextKey = 0;
    Out.clear();
    NowMs = 0;
    return port_doctor_walk(lpt, Script, scratch_.dir(), UserIds{4242, 4242, {}});
  }
  // The data register's writes with repeats dropped.
  static std::vector<std::uint8_t> changes() {
    std::vector<std::uint8_t> out;
    for (std::uint8_t b : device_lpt_writes())
      if (out.empty() || out.back() != b) out.push_back(b);
    return out;
  }
  bool says(const std::string& text) const { return Out.find(text) != std::string::npos; }
  // A hint, whatever lines it was broken into.
  bool hints(const std::string& text) const {
    std::string flat = Out;
    for (std::size_t at; (at = flat.find("\n    ")) != std::string::npos;) flat.replace(at, 5, " ");
    return flat.find(text) != std::string::npos;
  }

  ScratchDir scratch_;
};

using Bytes = std::vector<std::uint8_t>;

TEST_F(PortDoctorTest, EachLineGoesOnAloneAndOffOnAnEmptySocket) {
  device_setup("nochip");
  EXPECT_EQ(walk({KeyEnter, KeyEnter, KeyEnter, KeyEnter, KeyEnter}), 0) << Out;
  // VDD, VPP, the clock pin high, the data pin driven low then high; all off
  // between them and at the end.
  EXPECT_EQ(changes(), (Bytes{0xFF, 0xF7, 0xFF, 0xFB, 0xFF, 0xFD, 0xFF, 0xFE, 0xEE, 0xFF}))
      << hex_bytes(changes());
  EXPECT_EQ(PortLatch, 0xFF);
  EXPECT_TRUE(device_rule_log().empty()) << device_rule_log_text();
  EXPECT_TRUE(says("LPT1: simulated programmer box (12C508), socket empty")) << Out;
  EXPECT_TRUE(says("port access: median 1.0 us, worst 1.0 us over 1000 status reads")) << Out;
  EXPECT_TRUE(says("  VDD       1 (VDD)  about 5 V     yes        sense high, data in high\n"))
      << Out;
  EXPECT_TRUE(
      says("  data out  7 (GP0)  about 5 V     yes        sense low, data in low then "
           "high\n"))
      << Out;
  EXPECT_TRUE(says("Every line reached its pin")) << Out;
}

// What goes wrong, from the user's answers or the box's status register,
// and what the test says of it. The box is off at the end whatever happened.
TEST_F(PortDoctorTest, FaultsEndWithStatus3AndAHint) {
  const struct {
    const char* name;
    std::vector<KeyCode> keys;
    std::function<std::uint8_t(std::uint8_t)> box;
    std::vector<std::string> hints;
  } cases[] = {
      {"VPP not seen",
       {KeyEnter, KeyEnter, N, KeyEnter, KeyEnter},
       good_box,
       {"VPP not seen at socket pin 4 (MCLR): the box takes it from the port's pin 4",
        "crossed lines"}},
      {"sense stuck high",
       {KeyEnter, KeyEnter, KeyEnter, KeyEnter, KeyEnter},
       [](std::uint8_t d) { return static_cast<std::uint8_t>(good_box(d) | 0x20); },
       {"it read high with VDD off too, as an open input does"}},
      {"nothing reaches the box",
       {KeyEnter, N, N, N, N},
       [](std::uint8_t) { return std::uint8_t{0x5F}; },
       {"Nothing reached the box", "set the port to SPP (Normal) or bidirectional (PS/2)",
        "it did not read high with VDD on"}},
      {"no pull-up",
       {KeyEnter, KeyEnter, KeyEnter, KeyEnter, KeyEnter},
       [](std::uint8_t d) {
         return static_cast<std::uint8_t>((d & 0x01) ? good_box(d) & ~0x80 : good_box(d));
       },
       {"the pull-up resistor on the data line is missing"}},
      {"data in stuck high",
       {KeyEnter, KeyEnter, KeyEnter, KeyEnter, KeyEnter},
       [](std::uint8_t d) { return static_cast<std::uint8_t>(good_box(d) | 0x80); },
       {"Data in did not follow the data pin driven low, then high",
        "status bit 7 reads 1 while pin 11 is low, so a meter at pin 11 shows about 0 V while the "
        "data line is high"}},
      {"stopped at the clock",
       {KeyEnter, KeyEnter, KeyEnter, Q},
       good_box,
       {"Stopped at clock; the box is off."}},
      {"no answer",
       {KeyEnter, Idle},
       good_box,
       {"No answer at VDD for 2 minutes: it was switched off and the test stopped."}},
      {"the terminal went away",
       {},
       good_box,
       {"Stopped before the first line; the box stayed off."}},
  };
  for (const auto& c : cases) {
    device_setup_none();
    ports_test_attach_fake(1, c.box);
    EXPECT_EQ(walk(c.keys), 3) << c.name << "\n" << Out;
    for (const std::string& hint : c.hints) EXPECT_TRUE(hints(hint)) << c.name << ": " << Out;
    EXPECT_FALSE(says("Every line reached its pin")) << c.name;
    ASSERT_FALSE(device_lpt_writes().empty()) << c.name;
    EXPECT_EQ(device_lpt_writes().back(), 0xFF) << c.name;
    EXPECT_EQ(PortLatch, 0xFF) << c.name;
    // The walk's link is given back however it ended.
    EXPECT_EQ(link_port(), 0) << c.name;
    EXPECT_EQ(ports_test_port61(), 0x00) << c.name;
  }
}

// The hints name the lines of the box in use: the classic box's pins and
// bits as ever, another definition's own.
TEST_F(PortDoctorTest, TheHintsNameTheBoxDefinitionsLines) {
  const struct {
    const char* box;
    std::vector<std::string> hints;
  } cases[] = {
      {"classic",
       {"VPP not seen at socket pin 4 (MCLR): the box takes it from the port's pin 4 (data bit 2);",
        "data out not seen at socket pin 7 (GP0): the box takes it from the port's pins 2 and 6 "
        "(data bits 0 and 4);",
        "check the data-in wire (the port's pin 11, status bit 7) and the data driver (the "
        "port's pins 2 and 6)."}},
      {"vpp-control",
       {"VPP not seen at socket pin 4 (MCLR): the box takes it from the port's pin 1 (control "
        "bit 0);"}},
      {"raspberry-pi",
       {"VPP not seen at socket pin 4 (MCLR): the box takes it from GPIO line 27;",
        "data out not seen at socket pin 7 (GP0): the box takes it from GPIO lines 24 and 23;",
        "check the data-in wire (GPIO line 25) and the data driver (GPIO lines 24 and 23)."}},
  };
  for (const auto& c : cases) {
    device_setup_none();
    ports_use_box(box_example(c.box));
    // VPP and data out not seen; data in stuck high.
    ports_test_attach_fake(
        1, [](std::uint8_t d) { return static_cast<std::uint8_t>(good_box(d) | 0x80); });
    EXPECT_EQ(walk({KeyEnter, KeyEnter, N, KeyEnter, N}), 3) << c.box << "\n" << Out;
    for (const std::string& hint : c.hints) EXPECT_TRUE(hints(hint)) << c.box << ": " << Out;
    EXPECT_EQ(says("box: " + std::string(c.box) + " ("), std::string(c.box) != "classic") << Out;
    device_teardown();
  }
}

// A port that cannot be had is named with what the system knows of it, and
// nothing is written to it.
TEST_F(PortDoctorTest, APortHeldByLpIsNamedAndNeverWritten) {
  namespace fs = std::filesystem;
  std::string proc = scratch_.dir() + "/proc/sys/dev/parport/parport0";
  // As the kernel lays it out: the printer driver registers as "lp".
  fs::create_directories(proc + "/devices/lp");
  ScratchDir::write_file(proc + "/base-addr", "888\t1912\n");
  ScratchDir::write_file(proc + "/devices/lp/timeslice", "200\n");
  ScratchDir::write_file(proc + "/devices/active", "lp\n");
  device_setup_none();
  ppdev_double_clear();
  ppdev_double_install();
  PpdevNode& node = ppdev_double_add("/dev/parport0");
  node.lp_holds_port = true;
  ports_test_attach_named(1, "/dev/parport0");
  EXPECT_EQ(walk({KeyEnter}), 3);
  EXPECT_TRUE(says("  parport0 is held by lp (the printer driver: sudo rmmod lp)\n")) << Out;
  EXPECT_TRUE(says("LPT1: /dev/parport0 is held by another driver, the printer driver lp")) << Out;
  EXPECT_TRUE(says("The port cannot be used, so the box was not tested.")) << Out;
  EXPECT_EQ(link_port(), 0);
  EXPECT_EQ(ports_test_port61(), 0x00);
  EXPECT_EQ(node.events, (std::vector<std::string>{"open", "PPEXCL", "PPCLAIM ENXIO", "close"}));
  ports_close();
  EXPECT_TRUE(ppdev_double_broken_rules().empty()) << ppdev_double_broken_rules()[0];
  ppdev_double_clear();
}

}  // namespace
