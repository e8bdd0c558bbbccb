#pragma once
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

// Permission bits stop a normal user and not root, and CI runs the tests as
// root. A check of what they stop runs as a normal user: directly when the
// tests are not root; as root, in a forked child that hands the test's
// scratch tree to the user nobody, drops to it with no supplementary groups,
// runs the check and ends. The child's failures are printed as they happen
// and fail the test in the parent.
constexpr uid_t NormalUserId = 65534;  // nobody, and its group nogroup

namespace normal_user_detail {

inline bool become_normal_user(const std::string& tree) {
  std::error_code ec;
  if (lchown(tree.c_str(), NormalUserId, NormalUserId) != 0) return false;
  for (const auto& e : std::filesystem::recursive_directory_iterator(tree, ec))
    if (lchown(e.path().c_str(), NormalUserId, NormalUserId) != 0) return false;
  if (ec) return false;
  return setgroups(0, nullptr) == 0 && setresgid(NormalUserId, NormalUserId, NormalUserId) == 0 &&
         setresuid(NormalUserId, NormalUserId, NormalUserId) == 0 && geteuid() == NormalUserId;
}

}  // namespace normal_user_detail

inline void run_as_normal_user(const std::string& tree, const std::function<void()>& check) {
  if (geteuid() != 0) {
    check();
    return;
  }
  std::fflush(nullptr);  // nothing buffered is printed twice
  pid_t pid = fork();
  ASSERT_GE(pid, 0) << "fork: " << std::strerror(errno);
  if (pid == 0) {
    int status = 2;
    if (normal_user_detail::become_normal_user(tree)) {
      // An exception must not take the child back into the test runner,
      // which would run the tests after this one a second time.
      try {
        check();
      } catch (...) {
        ADD_FAILURE() << "the check ended with an exception";
      }
      status = ::testing::Test::HasFailure() ? 1 : 0;
    } else {
      std::fprintf(stderr, "could not hand %s to uid %d and drop to it: %s\n", tree.c_str(),
                   static_cast<int>(NormalUserId), std::strerror(errno));
    }
    std::fflush(nullptr);
    _exit(status);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "as uid " << NormalUserId << ": "
      << (WIFEXITED(status) && WEXITSTATUS(status) == 2 ? "could not drop to it"
                                                        : "the check failed (see above)");
}
