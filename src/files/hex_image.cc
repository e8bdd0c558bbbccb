#include "files/hex_image.h"

#include <cstddef>
#include <cstdint>

#include "ui/status.h"
#include "files/hex_text.h"
#include "model/device_image.h"
#include "ui/message_box.h"

// A line is taken in pieces of at most this many characters. A record of up
// to 34 data bytes (79 characters) arrives whole, which covers the 16 of the
// writer and the 16 or 32 of the assemblers; the rest of a longer line begins
// the next piece, and both pieces are refused for their length.
constexpr std::size_t HexLinePiece = 80;

// While a file is read, CodeBuffer holds one cell per byte address below
// 0x0800 (word addresses 0 to 1023); a cell still at ErasedWord was not given.
constexpr int StagingCells = 0x0800;
constexpr int HexWordLimit = StagingCells / 2;
constexpr int ConfigByteAddress = 0x1FFE;

// The upper seven bits of the 12-bit configuration word are unused in the
// device and are written as 1, as the assemblers do.
constexpr std::uint16_t ConfigFill = 0x0FE0;

// Both bytes of a word left out of the file give this value in the staging
// cells (0x0FFF + 256 x 0x0FFF); such a word is erased. A staged cell that a
// record filled holds a byte (at most 0xFF), so a word given in full as
// 0x0EFF (ANDLW 0xFF) is told apart and kept.
constexpr std::uint16_t UnstagedWord = 0x0EFF;

// Fields of a record line, by character position: ":LLAAAATT" then data.
constexpr std::size_t CountAt = 1;
constexpr std::size_t AddressAt = 3;
constexpr std::size_t TypeDigitAt = 8;
constexpr std::size_t DataAt = 9;
constexpr std::size_t RecordOverhead = 11;  // colon, LL, AAAA, TT, CC

// Takes characters up to CR, LF or HexLinePiece of them; the line end is not
// kept. Sets *at_end when the file ended on the way.
static std::size_t read_line_piece(InStream& in, char* line, bool* at_end) {
  std::size_t length = 0;
  while (length < HexLinePiece) {
    int c = in.get();
    if (c < 0) {
      *at_end = true;
      break;
    }
    if (c == '\r' || c == '\n') break;
    line[length++] = static_cast<char>(c);
  }
  return length;
}

// A record whose LL does not match its length would make the data or the
// checksum come from outside the line; it is damaged as surely as a record
// with a bad sum, and is refused the same way.
static bool record_is_whole(const char* line, std::size_t length) {
  if (length < RecordOverhead) return false;
  return length == RecordOverhead + 2 * static_cast<std::size_t>(hex_byte_at(line + CountAt));
}

static void erase_code_buffer() {
  for (auto& entry : CodeBuffer) entry = ErasedWord;
}

// The staged cells are bytes, not program words: a failed load must not leave
// them where Program or Save would take them for a program.
static int refuse_hex_file(int row, int col, const char* text) {
  erase_code_buffer();
  error_box(row, col, text);
  return -1;
}

// The cells of word i are 2i and 2i+1, at or above i, so the words can be
// built in place from the bottom up.
static void combine_staged_bytes() {
  for (int i = 0; i < HexWordLimit; ++i) {
    unsigned low = CodeBuffer[2 * i];
    unsigned high = CodeBuffer[2 * i + 1];
    auto word = static_cast<std::uint16_t>(low + 256 * high);
    bool given_in_full = low <= 0xFF && high <= 0xFF;
    CodeBuffer[i] = word == UnstagedWord && !given_in_full ? ErasedWord : word;
  }
  for (int i = HexWordLimit; i < CodeBufferSize; ++i) CodeBuffer[i] = ErasedWord;
}

int read_hex_image(InStream& in) {
  erase_code_buffer();
  char line[HexLinePiece];
  bool at_end = false;
  while (!at_end) {
    std::size_t length = read_line_piece(in, line, &at_end);
    // The LF of a CR LF pair, and the end of the file.
    if (length == 0) continue;
    // Only the second digit of the type is looked at: 00, 10, 20 ... are data,
    // and the end record ends the reading like every other type, the
    // extended-address records of 32-bit files among them.
    if (length > TypeDigitAt && line[TypeDigitAt] != '0') break;
    if (!record_is_whole(line, length) || hex_line_sum(line, length) != 0) {
      return refuse_hex_file(20, 20, "HEX file checksum error");
    }
    int count = hex_byte_at(line + CountAt);
    int address = 256 * hex_byte_at(line + AddressAt) + hex_byte_at(line + AddressAt + 2);
    if (address == ConfigByteAddress) {
      // An empty record here has no configuration byte to take.
      if (count > 0) {
        ConfigWord = static_cast<std::uint16_t>(hex_byte_at(line + DataAt) & 0x1F);
        show_status();
      }
      continue;
    }
    // The staging cells end at 0x0800; a record that would reach past them
    // holds words the device cannot have.
    if (address >= StagingCells || address + count > StagingCells) {
      return refuse_hex_file(10, 10, "Invalid .HEX file. Load address > 800h");
    }
    for (int k = 0; k < count; ++k) {
      CodeBuffer[address + k] = static_cast<std::uint16_t>(hex_byte_at(line + DataAt + 2 * k));
    }
  }
  combine_staged_bytes();
  return 0;
}

// One record line being built; the longest is a configuration or 8-word
// data record, 43 characters before the CR LF.
struct HexLine {
  char text[64];
  std::size_t length;
};

static void append_hex(HexLine& line, unsigned value, int digits) {
  static const char Digits[] = "0123456789ABCDEF";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    line.text[line.length++] = Digits[(value >> shift) & 0xF];
  }
}

static void start_record(HexLine& line, int byte_count, int address) {
  line.length = 0;
  line.text[line.length++] = ':';
  append_hex(line, static_cast<unsigned>(byte_count), 2);
  append_hex(line, static_cast<unsigned>(address), 4);
  append_hex(line, 0, 2);
}

static void append_word(HexLine& line, unsigned word) {
  append_hex(line, word & 0xFF, 2);
  append_hex(line, (word & 0xFF00) >> 8, 2);
}

static void finish_record(OutStream& out, HexLine& line) {
  append_hex(line, static_cast<unsigned>((256 - hex_line_sum(line.text, line.length)) % 256), 2);
  line.text[line.length++] = '\r';
  line.text[line.length++] = '\n';
  out.put(std::string_view(line.text, line.length));
}

void write_hex_image(OutStream& out, int last) {
  // A HEX file holds words 0 to 1023 only (the reader refuses byte addresses
  // from 0x0800 on), so a run is never carried past word 1023 either.
  if (last >= HexWordLimit) last = HexWordLimit - 1;
  HexLine line;
  int j = 0;
  while (j <= last) {
    // A run of used words may go on past last: the words after it up to the
    // device's end are erased, so it passes last only beyond the device.
    int n = 0;
    while (n < 8 && j + n < HexWordLimit && CodeBuffer[j + n] != ErasedWord) ++n;
    // With word 0 erased n is 0 here, and the file starts with an empty record.
    start_record(line, 2 * n, 2 * j);
    for (int k = 0; k < n; ++k) append_word(line, CodeBuffer[j + k]);
    j += n;
    finish_record(out, line);
    while (j <= last && CodeBuffer[j] == ErasedWord) ++j;
  }
  start_record(line, 2, ConfigByteAddress);
  append_word(line, static_cast<unsigned>(ConfigWord + ConfigFill));
  finish_record(out, line);
  out.put(":00000001FF\r\n");
}
