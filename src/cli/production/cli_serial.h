#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "files/file_image.h"
#include "model/devices.h"

// Serial numbers, one per chip, without a gap or a repeat.
//
// The serial file's first line is the next number (hex). A chip takes a
// number before its first pulse: the lowest one from the next on (in steps)
// that no other chip holds or has used. While the chip is programmed the
// number is held for it by a line "taken NNNN PID HOST", so that the other
// socket takes the one after. A chip that verified uses its number: the next
// number moves past it (a number used while a lower one is still held, by
// the other socket, is kept as "used NNNN" until the next number reaches
// it). A chip that failed gives its number back, and the next chip, in
// either socket, takes it. A number held by a process of this machine that
// no longer runs (a run ended by SIGKILL or a power cut) is free again; the
// line "taken NNNN PID HOST STARTED" says when its process started, so that
// another process under the same PID (after a reboot) does not hold it.
// The taken line is on the disk before the chip's first pulse: when the use
// of a chip that verified cannot be recorded, the line is changed in place
// to "used", which leaves a gap at worst, never a repeat.

struct SerialTaken {
  unsigned number = 0;
  int pid = 0;
  std::string host;
  std::string started;  // the process's start, "" in a file of an older run
};

// The line of a taken number, and the line of the same length that records
// its use in place.
std::string serial_taken_line(const SerialTaken& t);
std::string serial_used_in_place_line(const SerialTaken& t);

struct SerialState {
  unsigned next = 0;
  std::vector<SerialTaken> taken;
  std::vector<unsigned> used;
};

// The file's text and back: 0, or -1 with *why.
std::string serial_state_text(const SerialState& state);
int parse_serial_state(const std::string& text, SerialState* state, std::string* why);
// Takes the number for a chip, held by me: 0, or -1 when it would be past
// 0xFFFF. alive(t) tells whether the holder of a number taken on this host
// still runs.
int serial_take(SerialState* state, unsigned step, const SerialTaken& me,
                bool (*alive)(const SerialTaken&), unsigned* number);
// The chip verified: its number is used.
void serial_use(SerialState* state, unsigned number, unsigned step);
// The chip failed: its number is free for the next chip.
void serial_give_back(SerialState* state, unsigned number);

// The numbers of a run: kept in memory, or in the serial file under its
// lock. Each call returns 0, or -1 with *error.
class SerialNumbers {
 public:
  SerialNumbers(unsigned start, unsigned step, std::string path);
  // Before any chip: the file can be locked, read and written.
  int check(std::string* error);
  int take(unsigned* number, std::string* error);
  // A chip that verified (good) uses its number. When the file cannot record
  // that, the number's taken line is changed to "used" in place; *in_place
  // says whether that worked (the number is then safe, but the run should
  // end: the file needs looking at).
  int finish(unsigned number, bool good, std::string* error, bool* in_place = nullptr);

 private:
  template <typename F, typename G>
  int change(F f, std::string* error, G fallback);
  SerialTaken me(unsigned number) const;
  unsigned step_;
  std::string path_;
  std::string started_;  // this process's start, for its taken lines
  SerialState memory_;
};

// The number in the user ID digits, the first the most significant.
void serial_into_user_id(unsigned number, std::uint16_t* user_code);
// The number as two RETLW words at address: the low byte, then the high.
void serial_into_words(unsigned number, int address, std::uint16_t* words);
// --serial-at ADDR for this image: 0, or -1 with *why (the words are used,
// or past the last word before the calibration word).
int check_serial_words(const FileImage& image, int address, const DeviceFacts& device,
                       std::string* why);
// "0005"; one past the last, "10000".
std::string serial_text(unsigned number);
