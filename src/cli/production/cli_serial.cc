#include "cli/production/cli_serial.h"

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

bool no_process(const SerialTaken&) { return false; }

bool process_alive(const SerialTaken& t) { return station_process_alive(t.pid, t.started); }

}  // namespace

std::string serial_text(unsigned number) {
  char text[12];
  std::snprintf(text, sizeof text, "%04X", number);
  return text;
}

std::string serial_taken_line(const SerialTaken& t) {
  std::string line = "taken " + serial_text(t.number) + " " + std::to_string(t.pid) + " " + t.host;
  return t.started.empty() ? line : line + " " + t.started;
}

std::string serial_used_in_place_line(const SerialTaken& t) {
  std::string line = "used " + serial_text(t.number);
  line.resize(serial_taken_line(t).size(), ' ');
  return line;
}

std::string serial_state_text(const SerialState& state) {
  // The next number may be one past the last: the file then says 10000.
  char next[8];
  std::snprintf(next, sizeof next, "%04X", state.next);
  std::string text = std::string(next) + "\n";
  for (const SerialTaken& t : state.taken) text += serial_taken_line(t) + "\n";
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
      words >> t.started;  // not in the files of older runs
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

int serial_take(SerialState* state, unsigned step, const SerialTaken& me,
                bool (*alive)(const SerialTaken&), unsigned* number) {
  auto& taken = state->taken;
  taken.erase(std::remove_if(taken.begin(), taken.end(),
                             [&](const SerialTaken& t) { return t.host == me.host && !alive(t); }),
              taken.end());
  unsigned candidate = state->next;
  while (candidate <= Last && held(*state, candidate)) candidate += step;
  if (candidate > Last) return -1;
  SerialTaken mine = me;
  mine.number = candidate;
  taken.push_back(mine);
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
  if (!path_.empty()) started_ = station_process_start(station_pid());
}

SerialTaken SerialNumbers::me(unsigned number) const {
  if (path_.empty()) return {number, 0, "", ""};
  return {number, station_pid(), station_host(), started_};
}

// Reads the state under the lock (from START when the file is missing),
// lets f change it, and replaces the file when f returns 0. The file is the
// one path names, through a link: its lock and its replacement are beside
// it, so that every name of it shares them. When the change cannot be
// recorded (the lock is held too long, the file cannot be replaced),
// fallback(file) has a last go at it: under the lock while it is held, so
// that no other process replaces the file meanwhile.
template <typename F, typename G>
int SerialNumbers::change(F f, std::string* error, G fallback) {
  if (path_.empty()) return f(&memory_);
  std::string file;
  if (station_data_file(path_, &file, error) != 0) return -1;
  int lock = station_lock(file, error);
  if (lock < 0) {
    fallback(file);
    return -1;
  }
  std::string text;
  SerialState state;
  state.next = memory_.next;
  std::string why;
  int read = station_read_file(file, &text, error);
  int status = read < 0 ? -1 : 0;
  if (read == 0 && parse_serial_state(text, &state, &why) != 0) {
    *error = path_ + ": " + why;
    status = -1;
  }
  if (status == 0 && (status = f(&state)) != 0) *error = "";
  if (status == 0 && (status = station_replace_file(file, serial_state_text(state), error)) != 0)
    fallback(file);
  station_unlock(lock, file);
  return status;
}

int SerialNumbers::check(std::string* error) {
  return change([](SerialState*) { return 0; }, error, [](const std::string&) {});
}

int SerialNumbers::take(unsigned* number, std::string* error) {
  unsigned next = 0;
  error->clear();
  int status = change(
      [&](SerialState* s) {
        next = s->next;
        bool file = !path_.empty();
        return serial_take(s, step_, me(0), file ? process_alive : no_process, number);
      },
      error, [](const std::string&) {});
  if (status != 0 && error->empty())
    *error =
        next > Last
            ? "serial numbers run out: the next one would be " + serial_text(next) + ", past FFFF"
            : "serial numbers run out: none left from " + serial_text(next) + " up to FFFF";
  return status;
}

int SerialNumbers::finish(unsigned number, bool good, std::string* error, bool* in_place) {
  if (in_place) *in_place = false;
  // A chip that verified holds its number: its taken line must not free it
  // when this process is gone. A failed chip's number stays taken until
  // then, and is free again after.
  auto mark_used = [&](const std::string& file) {
    std::string unused;
    if (good &&
        station_change_line_in_place(file, serial_taken_line(me(number)),
                                     serial_used_in_place_line(me(number)), &unused) == 0 &&
        in_place)
      *in_place = true;
  };
  return change(
      [&](SerialState* s) {
        if (good) {
          serial_use(s, number, step_);
        } else {
          serial_give_back(s, number);
        }
        return 0;
      },
      error, mark_used);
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
