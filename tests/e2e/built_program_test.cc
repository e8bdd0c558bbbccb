#include "support/built_program.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

// Run on its own, without PIC8PROG_BINARY, a test program finds the same
// pic8prog that ctest names; the variable, when set, still decides.
TEST(BuiltProgram, FoundBesideTheTestsAndTheVariableComesFirst) {
  const char* from_ctest = std::getenv("PIC8PROG_BINARY");
  std::string named = from_ctest ? from_ctest : "";
  unsetenv("PIC8PROG_BINARY");
  std::string looked_in;
  std::string found = built_pic8prog(&looked_in);
  setenv("PIC8PROG_BINARY", "/elsewhere/pic8prog", 1);
  std::string chosen = built_pic8prog();
  if (named.empty())
    unsetenv("PIC8PROG_BINARY");
  else
    setenv("PIC8PROG_BINARY", named.c_str(), 1);
  ASSERT_NE(found, "") << "looked in " << looked_in;
  EXPECT_TRUE(named.empty() || std::filesystem::equivalent(found, named))
      << found << " is not " << named;
  EXPECT_EQ(chosen, "/elsewhere/pic8prog");
}

}  // namespace
