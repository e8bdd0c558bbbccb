// What --box and PIC8PROG_BOX name: the built-in classic box, a definition
// file read whole, and what keeps one from being read.
#include "platform/box/box_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Holds the folder that write() fills with definition texts. write() returns the full path, the
// same string the tests expect back as the box's source or at the start of an error.
class BoxFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test its own folder: ctest runs them side by side.
    dir_ = ::testing::TempDir() + "box_file_test_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
           std::to_string(getpid());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the text is written
    // out before the path is handed on.
    std::ofstream(path) << text;
    return path;
  }
  std::string dir_;
};

TEST_F(BoxFileTest, ClassicIsBuiltInAndAFileIsReadByItsPath) {
  // One box takes both loads, so the second also shows that a file replaces what the built-in
  // definition left in it.
  BoxDefinition box;
  std::string error;
  ASSERT_EQ(box_definition_load("classic", &box, &error), 0) << error;
  EXPECT_TRUE(box_wired_as_classic(box));
  std::string path = write("mine.box",
                           "vdd = data 3\nvpp = data 2\nclock = data 1 low\ndata-out = data 4 low\n"
                           "data-drive = data 0 low\ndata-in = status 7 low\nsense = status 5\n");
  ASSERT_EQ(box_definition_load(path, &box, &error), 0) << error;
  EXPECT_EQ(box.name, "mine");
  EXPECT_EQ(box.source, path);
  // VDD and VPP are active high, so off means 0 on bits 3 and 2; the active-low lines and the
  // unused bits 5-7 rest at 1: 0xFF less 0x0C is 0xF3.
  EXPECT_EQ(box.off_data, 0xF3);
}

TEST_F(BoxFileTest, WhatCannotBeReadIsSaid) {
  struct Case {
    std::string name;
    std::string error;
  };
  std::string bad = write("bad.box", "vdd = data 3 low\nvdd = data 4\n");
  const Case cases[] = {
      {dir_ + "/none.box", dir_ + "/none.box: no such file"},
      {dir_ + "/", dir_ + "/: a directory, not a box definition"},
      {bad, bad + ":2: vdd is given twice (first on line 1)"},
      {"", "the box is named by nothing (classic, an example's name, or a definition file)"},
  };
  for (const Case& c : cases) {
    BoxDefinition box;
    std::string error;
    EXPECT_EQ(box_definition_load(c.name, &box, &error), -1) << c.name;
    EXPECT_EQ(error, c.error);
  }
  BoxDefinition box;
  std::string error;
  EXPECT_EQ(box_definition_load("no-such-example", &box, &error), -1);
  // rfind from position 0 can match only at the start, so the folder named after this beginning is
  // left open.
  EXPECT_EQ(error.rfind("no box named no-such-example (classic, an example in ", 0), 0u) << error;
}

}  // namespace
