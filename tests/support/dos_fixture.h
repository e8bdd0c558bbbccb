#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_test_hooks.h"
#include "support/scratch_tree.h"

// The DOS layer's world: a scratch tree with drives C: and D:, no injected
// fault or call hook, and a critical-error hook that records every code.
class DosTest : public ::testing::Test, protected ScratchTree {
 protected:
  void SetUp() override {
    codes().clear();
    dos_set_critical_hook([](int code) { codes().push_back(code); });
    dos_clear_injected_error();
    dos_set_call_hook(nullptr);
  }
  void TearDown() override {
    dos_clear_injected_error();
    dos_set_call_hook(nullptr);
    dos_set_critical_hook(nullptr);
    dos_discard_open_files();
  }

  static std::vector<int>& codes() {
    static std::vector<int> recorded;
    return recorded;
  }
};
