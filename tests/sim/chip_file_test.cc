#include "sim/chip_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>

#include "chip_file_fixture.h"
#include "sim/box.h"
#include "sim/chip.h"
#include "sim/options.h"
#include "test_host.h"

namespace {

TEST_F(ChipFile, CreatedBlankWhenMissing) {
  std::unique_ptr<SimBox> box = box_for();
  ASSERT_EQ(box->open_error(), "");
  std::string text = contents();
  EXPECT_NE(text.find("device 12c508\nconfig FFF\nids FFF FFF FFF FFF\n000 FFF"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\n1F0 FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF C80\n"),
            std::string::npos)
      << text;
}

// Programmed through the port, written at power-down, read back by a new
// box as the same chip.
TEST_F(ChipFile, RoundTripThroughPowerDown) {
  for (const char* chip : {"12c508", "12c509"}) {
    std::filesystem::remove(path_);
    std::unique_ptr<SimBox> box = box_for(chip);
    ASSERT_EQ(box->open_error(), "") << chip;
    TestHost host(box.get());
    host.open_visit();
    host.program_word(0x00C);
    host.increment();
    host.program_word(0x123);
    host.skip(box->chip().program_words());
    host.program_word(0x00A);  // user ID 0
    host.power_off();
    EXPECT_EQ(box->write_error(), "") << chip;
    EXPECT_FALSE(box->chip().changed) << chip;
    SimChip programmed = box->chip();
    box.reset();
    std::unique_ptr<SimBox> again = box_for(chip);
    ASSERT_EQ(again->open_error(), "") << chip;
    EXPECT_EQ(again->chip().config, 0x00C) << chip;
    EXPECT_EQ(again->chip().program, programmed.program) << chip;
    EXPECT_EQ(again->chip().ids, programmed.ids) << chip;
    EXPECT_EQ(again->chip().program[0], 0x123) << chip;
    EXPECT_EQ(again->chip().ids[0], 0x00A) << chip;
  }
  EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
}

TEST_F(ChipFile, SaveWritesWhatTheChipHolds) {
  std::unique_ptr<SimBox> box = box_for("12c509");
  box->chip().program[0x3FE] = 0x0AB;
  box->chip().ids[3] = 0x007;
  std::string error;
  ASSERT_EQ(box->save(&error), 0) << error;
  EXPECT_NE(
      contents().find("\n3F0 FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF 0AB C80\n"),
      std::string::npos);
  box.reset();
  std::unique_ptr<SimBox> again = box_for("12c509");
  EXPECT_EQ(again->chip().program[0x3FE], 0x0AB);
  EXPECT_EQ(again->chip().program[0x3FF], 0xC80);
  EXPECT_EQ(again->chip().ids[3], 0x007);

  SimOptions memory_only;
  SimBox in_memory(memory_only);
  EXPECT_EQ(in_memory.save(&error), 0);
}

std::string replace(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Each case spoils a good file in one way; the box refuses it, names the
// line, and leaves the file as it was.
TEST_F(ChipFile, MalformedFilesAreRefused) {
  SimOptions blank_options;
  SimChip chip(blank_options);
  chip.program[0x1FF] = 0xC80;
  std::string good = sim_chip_text(chip);
  std::string last_row = good.substr(good.rfind("1F0 "));
  const struct {
    const char* name;
    std::string text;
    const char* error;
  } cases[] = {
      {"other device", replace(good, "device 12c508", "device 12c509"), "box is set for a 12c508"},
      {"unknown device", replace(good, "device 12c508", "device 16f84"), "line 2: unknown device"},
      {"no device line", replace(good, "device 12c508\n", ""), "line 2: expected \"device"},
      {"short config", replace(good, "config FFF", "config FF"), "line 3: expected \"config\""},
      {"three ids", replace(good, "ids FFF FFF FFF FFF", "ids FFF FFF FFF"),
       "line 4: expected \"ids\""},
      {"bad digit", replace(good, "010 FFF", "010 FGF"),
       "line 6: expected an address and 16 words"},
      {"rows swapped", replace(good, "010 ", "020 "), "line 6: expected the row at 010"},
      {"missing last row", replace(good, last_row, ""), "ends before the last row"},
      {"half a row", replace(good, last_row, "1F0 FFF FFF\n"), "16 words"},
      {"extra row", good + "200 FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF FFF\n",
       "more rows than the device has"},
      {"empty", "", "ends before the program memory"},
  };
  for (const auto& c : cases) {
    write(c.text);
    std::string error;
    std::unique_ptr<SimBox> box = open_box(&error);
    EXPECT_EQ(box, nullptr) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find(path_), std::string::npos) << c.name << ": " << error;

    std::unique_ptr<SimBox> refused = box_for();
    EXPECT_NE(refused->open_error(), "") << c.name;
    TestHost host(refused.get());
    host.open_visit();
    host.program_word(0x000);
    host.power_off();
    EXPECT_EQ(refused->save(&error), -1) << c.name;
    refused.reset();
    EXPECT_EQ(contents(), c.text) << c.name << ": a file it could not read was overwritten";
  }
}

TEST_F(ChipFile, AcceptsCommentsBlankLinesAndCrLf) {
  SimOptions blank_options;
  SimChip chip(blank_options);
  chip.program[5] = 0xabc;
  std::string text = sim_chip_text(chip);
  std::string dos;
  for (char c : text) {
    if (c == '\n')
      dos += "\r\n\r\n# note\r\n";
    else
      dos += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  write(dos);
  std::string error;
  std::unique_ptr<SimBox> box = open_box(&error);
  ASSERT_NE(box, nullptr) << error;
  EXPECT_EQ(box->chip().program[5], 0xABC);
  EXPECT_FALSE(box->chip().changed);
  EXPECT_EQ(contents(), text) << "taken in the box's own layout, for words written in place";
}

TEST_F(ChipFile, UnwritablePlaceIsAnOpenError) {
  SimOptions o;
  o.file = (dir_ / "no_such_dir" / "chip.txt").string();
  std::string error;
  EXPECT_EQ(sim_box_open(o, sim_posix_disk(), &error), nullptr);
  EXPECT_NE(error.find("cannot create the chip file"), std::string::npos) << error;
}

// Two names of one file (a hard link) are one chip: the second box to take
// it is refused while the first holds it, also after the first has saved.
TEST_F(ChipFile, AHardLinkIsTheSameChip) {
  std::string error;
  auto first = open_box(&error);
  ASSERT_NE(first, nullptr) << error;
  const std::string other = (dir_ / "other.txt").string();
  ASSERT_EQ(link(path_.c_str(), other.c_str()), 0);
  SimOptions o = options();
  o.file = other;
  EXPECT_EQ(sim_box_open(o, sim_posix_disk(), &error), nullptr);
  EXPECT_NE(error.find("is in use"), std::string::npos) << error;
  // The first box saves: its name now stands for a new file, locked as well.
  ASSERT_EQ(first->save(&error), 0) << error;
  const std::string again = (dir_ / "again.txt").string();
  ASSERT_EQ(link(path_.c_str(), again.c_str()), 0);
  o.file = again;
  EXPECT_EQ(sim_box_open(o, sim_posix_disk(), &error), nullptr);
  EXPECT_NE(error.find("is in use"), std::string::npos) << error;
  first.reset();
  EXPECT_NE(sim_box_open(o, sim_posix_disk(), &error), nullptr) << error;
}

}  // namespace
