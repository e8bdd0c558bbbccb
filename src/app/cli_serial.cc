#include "app/cli_serial.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "platform/station/station_facts.h"
#include "platform/station/station_files.h"

namespace {

constexpr unsigned Last = 0xFFFF;
constexpr std::uint16_t Retlw = 0x800;

bool hex_number(const std::string& text, unsigned* out) {
  if (text.empty() || text.size() > 4) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out, 16);
  return error == std::errc() && end == text.data() + text.size();
}

bool held(const SerialState& state, unsigned number) {
  for (const SerialTaken& t : state.taken)
    if (t.number == number) return true;
  return std::find(state.used.begin(), state.used.end(), number) != state.used.end();
}

bool no_process(int) { return false; }

}  // namespace

std::string serial_text(unsigned number) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", number & 0xFFFF);
  return text;
}

std::string serial_state_text(const SerialState& state) {
  // The next number may be one past the last: the file then says 10000.
  char next[8];
  std::snprintf(next, sizeof next, "%04X", state.next);
  std::string text = std::string(next) + "\n";
  for (const SerialTaken& t : state.taken)
    text += "taken " + serial_text(t.number) + " " + std::to_string(t.pid) + " " + t.host + "\n";
  for (unsigned u : state.used) text += "used " + serial_text(u) + "\n";
  return text;
}

int parse_serial_state(const std::string& text, SerialState* state, std::string* why) {
  std::istringstream in(text);
  std::string line;
  *state = SerialState{};
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string kind, value;
    words >> kind;
    bool ok;
    if (number == 1) {
      ok = kind.size() <= 5 && !kind.empty();
      if (ok) {
        auto [end, error] =
            std::from_chars(kind.data(), kind.data() + kind.size(), state->next, 16);
        ok = error == std::errc() && end == kind.data() + kind.size() && state->next <= Last + 1;
      }
    } else if (kind == "taken") {
      SerialTaken t;
      ok = static_cast<bool>(words >> value >> t.pid >> t.host) && hex_number(value, &t.number);
      if (ok) state->taken.push_back(t);
    } else if (kind == "used") {
      unsigned u = 0;
      ok = static_cast<bool>(words >> value) && hex_number(value, &u);
      if (ok) state->used.push_back(u);
    } else {
      ok = kind.empty();
    }
    if (!ok) {
      *why = "line " + std::to_string(number) + " is not " +
             (number == 1 ? "the next serial number in hex" : "'taken' or 'used' and a number");
      return -1;
    }
  }
  if (number == 0) {
    *why = "empty: it holds the next serial number";
    return -1;
  }
  return 0;
}

int serial_take(SerialState* state, unsigned step, int pid, const std::string& host,
                bool (*alive)(int), unsigned* number) {
  auto& taken = state->taken;
  taken.erase(std::remove_if(taken.begin(), taken.end(),
                             [&](const SerialTaken& t) { return t.host == host && !alive(t.pid); }),
              taken.end());
  unsigned candidate = state->next;
  while (candidate <= Last && held(*state, candidate)) candidate += step;
  if (candidate > Last) return -1;
  taken.push_back({candidate, pid, host});
  *number = candidate;
  return 0;
}

void serial_give_back(SerialState* state, unsigned number) {
  auto& taken = state->taken;
  taken.erase(std::remove_if(taken.begin(), taken.end(),
                             [&](const SerialTaken& t) { return t.number == number; }),
              taken.end());
}

void serial_use(SerialState* state, unsigned number, unsigned step) {
  serial_give_back(state, number);
  state->used.push_back(number);
  auto& used = state->used;
  for (auto it = std::find(used.begin(), used.end(), state->next); it != used.end();
       it = std::find(used.begin(), used.end(), state->next)) {
    used.erase(it);
    state->next += step;
  }
}

SerialNumbers::SerialNumbers(unsigned start, unsigned step, std::string path)
    : step_(step), path_(std::move(path)) {
  memory_.next = start;
}

// Reads the state under the lock (from START when the file is missing),
// lets f change it, and replaces the file when f returns 0.
template <typename F>
int SerialNumbers::change(F f, std::string* error) {
  if (path_.empty()) return f(&memory_);
  int lock = station_lock(path_, error);
  if (lock < 0) return -1;
  std::string text;
  SerialState state;
  state.next = memory_.next;
  std::string why;
  int read = station_read_file(path_, &text, error);
  int status = read < 0 ? -1 : 0;
  if (read == 0 && parse_serial_state(text, &state, &why) != 0) {
    *error = path_ + ": " + why;
    status = -1;
  }
  if (status == 0 && (status = f(&state)) != 0) *error = "";
  if (status == 0) status = station_replace_file(path_, serial_state_text(state), error);
  station_unlock(lock, path_);
  return status;
}

int SerialNumbers::check(std::string* error) {
  return change([](SerialState*) { return 0; }, error);
}

int SerialNumbers::take(unsigned* number, std::string* error) {
  unsigned next = 0;
  error->clear();
  int status = change(
      [&](SerialState* s) {
        next = s->next;
        bool file = !path_.empty();
        return serial_take(s, step_, file ? station_pid() : 0, file ? station_host() : "",
                           file ? station_process_alive : no_process, number);
      },
      error);
  if (status != 0 && error->empty())
    *error = "serial numbers run out: none left from " + serial_text(next) + " up to FFFF";
  return status;
}

int SerialNumbers::finish(unsigned number, bool good, std::string* error) {
  return change(
      [&](SerialState* s) {
        if (good) {
          serial_use(s, number, step_);
        } else {
          serial_give_back(s, number);
        }
        return 0;
      },
      error);
}

void serial_into_user_id(unsigned number, std::uint16_t* user_code) {
  for (int i = 0; i < 4; ++i)
    user_code[i] = static_cast<std::uint16_t>((number >> (12 - 4 * i)) & 0xF);
}

void serial_into_words(unsigned number, int address, std::uint16_t* words) {
  words[address] = static_cast<std::uint16_t>(Retlw | (number & 0xFF));
  words[address + 1] = static_cast<std::uint16_t>(Retlw | ((number >> 8) & 0xFF));
}

int check_serial_words(const FileImage& image, int address, const DeviceFacts& device,
                       std::string* why) {
  char where[16];
  if (address + 1 >= device.calibration_address) {
    std::snprintf(where, sizeof where, "0x%03X", static_cast<unsigned>(device.calibration_address));
    *why =
        std::string("--serial-at: its two words must come before the calibration word at ") + where;
    return -1;
  }
  for (int a = address; a <= address + 1; ++a) {
    if (image.words[a] != ErasedWord) {
      std::snprintf(where, sizeof where, "0x%03X", static_cast<unsigned>(a));
      *why = std::string("--serial-at: the file uses word ") + where;
      return -1;
    }
  }
  return 0;
}
