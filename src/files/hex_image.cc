#include "files/hex_image.h"

#include <cstddef>
#include <cstdint>

#include "files/hex_text.h"
#include "model/device_image.h"
#include "model/devices.h"

// While a file is read, the image's words hold one cell per byte address
// below 0x0800 (word addresses 0 to 1023); a cell still at ErasedWord was not
// given.
constexpr int StagingCells = 0x0800;
constexpr int HexWordLimit = StagingCells / 2;
constexpr int ConfigByteAddress = 0x1FFE;
constexpr int UserIdBytes = 8;  // four words

// The user ID words follow the device's program memory: word 0x200 (byte
// address 0x400) on the 12C508, word 0x400 (byte address 0x800) on the
// 12C509. The 12C508's lie inside the staging cells, the 12C509's beyond.
constexpr int SmallIdWord = device_facts(Pic12C508).user_id_address;
constexpr int LargeIdWord = device_facts(Pic12C509).user_id_address;
static_assert(2 * SmallIdWord < StagingCells && 2 * LargeIdWord >= StagingCells);
constexpr int LargeIdAddress = 2 * LargeIdWord;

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
// The longest record there is: 255 data bytes. Anything longer is damaged,
// so no more of a line is kept than this.
constexpr std::size_t LongestRecord = RecordOverhead + 2 * 255;

// The file's bytes with a UTF-8 byte order mark taken off its front, as
// editors on other systems write one.
class HexSource {
 public:
  explicit HexSource(InStream& in) : in_(in) {
    static const int Bom[3] = {0xEF, 0xBB, 0xBF};
    while (count_ < 3) {
      int c = in_.get();
      if (c < 0) break;
      held_[count_++] = c;
      if (c != Bom[count_ - 1]) return;
    }
    if (count_ == 3) count_ = 0;
  }
  int get() { return next_ < count_ ? held_[next_++] : in_.get(); }

 private:
  InStream& in_;
  int held_[3] = {};
  int count_ = 0;
  int next_ = 0;
};

struct HexLine {
  char text[LongestRecord];
  std::size_t length;
  bool overlong;  // more than LongestRecord characters: damaged
};

static bool is_blank(int c) { return c == ' ' || c == '\t'; }

// Takes characters up to CR, LF or the end of the file, whatever the line's
// length; the line end is not kept, nor are blanks and tabs at either end of
// the line. Sets *at_end when the file ended on the way.
static void read_line(HexSource& in, HexLine* line, bool* at_end) {
  line->length = 0;
  line->overlong = false;
  std::size_t blanks = 0;  // blanks after the last other character, kept
                           // only if another character follows them
  for (;;) {
    int c = in.get();
    if (c < 0) {
      *at_end = true;
      return;
    }
    if (c == '\r' || c == '\n') return;
    if (is_blank(c)) {
      if (line->length > 0 || line->overlong) ++blanks;
      continue;
    }
    for (; blanks > 0; --blanks) {
      if (line->length < LongestRecord) {
        line->text[line->length++] = ' ';
      } else {
        line->overlong = true;
      }
    }
    if (line->length < LongestRecord) {
      line->text[line->length++] = static_cast<char>(c);
    } else {
      line->overlong = true;
    }
  }
}

// A record whose LL does not match its length would make the data or the
// checksum come from outside the line; it is damaged as surely as a record
// with a bad sum, and is refused the same way.
static bool record_is_sound(const HexLine& line) {
  if (line.overlong || line.length < RecordOverhead) return false;
  std::size_t count = static_cast<std::size_t>(hex_byte_at(line.text + CountAt));
  return line.length == RecordOverhead + 2 * count && hex_line_sum(line.text, line.length) == 0;
}

static int refuse(FileProblem* problem, FileError kind) {
  *problem = FileProblem{};
  problem->kind = kind;
  return -1;
}

// The cells of word i are 2i and 2i+1, at or above i, so the words can be
// built in place from the bottom up.
static void combine_staged_bytes(std::uint16_t* words) {
  for (int i = 0; i < HexWordLimit; ++i) {
    unsigned low = words[2 * i];
    unsigned high = words[2 * i + 1];
    auto word = static_cast<std::uint16_t>(low + 256 * high);
    bool given_in_full = low <= 0xFF && high <= 0xFF;
    words[i] = word == UnstagedWord && !given_in_full ? ErasedWord : word;
  }
  for (int i = HexWordLimit; i < CodeBufferSize; ++i) words[i] = ErasedWord;
}

// A record's kind by its type. Types 02 to 05 are the address records of the
// 32-bit form of the format; for every other type only the second digit
// counts, as it always has: 0 (00, 10, 20 ...) is data, anything else ends
// the reading.
enum class RecordKind { Data, End, ExtendedAddress, StartAddress };

static RecordKind record_kind(const HexLine& line) {
  if (line.length <= TypeDigitAt || line.text[TypeDigitAt] == '0') return RecordKind::Data;
  if (line.text[TypeDigitAt - 1] == '0') {
    switch (line.text[TypeDigitAt]) {
      case '2':  // extended segment address
      case '4':  // extended linear address
        return RecordKind::ExtendedAddress;
      case '3':  // start segment address
      case '5':  // start linear address
        return RecordKind::StartAddress;
      default: break;
    }
  }
  return RecordKind::End;
}

// Whether a record gave any of these staging cells a byte; a cell no record
// gave is still at ErasedWord.
static bool any_given(const std::uint16_t* cells, int count) {
  for (int i = 0; i < count; ++i) {
    if (cells[i] <= 0xFF) return true;
  }
  return false;
}

// Whether the combined words hold a used program word that only the 12C509
// has room for: past the place of the 12C508's user IDs.
static bool has_large_device_words(const std::uint16_t* words) {
  for (int i = SmallIdWord + 4; i < LargeIdWord; ++i) {
    if (words[i] != ErasedWord) return true;
  }
  return false;
}

int read_hex_image(InStream& stream, int device_type, FileImage* image, FileProblem* problem) {
  clear_file_image(image);
  std::uint16_t* cells = image->words;
  // The 12C509's user ID bytes; the 12C508's are staged with the words, as
  // a file made for the 12C509 has program words there.
  std::uint16_t large_id_cells[UserIdBytes];
  for (auto& cell : large_id_cells) cell = ErasedWord;
  bool had_record = false;

  HexSource in(stream);
  HexLine line;
  bool at_end = false;
  while (!at_end) {
    read_line(in, &line, &at_end);
    // The LF of a CR LF pair, a blank line, and the end of the file.
    if (line.length == 0) continue;
    RecordKind kind = record_kind(line);
    // The end record ends the reading, and so does every type but data and
    // the address records, as it always has.
    if (kind == RecordKind::End) break;
    if (!record_is_sound(line)) return refuse(problem, FileError::HexChecksum);
    int count = hex_byte_at(line.text + CountAt);
    if (kind == RecordKind::StartAddress) continue;
    if (kind == RecordKind::ExtendedAddress) {
      // Upper address bits of 0, as gpasm writes first in its default
      // format, leave the data where it is; any other value puts it beyond
      // the chip.
      if (count != 2) return refuse(problem, FileError::HexChecksum);
      int upper = 256 * hex_byte_at(line.text + DataAt) + hex_byte_at(line.text + DataAt + 2);
      if (upper != 0) return refuse(problem, FileError::HexAddress);
      continue;
    }
    had_record = true;
    int address = 256 * hex_byte_at(line.text + AddressAt) + hex_byte_at(line.text + AddressAt + 2);
    if (address == ConfigByteAddress) {
      // An empty record here has no configuration byte to take.
      if (count > 0) {
        image->config = static_cast<std::uint16_t>(hex_byte_at(line.text + DataAt) & 0x1F);
        image->has_config = true;
      }
      continue;
    }
    auto is_large_id = [](int a) {
      return a >= LargeIdAddress && a < LargeIdAddress + UserIdBytes;
    };
    // The staging cells end at 0x0800; data beyond them, but for the
    // 12C509's user IDs, holds words the device cannot have.
    bool in_range = address < StagingCells || is_large_id(address);
    for (int k = 0; k < count && in_range; ++k) {
      in_range = address + k < StagingCells || is_large_id(address + k);
    }
    if (!in_range) return refuse(problem, FileError::HexAddress);
    for (int k = 0; k < count; ++k) {
      auto byte = static_cast<std::uint16_t>(hex_byte_at(line.text + DataAt + 2 * k));
      int a = address + k;
      if (is_large_id(a)) {
        large_id_cells[a - LargeIdAddress] = byte;
      } else {
        cells[a] = byte;
      }
    }
  }
  // A text file, a file of NUL bytes, or one with only an end record: not a
  // program file, however little the reader found wrong with it.
  if (!had_record) return refuse(problem, FileError::HexNoData);
  std::uint16_t small_id_cells[UserIdBytes];
  for (int k = 0; k < UserIdBytes; ++k) small_id_cells[k] = cells[2 * SmallIdWord + k];
  combine_staged_bytes(cells);

  image->made_for_12c509 =
      any_given(large_id_cells, UserIdBytes) || has_large_device_words(image->words);
  const std::uint16_t* id_cells = large_id_cells;
  if (device_type != Pic12C509 && !image->made_for_12c509) {
    // The 12C508's user IDs: not program words.
    id_cells = small_id_cells;
    for (int k = 0; k < 4; ++k) image->words[SmallIdWord + k] = ErasedWord;
  }
  // Only the low nibble of an ID word is used; an ID word the file leaves out
  // is erased, like a program word.
  if (any_given(id_cells, UserIdBytes)) {
    image->has_user_code = true;
    for (int k = 0; k < 4; ++k) image->user_code[k] = id_cells[2 * k] & 0xF;
  }
  return 0;
}

// One record line being built; the longest is a configuration or 8-word
// data record, 43 characters before the CR LF.
struct OutRecord {
  char text[64];
  std::size_t length;
};

static void append_hex(OutRecord& line, unsigned value, int digits) {
  static const char Digits[] = "0123456789ABCDEF";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    line.text[line.length++] = Digits[(value >> shift) & 0xF];
  }
}

static void start_record(OutRecord& line, int byte_count, int address) {
  line.length = 0;
  line.text[line.length++] = ':';
  append_hex(line, static_cast<unsigned>(byte_count), 2);
  append_hex(line, static_cast<unsigned>(address), 4);
  append_hex(line, 0, 2);
}

static void append_word(OutRecord& line, unsigned word) {
  append_hex(line, word & 0xFF, 2);
  append_hex(line, (word & 0xFF00) >> 8, 2);
}

static void finish_record(OutStream& out, OutRecord& line) {
  append_hex(line, static_cast<unsigned>((256 - hex_line_sum(line.text, line.length)) % 256), 2);
  line.text[line.length++] = '\r';
  line.text[line.length++] = '\n';
  out.put(std::string_view(line.text, line.length));
}

void write_hex_image(OutStream& out, const FileImage& image, int last, int device_type) {
  // A HEX file holds words 0 to 1023 only (the reader refuses byte addresses
  // from 0x0800 on but for the 12C509's user IDs), so a run is never carried
  // past word 1023 either; nor into the user ID words when they are written.
  const int id_word = device_facts(device_type).user_id_address;
  const int limit = image.has_user_code ? id_word : HexWordLimit;
  if (last >= limit) last = limit - 1;
  const std::uint16_t* words = image.words;
  OutRecord line;
  int j = 0;
  while (j <= last) {
    // A run of used words may go on past last: the words after it up to the
    // device's end are erased, so it passes last only beyond the device, and
    // only when no user IDs are written there.
    int n = 0;
    while (n < 8 && j + n < limit && words[j + n] != ErasedWord) ++n;
    // With word 0 erased n is 0 here, and the file starts with an empty record.
    start_record(line, 2 * n, 2 * j);
    for (int k = 0; k < n; ++k) append_word(line, words[j + k]);
    j += n;
    finish_record(out, line);
    while (j <= last && words[j] == ErasedWord) ++j;
  }
  if (image.has_user_code) {
    // Each ID word holds its nibble, bits 4-11 zero, as a device is
    // programmed with it and as gpasm writes __IDLOCS.
    start_record(line, UserIdBytes, 2 * id_word);
    for (auto nibble : image.user_code) append_word(line, nibble & 0xFu);
    finish_record(out, line);
  }
  if (image.has_config) {
    start_record(line, 2, ConfigByteAddress);
    append_word(line, static_cast<unsigned>(image.config + ConfigFill));
    finish_record(out, line);
  }
  out.put(":00000001FF\r\n");
}
