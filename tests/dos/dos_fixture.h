#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/dos.h"

// A scratch tree with two made-up drives, C: at root/c and D: at root/d, and
// a hook that records every critical error.
class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/dos_test_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root_ = name;
    std::filesystem::create_directory(root_ + "/c");
    std::filesystem::create_directory(root_ + "/d");
    dos_use_drive_table({{3, root_ + "/c"}, {4, root_ + "/d"}});
    codes().clear();
    dos_set_critical_hook([](int code) { codes().push_back(code); });
    dos_clear_injected_error();
  }
  void TearDown() override {
    dos_clear_injected_error();
    dos_set_critical_hook(nullptr);
    chdir("/");
    std::filesystem::permissions(root_, std::filesystem::perms::all);
    std::filesystem::remove_all(root_);
  }

  static std::vector<int>& codes() {
    static std::vector<int> recorded;
    return recorded;
  }
  std::string c(const std::string& rel = "") const { return root_ + "/c" + (rel.empty() ? "" : "/" + rel); }
  std::string d(const std::string& rel = "") const { return root_ + "/d" + (rel.empty() ? "" : "/" + rel); }

  static void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static unsigned mode_of(const std::string& path) {
    struct stat st;
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }

  std::string root_;
};
