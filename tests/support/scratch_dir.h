#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

// A directory of the test's own under /tmp, removed with everything in it
// when the test is done with it, whichever assertion ended the test.
class ScratchDir {
 public:
  explicit ScratchDir(std::string pattern = "/tmp/pic8prog-XXXXXX") {
    if (mkdtemp(pattern.data()) != nullptr) {
      dir_ = pattern;
    } else {
      // Nothing a test writes may land anywhere else.
      ADD_FAILURE() << "mkdtemp failed for " << pattern;
      dir_ = "/nonexistent/pic8prog-scratch";
    }
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // The whole of a file, "" when it cannot be read.
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

 private:
  std::string dir_;
};
