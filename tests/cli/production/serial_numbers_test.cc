// The hand-out of serial numbers between two sockets: each step of a table
// takes, uses or gives back a number, and the state's text after it is the
// serial file's.
#include <gtest/gtest.h>

#include <string>

#include "cli/production/cli_serial.h"

namespace {

// 99 is a run that ended without a word.
bool alive(const SerialTaken& t) { return t.pid != 99; }
SerialTaken holder(int pid) { return {0, pid, "h", ""}; }

struct Step {
  char op;          // t: take, u: use, g: give back
  int pid;          // the socket's process
  unsigned number;  // t: the number expected; u, g: the number
  const char* file;
};

TEST(SerialNumbers, NoGapAndNoRepeatAcrossTwoSockets) {
  // clang-format off
  const Step steps[] = {
      {'t', 1, 0x10, "0010\ntaken 0010 1 h\n"},
      {'t', 2, 0x12, "0010\ntaken 0010 1 h\ntaken 0012 2 h\n"},
      // The second socket's chip verified first: its number waits as used.
      {'u', 2, 0x12, "0010\ntaken 0010 1 h\nused 0012\n"},
      {'t', 2, 0x14, "0010\ntaken 0010 1 h\ntaken 0014 2 h\nused 0012\n"},
      // The first socket's chip failed: the next chip, in either socket, gets 0010.
      {'g', 1, 0x10, "0010\ntaken 0014 2 h\nused 0012\n"},
      {'t', 1, 0x10, "0010\ntaken 0014 2 h\ntaken 0010 1 h\nused 0012\n"},
      {'u', 1, 0x10, "0014\ntaken 0014 2 h\n"},
      {'u', 2, 0x14, "0016\n"},
      // A number held by a process that no longer runs is free again.
      {'t', 99, 0x16, "0016\ntaken 0016 99 h\n"},
      {'t', 1, 0x16, "0016\ntaken 0016 1 h\n"},
  };
  // clang-format on
  SerialState state;
  state.next = 0x10;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(1, s.op) + " " + std::to_string(s.number));
    if (s.op == 't') {
      unsigned got = 0;
      ASSERT_EQ(serial_take(&state, 2, holder(s.pid), alive, &got), 0);
      EXPECT_EQ(got, s.number);
    } else if (s.op == 'u') {
      serial_use(&state, s.number, 2);
    } else {
      serial_give_back(&state, s.number);
    }
    EXPECT_EQ(serial_state_text(state), s.file);
    SerialState again;
    std::string why;
    ASSERT_EQ(parse_serial_state(serial_state_text(state), &again, &why), 0) << why;
    EXPECT_EQ(serial_state_text(again), s.file);
  }
}

TEST(SerialNumbers, TheLastNumberIsFFFF) {
  SerialState state;
  state.next = 0xFFFE;
  unsigned got = 0;
  ASSERT_EQ(serial_take(&state, 1, holder(1), alive, &got), 0);
  serial_use(&state, got, 1);
  ASSERT_EQ(serial_take(&state, 1, holder(1), alive, &got), 0);
  EXPECT_EQ(got, 0xFFFFu);
  serial_use(&state, got, 1);
  EXPECT_EQ(serial_state_text(state), "10000\n");
  EXPECT_EQ(serial_take(&state, 1, holder(1), alive, &got), -1);
  EXPECT_EQ(serial_state_text(state), "10000\n");
}

TEST(SerialNumbers, FilesThatAreNotSerialFilesAreRefused) {
  for (const char* text : {"", "xyz\n", "10001\n", "0010\ntaken 12\n", "0010\nfree 0011\n"}) {
    SCOPED_TRACE(text);
    SerialState state;
    std::string why;
    EXPECT_EQ(parse_serial_state(text, &state, &why), -1);
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
