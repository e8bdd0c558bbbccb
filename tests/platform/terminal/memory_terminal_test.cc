#include <gtest/gtest.h>

#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_test_hooks.h"

namespace {

class MemoryTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { term_use_memory(); }
};

TEST_F(MemoryTerminalTest, StartsClearedAndAcceptsTheVideoMode) {
  ScreenCells[3][4] = Cell{'X', 0x4F};
  term_use_memory({KeyEnter});
  EXPECT_EQ(ScreenCells[3][4].ch, ' ');
  EXPECT_EQ(ScreenCells[3][4].attr, 0x07);
  // The video calls and refreshes of the memory backend touch neither the
  // cells nor the key script: a test sees the screen as the program left it.
  ScreenCells[3][4] = Cell{'X', 0x4F};
  std::string why = "untouched";
  EXPECT_EQ(video_50_rows(&why), 0);
  EXPECT_EQ(why, "untouched");
  video_default_mode();
  video_default_mode();
  term_refresh();
  term_refresh_due();
  EXPECT_EQ(ScreenCells[3][4].ch, 'X');
  EXPECT_EQ(ScreenCells[3][4].attr, 0x4F);
  EXPECT_EQ(term_keys_left(), 1u);
  EXPECT_EQ(term_read_key(), KeyEnter);
}

TEST_F(MemoryTerminalTest, ReadsInOrderThenThrowsInsteadOfHanging) {
  term_push_keys({KeyEnter, KeyEsc});
  term_push_keys({0x1E61});
  EXPECT_EQ(term_read_key(), KeyEnter);
  EXPECT_EQ(term_read_key(), KeyEsc);
  EXPECT_EQ(term_read_key(), 0x1E61);
  EXPECT_EQ(term_keys_left(), 0u);
  EXPECT_THROW(term_read_key(), KeysExhausted);
}

TEST_F(MemoryTerminalTest, PollsNeverSeeKeysMeantForBlockingReads) {
  term_push_keys({KeyEnter});
  for (int i = 0; i < 100; i++) ASSERT_FALSE(term_key_waiting()) << "poll " << i;
  EXPECT_EQ(term_keys_left(), 1u);
  EXPECT_EQ(term_read_key(), KeyEnter);
}

TEST_F(MemoryTerminalTest, KeyAfterPollsAppearsOnTheNthPollAndStays) {
  term_push_key_after_polls(KeyEsc, 3);
  EXPECT_FALSE(term_key_waiting());
  EXPECT_FALSE(term_key_waiting());
  EXPECT_TRUE(term_key_waiting());
  EXPECT_TRUE(term_key_waiting()) << "a waiting key stays waiting until read";
  EXPECT_EQ(term_read_key(), KeyEsc);
  EXPECT_FALSE(term_key_waiting());
}

TEST_F(MemoryTerminalTest, PollsCountOnlyOnceTheKeyIsNext) {
  term_push_keys({KeyEnter});
  term_push_key_after_polls(KeyEsc, 2);
  for (int i = 0; i < 5; i++) EXPECT_FALSE(term_key_waiting());
  EXPECT_EQ(term_read_key(), KeyEnter);
  EXPECT_FALSE(term_key_waiting());
  EXPECT_TRUE(term_key_waiting());
  EXPECT_EQ(term_read_key(), KeyEsc);
}

TEST_F(MemoryTerminalTest, BlockingReadTakesAPolledKeyBeforeItsTime) {
  term_push_key_after_polls(KeyEsc, 1000);
  EXPECT_EQ(term_read_key(), KeyEsc);
}

TEST_F(MemoryTerminalTest, APollingWaitOnAnEmptyScriptFailsInsteadOfHanging) {
  EXPECT_THROW(
      {
        while (!term_key_waiting()) {
        }
      },
      KeysExhausted);
}

TEST_F(MemoryTerminalTest, BellsAreCountedFromTheStart) {
  term_bell();
  term_bell();
  EXPECT_EQ(term_bell_count(), 2);
  term_use_memory();
  EXPECT_EQ(term_bell_count(), 0);
}

}  // namespace
