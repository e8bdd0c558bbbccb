#pragma once
// A directory of the test's own for chip files, and boxes that keep their
// chip there on the program's own disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/simulated/sim_disk.h"
#include "sim/box.h"
#include "sim/options.h"

class ChipFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("sim_chip_file_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "chip.txt").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // chip=CHIP,file=path_ and more options after a comma.
  SimOptions options(const char* chip = "12c508", const std::string& more = "") {
    SimOptions o;
    std::string error;
    std::string text =
        std::string("chip=") + chip + ",file=" + path_ + (more.empty() ? "" : ",") + more;
    EXPECT_EQ(sim_parse_options(text, &o, &error), 0) << text << ": " << error;
    return o;
  }
  // A box that keeps its chip in path_, as the program makes it.
  std::unique_ptr<SimBox> box_for(const char* chip = "12c508", const std::string& more = "") {
    return std::make_unique<SimBox>(options(chip, more), sim_posix_disk());
  }
  std::unique_ptr<SimBox> open_box(std::string* error, const char* chip = "12c508",
                                   const std::string& more = "") {
    return sim_box_open(options(chip, more), sim_posix_disk(), error);
  }
  std::string contents() { return contents_of(path_); }
  static std::string contents_of(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void write(const std::string& text) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << text;
  }

  std::filesystem::path dir_;
  std::string path_;
};
