#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/dos_test_hooks.h"
#include "support/normal_user.h"
#include "support/scratch_dir.h"

// A scratch directory with two made-up drives over it, C: at root/c and D:
// at root/d, and the file helpers of every test that touches the disk. The
// root is short (/tmp/XXXXXX), so that a drive's directory fits a
// 14-column title. Removed with everything in it at the end, whatever
// permissions a test left on its directories.
class ScratchTree {
 public:
  ScratchTree() : scratch_("/tmp/XXXXXX"), root_(scratch_.dir()) {
    std::filesystem::create_directory(c());
    std::filesystem::create_directory(d());
    dos_use_drive_table({{3, c()}, {4, d()}});
  }
  // The scratch directory removes the tree after this.
  ~ScratchTree() {
    if (chdir("/") != 0) return;
    allow_all(root_);
  }
  ScratchTree(const ScratchTree&) = delete;
  ScratchTree& operator=(const ScratchTree&) = delete;

  const std::string& root() const { return root_; }
  std::string c(const std::string& rel = "") const {
    return root_ + "/c" + (rel.empty() ? "" : "/" + rel);
  }
  std::string d(const std::string& rel = "") const {
    return root_ + "/d" + (rel.empty() ? "" : "/" + rel);
  }

  static void write_file(const std::string& path, const std::string& text) {
    ScratchDir::write_file(path, text);
  }
  static std::string read_file(const std::string& path) { return ScratchDir::read_file(path); }
  // The names in a directory, hidden ones included, sorted.
  static std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static unsigned mode_of(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
  }
  // Runs a check of what permission bits stop as a normal user, handing the
  // tree to that user when the tests run as root (support/normal_user.h).
  void as_normal_user(const std::function<void()>& check) const {
    run_as_normal_user(root_, check);
  }

 private:
  // Directories a test made unreadable or unwritable, opened again so that
  // they can be removed; links are not followed out of the tree.
  static void allow_all(const std::string& dir) {
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::all, ec);
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
      if (e.is_directory(ec) && !e.is_symlink(ec)) allow_all(e.path());
  }

  ScratchDir scratch_;
  std::string root_;
};
