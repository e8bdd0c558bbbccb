#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// The pic8prog that the tests run: PIC8PROG_BINARY when it is set (ctest sets
// it), else the one the build put beside the running test program or in the
// directory above it (build/pic8prog beside build/tests/e2e_tests), so that a
// test program also runs on its own. Empty when there is none; *looked_in
// then says where it was looked for.
inline std::string built_pic8prog(std::string* looked_in = nullptr) {
  const char* named = std::getenv("PIC8PROG_BINARY");
  if (named != nullptr && *named != '\0') return named;
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  std::string where;
  for (const std::filesystem::path& candidate :
       {dir / "pic8prog", dir.parent_path() / "pic8prog"}) {
    if (std::filesystem::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0)
      return candidate.string();
    where += (where.empty() ? "" : ", ") + candidate.string();
  }
  if (looked_in) *looked_in = where;
  return "";
}
