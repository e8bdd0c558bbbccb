// Box definitions: the text read into the wiring, every refusal naming its
// line and reason, the built-in classic box and the installed examples.
#include "platform/box/box_definition.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string read_example(const std::string& name) {
  std::ifstream in(std::string(PIC8PROG_SOURCE_DIR) + "/boxes/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The classic box's lines but the ones a case changes.
std::string classic_with(const std::string& replace, const std::string& by) {
  std::string text =
      "vdd = data 3 low\n"
      "vpp = data 2 low\n"
      "clock = data 1 low\n"
      "data-out = data 4 low\n"
      "data-drive = data 0 low\n"
      "data-in = status 7 low\n"
      "sense = status 5\n";
  std::size_t at = text.find(replace);
  if (at != std::string::npos) text.replace(at, replace.size(), by);
  return text;
}

TEST(BoxDefinition, TheBuiltInClassicIsTheProgramsOwnRegisterDesign) {
  const BoxDefinition& box = box_classic();
  EXPECT_EQ(box.name, "classic");
  EXPECT_EQ(box.off_data, 0xFF);
  EXPECT_FALSE(box.gpio);
  EXPECT_FALSE(box.uses_control);
  struct Expect {
    BoxSignal signal;
    BoxPort port;
    unsigned bit;
    bool low;
    int pin;
  };
  for (const Expect& e : {Expect{BoxSignal::Vdd, BoxPort::Data, 3, true, 5},
                          Expect{BoxSignal::Vpp, BoxPort::Data, 2, true, 4},
                          Expect{BoxSignal::Clock, BoxPort::Data, 1, true, 3},
                          Expect{BoxSignal::DataOut, BoxPort::Data, 4, true, 6},
                          Expect{BoxSignal::DataDrive, BoxPort::Data, 0, true, 2},
                          Expect{BoxSignal::DataIn, BoxPort::Status, 7, true, 11},
                          Expect{BoxSignal::Sense, BoxPort::Status, 5, false, 12}}) {
    const BoxLine& line = box.line(e.signal);
    SCOPED_TRACE(box_signal_name(e.signal));
    EXPECT_EQ(line.port, e.port);
    EXPECT_EQ(line.number, e.bit);
    EXPECT_EQ(line.active_low, e.low);
    EXPECT_EQ(box_db25_pin(line.port, line.number), e.pin);
  }
  EXPECT_TRUE(box_wired_as_classic(box));
}

TEST(BoxDefinition, TheInstalledExamplesReadAndTheClassicFileIsTheBuiltIn) {
  struct Example {
    const char* file;
    bool classic;
    std::uint8_t off;
    bool gpio;
    bool control;
  };
  for (const Example& e : {Example{"classic.box", true, 0xFF, false, false},
                           Example{"active-high.box", false, 0xF3, false, false},
                           Example{"vpp-control.box", false, 0xFF, false, true},
                           Example{"raspberry-pi.box", false, 0xFF, true, false}}) {
    SCOPED_TRACE(e.file);
    std::string text = read_example(e.file);
    ASSERT_FALSE(text.empty());
    BoxDefinition box;
    std::string error;
    ASSERT_EQ(box_definition_parse(text, std::string("boxes/") + e.file, &box, &error), 0) << error;
    EXPECT_EQ(box_wired_as_classic(box), e.classic);
    EXPECT_EQ(box.off_data, e.off);
    EXPECT_EQ(box.gpio, e.gpio);
    EXPECT_EQ(box.uses_control, e.control);
    EXPECT_EQ(box.name + ".box", e.file);
    EXPECT_EQ(box.source, std::string("boxes/") + e.file);
  }
  BoxDefinition pi;
  std::string error;
  ASSERT_EQ(box_definition_parse(read_example("raspberry-pi.box"), "pi", &pi, &error), 0);
  EXPECT_EQ(pi.line(BoxSignal::Vpp).number, 27u);
  EXPECT_EQ(pi.line(BoxSignal::Vpp).source_line, 6);
}

TEST(BoxDefinition, CaseCommentsBlankLinesAndAMissingDriveLineAreTaken) {
  BoxDefinition box;
  std::string error;
  std::string text =
      "# a box without a drive line: an open-collector data driver\n"
      "\n"
      "  VDD=data 7\t\t# pin 9\n"
      "vpp = DATA 6 LOW\n"
      "clock = data 5\n"
      "data-out = data 4\n"
      "data-in = status 6\n"
      "sense = status 4 low";
  ASSERT_EQ(box_definition_parse(text, "oc.box", &box, &error), 0) << error;
  EXPECT_EQ(box.line(BoxSignal::DataDrive).port, BoxPort::None);
  EXPECT_EQ(box.line(BoxSignal::Vdd).number, 7u);
  EXPECT_EQ(box.line(BoxSignal::Vdd).source_line, 3);
  EXPECT_TRUE(box.line(BoxSignal::Vpp).active_low);
  // Off: VDD low, VPP high, clock low, data-out released high (no drive line).
  EXPECT_EQ(box.off_data, 0x5F);
}

TEST(BoxDefinition, EveryRefusalNamesItsLineAndWhy) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {classic_with("vpp = data 2 low", "vpp = data 3"),
       "my.box:2: data 3 (pin 5) is named twice: by vdd on line 1 and by vpp here"},
      {classic_with("sense = status 5\n", ""),
       "my.box:6: sense is missing (a box names vdd, vpp, clock, data-out, data-in and sense; "
       "data-drive if it has one)"},
      {classic_with("clock = data 1 low", "clock = data 8"),
       "my.box:3: the parallel port has no data 8 (data 0-7 are pins 2-9)"},
      {classic_with("sense = status 5", "sense = status 2"),
       "my.box:7: the parallel port has no status 2 (status 3-7 are pins 15, 13, 12, 10, 11)"},
      {classic_with("vpp = data 2 low", "vpp = control 5"),
       "my.box:2: the parallel port has no control 5 (control 0-3 are pins 1, 14, 16, 17)"},
      // The control register's idle state (0x0C) is not the program's to choose.
      {classic_with("vpp = data 2 low", "vpp = control 2"),
       "my.box:2: control 2 (pin 16) would switch VPP on while the port is idle: a PC holds pin "
       "16 high until a program has the port, and the kernel sets it so again at each claim; "
       "wire VPP to be on while pin 16 is low (control 2 low)"},
      {classic_with("vdd = data 3 low", "vdd = control 3 low"),
       "my.box:1: control 3 (pin 17) would switch VDD on while the port is idle: a PC holds pin "
       "17 low until a program has the port, and the kernel sets it so again at each claim; "
       "wire VDD to be on while pin 17 is high (control 3)"},
      {classic_with("sense = status 5", "sense = status 5\noff = 0xFB"),
       "my.box:8: off = 0xFB leaves VPP on (data 2 (pin 4))"},
      {classic_with("sense = status 5", "sense = status 5\noff = 0xF7"),
       "my.box:8: off = 0xF7 leaves VDD on (data 3 (pin 5))"},
      {classic_with("sense = status 5", "sense = status 5\noff = 0xFD"),
       "my.box:8: off = 0xFD leaves clock active (data 1 (pin 3)); with the box off it must be "
       "0xFF"},
      {classic_with("sense = status 5", "sense = status 5\noff = 0x1FF"),
       "my.box:8: off wants the data register's value with the box off, 0xHH"},
      {classic_with("vdd = data 3 low", "vdd = data 3 low\nvdd = data 6"),
       "my.box:2: vdd is given twice (first on line 1)"},
      {classic_with("clock", "clk"),
       "my.box:3: unknown signal 'clk' (vdd, vpp, clock, data-out, data-drive, data-in, sense or "
       "off)"},
      {classic_with("clock = data 1 low", "clock data 1"),
       "my.box:3: expected 'SIGNAL = data|status|control|gpio N [low]' or 'off = 0xHH'"},
      {classic_with("clock = data 1 low", "clock = data 1 inverted"),
       "my.box:3: clock wants 'data|status|control|gpio N', then 'low' if it is active low"},
      {classic_with("clock = data 1 low", "clock = pin 3"),
       "my.box:3: 'pin' is no kind of line (data, status, control or gpio)"},
      {classic_with("clock = data 1 low", "clock = data one"),
       "my.box:3: 'one' is not a bit number"},
      {classic_with("sense = status 5", "sense = data 5"),
       "my.box:7: sense is read by the program: it needs a status line or a GPIO line, not data"},
      {classic_with("vdd = data 3 low", "vdd = status 3"),
       "my.box:1: vdd is driven by the program: status lines are inputs"},
      {classic_with("sense = status 5", "sense = gpio 5"),
       "my.box:7: sense and vdd (line 1) are on different ports: a box is wired to the parallel "
       "port or to GPIO lines, not to both"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BoxDefinition box;
    box.name = "untouched";
    std::string error;
    EXPECT_EQ(box_definition_parse(c.text, "my.box", &box, &error), -1);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(box.name, "untouched");
  }
}

TEST(BoxDefinition, AGpioBoxHasNoDataRegisterToSetOff) {
  std::string text = read_example("raspberry-pi.box") + "off = 0xFF\n";
  BoxDefinition box;
  std::string error;
  EXPECT_EQ(box_definition_parse(text, "pi.box", &box, &error), -1);
  EXPECT_EQ(error,
            "pi.box:12: off is the parallel port's data register, which a GPIO box does not have "
            "(its off state is every signal inactive)");
}

}  // namespace
