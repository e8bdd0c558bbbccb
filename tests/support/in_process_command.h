#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/ports/ports.h"

// Runs the command line in this process, as `pic8prog ARGS...`: its exit
// status, with what it wrote on standard error in *err. The ports are closed
// after it, as main closes them.
inline int run_command_line_here(std::vector<std::string> args, std::string* err) {
  std::vector<char*> argv = {const_cast<char*>("pic8prog")};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::testing::internal::CaptureStderr();
  int status = run_command_line(static_cast<int>(argv.size()) - 1, argv.data());
  *err = ::testing::internal::GetCapturedStderr();
  ports_close();
  return status;
}
