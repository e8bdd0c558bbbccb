#pragma once
#include <cstdint>

#include "platform/keys.h"

// Turns the bytes a terminal sends for its keys into BIOS key codes. Pure: it
// neither reads nor waits, so tests feed it byte strings. The caller feeds
// every byte it reads and, while an escape sequence is pending, calls
// key_parser_timeout once EscTimeoutMs pass without a further byte: that is
// how the Esc key is told from the start of a sequence.

constexpr int EscTimeoutMs = 25;
constexpr int KeyQueueSize = 64;

enum class KeyParserState { Ground, Escape, Csi, Ss3, LinuxFunction };

struct KeyParser {
  KeyParserState state = KeyParserState::Ground;
  // Parameter bytes of the sequence being read; a sequence with more than
  // fits is no key we know and is swallowed.
  char params[16] = {};
  int param_len = 0;
  bool unknown = false;
  // Decoded keys not yet taken. A full queue drops new keys, as the BIOS
  // keyboard buffer does.
  KeyCode queue[KeyQueueSize] = {};
  int head = 0;
  int count = 0;
};

void key_parser_feed(KeyParser* parser, std::uint8_t byte);
// True while an escape sequence has begun and is not complete.
bool key_parser_pending(const KeyParser* parser);
// No further byte came in time: a lone Esc becomes the Esc key, a sequence cut
// short is dropped.
void key_parser_timeout(KeyParser* parser);
bool key_parser_has_key(const KeyParser* parser);
// Takes the oldest decoded key; false when there is none.
bool key_parser_take(KeyParser* parser, KeyCode* key);
