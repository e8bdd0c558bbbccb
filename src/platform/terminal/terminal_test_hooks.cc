#include "platform/terminal/terminal_test_hooks.h"

#include <deque>

#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_backend.h"

namespace {

struct ScriptedKey {
  KeyCode key;
  int polls;  // polls that must see it first; -1: only a blocking read gets it
  int seen;
};

std::deque<ScriptedKey> Script;
int Bells = 0;
long IdlePolls = 0;

// A program that waits for a key by polling (instead of a blocking read)
// would spin forever on an exhausted script. No real busy loop polls this
// often without a key turning up, so past this many fruitless polls in a row
// the test is failed as if the script had run out.
constexpr long MaxIdlePolls = 1000000;

int memory_video_50_rows(std::string*) { return 0; }
void memory_nothing() {}

KeyCode memory_read_key() {
  IdlePolls = 0;
  if (Script.empty()) throw KeysExhausted{};
  KeyCode key = Script.front().key;
  Script.pop_front();
  return key;
}

bool memory_key_waiting() {
  if (!Script.empty() && Script.front().polls >= 0) {
    ScriptedKey& next = Script.front();
    if (next.seen < next.polls) next.seen++;
    if (next.seen >= next.polls) {
      IdlePolls = 0;
      return true;
    }
    return false;
  }
  if (++IdlePolls > MaxIdlePolls) throw KeysExhausted{};
  return false;
}

void memory_bell() { Bells++; }

}  // namespace

const TerminalBackend MemoryTerminal = {
    memory_video_50_rows, memory_nothing,     memory_nothing, memory_nothing,
    memory_read_key,      memory_key_waiting, memory_bell,
};

void term_use_memory(const std::vector<KeyCode>& keys) {
  RealTerminal.video_default_mode();
  ActiveTerminal = &MemoryTerminal;
  Script.clear();
  Bells = 0;
  IdlePolls = 0;
  term_push_keys(keys);
  for (auto& row : ScreenCells) {
    for (Cell& cell : row) cell = Cell{' ', 0x07};
  }
  ScreenCursor = ScreenCursorState{0, 0, true};
}

void term_push_keys(const std::vector<KeyCode>& keys) {
  for (KeyCode key : keys) Script.push_back(ScriptedKey{key, -1, 0});
}

void term_push_key_after_polls(KeyCode key, int polls) {
  Script.push_back(ScriptedKey{key, polls < 1 ? 1 : polls, 0});
}

std::size_t term_keys_left() { return Script.size(); }

int term_bell_count() { return Bells; }
