#include "platform/terminal/key_parser.h"

static void emit(KeyParser* p, KeyCode key) {
  if (key == 0 || p->count == KeyQueueSize) return;
  p->queue[(p->head + p->count) % KeyQueueSize] = key;
  p->count++;
}

// A byte outside an escape sequence. C0 control codes are the Ctrl keys; the
// ones the PC keyboard has keys of its own for (Backspace, Tab, Enter) become
// those keys, as the terminal cannot tell them apart.
static KeyCode key_for_byte(std::uint8_t b) {
  switch (b) {
    case 0x08:
    case 0x7F: return KeyBackspace;
    case 0x09: return KeyTab;
    case 0x0A:
    case 0x0D: return KeyEnter;
    case 0x1C: return 0x2B1C;  // Ctrl-backslash
    case 0x1D: return 0x1B1D;  // Ctrl-]
    case 0x1E: return 0x071E;  // Ctrl-^
    case 0x1F: return 0x0C1F;  // Ctrl-_
    default: break;
  }
  if (b >= 0x01 && b <= 0x1A) return key_for_ctrl(static_cast<char>('A' + b - 1));
  return key_for_char(static_cast<char>(b));
}

static void begin_sequence(KeyParser* p, KeyParserState state) {
  p->state = state;
  p->param_len = 0;
  p->unknown = false;
}

static int first_number(const KeyParser* p) {
  int n = 0;
  bool any = false;
  for (int i = 0; i < p->param_len && p->params[i] != ';'; i++) {
    if (p->params[i] < '0' || p->params[i] > '9') return -1;
    n = n * 10 + (p->params[i] - '0');
    any = true;
    if (n > 9999) return -1;
  }
  return any ? n : 0;
}

// Keys whose sequence ends in a letter, the same after CSI and SS3 (xterm
// sends either, depending on the cursor key mode). Modifier parameters
// (CSI 1;5A for Ctrl-Up) are ignored: the key is the key.
static KeyCode letter_key(std::uint8_t final) {
  switch (final) {
    case 'A': return KeyUp;
    case 'B': return KeyDown;
    case 'C': return KeyRight;
    case 'D': return KeyLeft;
    case 'H': return KeyHome;
    case 'F': return KeyEnd;
    case 'P': return KeyF1;
    case 'Q': return KeyF1 + 0x100;
    case 'R': return KeyF1 + 0x200;
    case 'S': return KeyF1 + 0x300;
    default: return 0;
  }
}

// The vt220 form CSI n ~.
static KeyCode tilde_key(int n) {
  switch (n) {
    case 1:
    case 7: return KeyHome;
    case 2: return KeyInsert;
    case 3: return KeyDelete;
    case 4:
    case 8: return KeyEnd;
    case 5: return KeyPageUp;
    case 6: return KeyPageDown;
    case 23: return KeyF11;
    case 24: return KeyF12;
    default: break;
  }
  if (n >= 11 && n <= 15) return static_cast<KeyCode>(KeyF1 + (n - 11) * 0x100);
  if (n >= 17 && n <= 21) return static_cast<KeyCode>(KeyF1 + (n - 12) * 0x100);
  return 0;
}

static void finish_csi(KeyParser* p, std::uint8_t final) {
  int n = first_number(p);
  if (p->unknown || n < 0) return;
  emit(p, final == '~' ? tilde_key(n) : letter_key(final));
}

static void finish_ss3(KeyParser* p, std::uint8_t final) {
  if (p->unknown || first_number(p) < 0) return;
  emit(p, final == 'M' ? KeyEnter : letter_key(final));
}

static void ground(KeyParser* p, std::uint8_t b) {
  if (b == 0x1B) {
    begin_sequence(p, KeyParserState::Escape);
    return;
  }
  emit(p, key_for_byte(b));
}

static void add_param(KeyParser* p, std::uint8_t b) {
  if (p->param_len == static_cast<int>(sizeof p->params)) {
    p->unknown = true;
    return;
  }
  p->params[p->param_len++] = static_cast<char>(b);
}

void key_parser_feed(KeyParser* p, std::uint8_t b) {
  switch (p->state) {
    case KeyParserState::Ground: ground(p, b); return;
    case KeyParserState::Escape:
      if (b == '[') {
        begin_sequence(p, KeyParserState::Csi);
      } else if (b == 'O') {
        begin_sequence(p, KeyParserState::Ss3);
      } else {
        // Esc typed, then another key before the timeout.
        emit(p, KeyEsc);
        p->state = KeyParserState::Ground;
        ground(p, b);
      }
      return;
    case KeyParserState::Csi:
    case KeyParserState::Ss3:
      if (b == '[' && p->state == KeyParserState::Csi && p->param_len == 0 && !p->unknown) {
        p->state = KeyParserState::LinuxFunction;  // the Linux console's F1..F5: ESC [ [ A..E
      } else if (b >= 0x30 && b <= 0x3F) {
        // Private markers (<, =, >, ?) begin replies and mouse reports, never keys.
        if (b >= 0x3C) p->unknown = true;
        add_param(p, b);
      } else if (b >= 0x20 && b <= 0x2F) {
        p->unknown = true;
      } else if (b >= 0x40 && b <= 0x7E) {
        if (p->state == KeyParserState::Csi) {
          finish_csi(p, b);
        } else {
          finish_ss3(p, b);
        }
        p->state = KeyParserState::Ground;
      } else {
        // A control code or a non-ASCII byte breaks the sequence off; the
        // byte itself is a key (or the start of the next sequence).
        p->state = KeyParserState::Ground;
        ground(p, b);
      }
      return;
    case KeyParserState::LinuxFunction:
      p->state = KeyParserState::Ground;
      if (b >= 'A' && b <= 'E') {
        emit(p, static_cast<KeyCode>(KeyF1 + (b - 'A') * 0x100));
      } else if (b < 0x20) {
        ground(p, b);
      }
      return;
  }
}

bool key_parser_pending(const KeyParser* p) { return p->state != KeyParserState::Ground; }

void key_parser_timeout(KeyParser* p) {
  if (p->state == KeyParserState::Escape) emit(p, KeyEsc);
  p->state = KeyParserState::Ground;
}

bool key_parser_has_key(const KeyParser* p) { return p->count > 0; }

bool key_parser_take(KeyParser* p, KeyCode* key) {
  if (p->count == 0) return false;
  *key = p->queue[p->head];
  p->head = (p->head + 1) % KeyQueueSize;
  p->count--;
  return true;
}
