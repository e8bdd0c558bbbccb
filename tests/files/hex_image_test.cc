#include "files/hex_image.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "files/stream.h"
#include "model/device_image.h"
#include "reader_fixture.h"

namespace {

constexpr FileError ChecksumError = FileError::HexChecksum;
constexpr FileError LoadAddress = FileError::HexAddress;
constexpr FileError NoData = FileError::HexNoData;
constexpr FileError Loads = FileError::None;

class HexImageTest : public ReaderTest {
 protected:
  static void set_words(const Words& words) {
    for (auto [i, w] : words) CodeBuffer[i] = w;
  }
  // A load that succeeds and brings this configuration word, or none.
  void expect_config(int config, const std::string& context) const {
    EXPECT_EQ(image_.has_config, config >= 0) << context;
    if (config >= 0) {
      EXPECT_EQ(image_.config, config) << context;
    }
  }
};

struct WorkedCase {
  const char* name;
  Words words;
  std::uint16_t config;
  int last;
  std::string text;
};

const std::vector<WorkedCase>& worked_cases() {
  // clang-format off
  static const std::vector<WorkedCase> cases = {
      {"four used words", {{0, 0x025}, {1, 0xA00}, {2, 0xC07}, {5, 0x123}}, 0x00A, 5,
       hex_lines({":060000002500000A070CB8", ":02000A002301D0", ":021FFE00EA0FE8", ":00000001FF"})},
      {"word 0 erased", {{1, 0xA00}, {2, 0xC07}, {5, 0x123}}, 0x00A, 5,
       hex_lines({":0000000000", ":04000200000A070CDD", ":02000A002301D0", ":021FFE00EA0FE8",
                  ":00000001FF"})},
      {"config 0x000", {{0, 0x025}}, 0x000, 0,
       hex_lines({":020000002500D9", ":021FFE00E00FF2", ":00000001FF"})},
      {"config 0x01F", {{0, 0x025}}, 0x01F, 0,
       hex_lines({":020000002500D9", ":021FFE00FF0FD3", ":00000001FF"})},
      // A HEX file may bring words above 0x0FFF; they are saved as they are.
      {"word above 12 bits", {{0, 0x3FFF}}, 0x00A, 0,
       hex_lines({":02000000FF3FC0", ":021FFE00EA0FE8", ":00000001FF"})},
  };
  // clang-format on
  return cases;
}

TEST_F(HexImageTest, WorkedLinesAreWritten) {
  for (const WorkedCase& c : worked_cases()) {
    for (auto& w : CodeBuffer) w = ErasedWord;
    set_words(c.words);
    ConfigWord = c.config;
    EXPECT_EQ(save_hex(c.last), c.text) << c.name;
  }
}

TEST_F(HexImageTest, WorkedLinesAreRead) {
  for (const WorkedCase& c : worked_cases()) {
    ASSERT_EQ(read_hex(c.text), 0) << c.name;
    expect_config(c.config, c.name);
    EXPECT_FALSE(image_.has_user_code) << c.name;
    expect_words(c.words, c.name);
  }
}

// Line ends of every kind, and the file as other tools and editors leave
// it: lines of any length, a byte order mark, blanks and tabs at a line's
// ends. Each reads as the plain CR LF file does.
TEST_F(HexImageTest, LinesAsToolsAndEditorsWriteThem) {
  const std::string r[] = {":060000002500000A070CB8", ":02000A002301D0", ":021FFE00EA0FE8"};
  const std::string bom = "\xEF\xBB\xBF";
  // clang-format off
  const std::vector<std::string> texts = {
      r[0] + "\n" + r[1] + "\n" + r[2] + "\n",
      r[0] + "\r" + r[1] + "\r" + r[2] + "\r",
      "\r\n\n" + r[0] + "\n\n\r\r" + r[1] + "\r\n" + r[2],
      bom + hex_lines({r[0], r[1], r[2]}),
      bom + r[0] + "\n" + r[1] + "\n" + r[2],
      r[0] + " \r\n" + r[1] + "\t\r\n" + r[2] + " \t \r\r\n",
      "  " + r[0] + "\r\n\t" + r[1] + "\r\n \t " + r[2] + "\r\n",
      " \t \r\n" + r[0] + "\r\n   \r\n" + r[1] + "\r\n" + r[2] + std::string(2000, ' '),
  };
  // clang-format on
  for (const std::string& text : texts) {
    ASSERT_EQ(read_hex(text), 0) << text;
    expect_config(0x00A, text);
    expect_words({{0, 0x025}, {1, 0xA00}, {2, 0xC07}, {5, 0x123}}, text);
  }
}

TEST_F(HexImageTest, LowerCaseDigits) {
  std::string text = worked_cases()[0].text;
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_EQ(read_hex(text), 0);
  expect_config(0x00A, "lower case");
  expect_words(worked_cases()[0].words, "lower case");
}

// A word is low byte + 256 x high byte of its cells, not cut to 12 bits; a
// byte left out counts as 0x0FFF, and a word with a byte left out whose sum
// is 0x0EFF is erased; a word given in full as 0x0EFF (ANDLW 0xFF) is kept.
TEST_F(HexImageTest, SingleRecordFiles) {
  struct Case {
    const char* line;
    std::uint16_t word0;
  };
  // clang-format off
  const Case cases[] = {
      {":02000000FF3FC0", 0x3FFF},
      {":0100000025DA", 0xFF25},   // low byte only
      {":010001000AF4", 0x19FF},   // high byte only
      {":01000100FFFF", 0x0FFF},   // high byte 0xFF only: 0x0EFF, erased
      {":02000000FF0EF1", 0x0EFF},
      {":0000000000", 0x0FFF},     // an empty data record is still one
  };
  // clang-format on
  for (const Case& c : cases) {
    ASSERT_EQ(read_hex(std::string(c.line) + "\r\n"), 0) << c.line;
    expect_words({{0, c.word0}}, c.line);
    expect_config(-1, c.line);
  }
}

// The records of the 32-bit form: extended address records that keep the
// data in the first 64 KB are read on, others name data beyond the chip;
// start address records are skipped; the end record still ends the file.
TEST_F(HexImageTest, AddressRecordsOfThe32BitForm) {
  const std::string data = hex_record(0, {0xFF, 0x3F});
  const std::string more = hex_record(2, {0x25, 0x00});
  struct Case {
    const char* name;
    std::vector<std::string> records;
    FileError refused;
    Words words;
  };
  // clang-format off
  const Case cases[] = {
      {"linear 0 first", {":020000040000FA", data, more, ":00000001FF"}, Loads, {{0, 0x3FFF}, {1, 0x025}}},
      {"segment 0 between", {data, ":020000020000FC", more}, Loads, {{0, 0x3FFF}, {1, 0x025}}},
      {"start linear skipped", {data, hex_record(0, {0, 0, 0, 0}, 5), more}, Loads, {{0, 0x3FFF}, {1, 0x025}}},
      {"start segment skipped", {data, hex_record(0, {0, 0, 0, 0}, 3), more}, Loads, {{0, 0x3FFF}, {1, 0x025}}},
      {"end record ends", {data, ":00000001FF", more}, Loads, {{0, 0x3FFF}}},
      {"other types end", {data, hex_record(2, {0x25, 0x00}, 6), more}, Loads, {{0, 0x3FFF}}},
      {"linear 1", {data, ":020000040001F9", more}, LoadAddress, {}},
      {"linear 1 first", {":020000040001F9", ":00000001FF"}, LoadAddress, {}},
      {"segment 0x1000", {data, hex_record(0, {0x10, 0x00}, 2)}, LoadAddress, {}},
      {"segment 1", {hex_record(0, {0x00, 0x01}, 2), data}, LoadAddress, {}},
      {"linear, bad sum", {":020000040000FB", data}, ChecksumError, {}},
      {"linear, one byte", {hex_record(0, {0x00}, 4), data}, ChecksumError, {}},
      {"start, bad sum", {data, ":0400000500000000F8"}, ChecksumError, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string text = hex_lines(c.records);
    if (c.refused == Loads) {
      ASSERT_EQ(read_hex(text), 0) << c.name;
      expect_words(c.words, c.name);
    } else {
      expect_hex_refused(text, c.refused);
    }
  }
}

// Types whose second digit is 0 (10, 20 ...) are read as data, as the 8-bit
// form has always been read.
TEST_F(HexImageTest, OnlyTheSecondTypeDigitMakesData) {
  std::string text =
      hex_lines({hex_record(0, {0x25, 0x00}, 0x10), hex_record(2, {0x00, 0x0A}, 0x20),
                 hex_record(4, {0x07, 0x0C}, 0x11), hex_record(6, {0x23, 0x01})});
  ASSERT_EQ(read_hex(text), 0);
  expect_words({{0, 0x025}, {1, 0xA00}}, "types");
}

TEST_F(HexImageTest, NoEndRecordNeeded) {
  ASSERT_EQ(read_hex(hex_lines(
                {hex_record(0, {0x25, 0x00, 0x00, 0x0A}), hex_record(0x20, {0x07, 0x0C})})),
            0);
  expect_words({{0, 0x025}, {1, 0xA00}, {16, 0xC07}}, "no end record");
}

// Records of any length are read whole: 34 bytes (79 characters), srec_cat's
// 64 (139 characters) and the longest, 255.
TEST_F(HexImageTest, LongRecordsAreReadWhole) {
  for (int bytes_in_record : {34, 35, 64, 255}) {
    std::vector<int> bytes;
    Words words;
    for (int i = 0; i < bytes_in_record; i += 2) {
      bytes.push_back((i / 2 + 1) & 0xFF);
      if (i + 1 < bytes_in_record) bytes.push_back((i / 2) % 16);
      auto high = static_cast<std::uint16_t>(i + 1 < bytes_in_record ? (i / 2) % 16 : 0x0FFF);
      words.push_back({8 + i / 2, static_cast<std::uint16_t>(high << 8 | ((i / 2 + 1) & 0xFF))});
    }
    std::string line = hex_record(16, bytes);
    ASSERT_EQ(line.size(), 11u + 2u * static_cast<unsigned>(bytes_in_record));
    ASSERT_EQ(read_hex(line + "\r\n" + hex_record(0, {0x25, 0x00}) + "\r\n"), 0) << line;
    words.push_back({0, 0x025});
    expect_words(words, line);
  }
}

TEST_F(HexImageTest, LoadAddressLimit) {
  struct Case {
    const char* name;
    int address;
    int count;
    bool accepted;
  };
  // Byte addresses 0x0800-0x0807 are the 12C509's user IDs, which a file
  // may hold whichever device is selected.
  // clang-format off
  const Case cases[] = {
      {"word 1023", 2 * 1023, 2, true},
      {"8 bytes up to 0x07FF", 0x07F8, 8, true},
      {"16 bytes at 0x07F8", 0x07F8, 16, true},
      {"17 bytes at 0x07F8", 0x07F8, 17, false},
      {"2 bytes at 0x0807", 0x0807, 2, false},
      {"at 0x0808", 0x0808, 2, false},
      {"empty at 0x0808", 0x0808, 0, false},
      {"at 0x1FFC", 0x1FFC, 2, false},
  };
  // clang-format on
  for (int device : {Pic12C508, Pic12C509}) {
    for (const Case& c : cases) {
      std::vector<int> bytes(static_cast<std::size_t>(c.count), 0x05);
      std::string text = hex_lines({hex_record(c.address, bytes)});
      if (c.accepted) {
        ASSERT_EQ(read_hex(text, device), 0) << c.name;
        EXPECT_EQ(image_.words[1023], 0x0505) << c.name;
      } else {
        expect_hex_refused(text, LoadAddress, device);
      }
    }
  }
}

// The user ID words as assemblers place them, right after the device's
// program memory (gpasm's __IDLOCS): their low nibbles are the user code,
// and they are not program words. On the 12C509 the 12C508's place holds
// program words. A file made for the 12C509 (program words past the 12C508's
// IDs, or IDs at the 12C509's place) is read as for it with either device
// selected, and says so.
TEST_F(HexImageTest, UserIdWordsFollowTheDevicesProgramMemory) {
  const std::vector<int> ids = {0x05, 0x00, 0x0A, 0x00, 0x03, 0x00, 0x0C, 0x00};
  const std::string small_ids = hex_record(0x400, ids);
  const Words as_words = {{0x200, 0x005}, {0x201, 0x00A}, {0x202, 0x003}, {0x203, 0x00C}};
  auto with = [](Words words, std::pair<int, std::uint16_t> more) {
    words.push_back(more);
    return words;
  };
  struct Case {
    const char* name;
    int device;
    std::vector<std::string> records;
    FileError refused;
    std::vector<std::uint16_t> user_code;  // empty: the file has none
    Words words;
    bool made_for_12c509;
  };
  // clang-format off
  const Case cases[] = {
      {"12C508 IDs", Pic12C508, {small_ids}, Loads, {0x5, 0xA, 0x3, 0xC}, {}, false},
      {"12C509 IDs", Pic12C509, {hex_record(0x800, ids)}, Loads, {0x5, 0xA, 0x3, 0xC}, {}, true},
      {"12C509 words 0x200-0x203", Pic12C509, {small_ids}, Loads, {}, as_words, false},
      {"12C508, the 12C509's IDs", Pic12C508, {hex_record(0x800, ids)}, Loads, {0x5, 0xA, 0x3, 0xC}, {}, true},
      {"12C508, a 12C509 program", Pic12C508, {small_ids, hex_record(0x408, {0x01, 0x00})}, Loads, {},
       with(as_words, {0x204, 0x001}), true},
      {"12C508, a 12C509 program, its last word first", Pic12C508, {hex_record(0x7FE, {0x70, 0x0C}), small_ids},
       Loads, {}, with(as_words, {0x3FF, 0xC70}), true},
      {"12C508, a 12C509 program and its IDs", Pic12C508,
       {small_ids, hex_record(0x800, {0x01, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x07, 0x00})}, Loads,
       {0x1, 0xE, 0x0, 0x7}, as_words, true},
      // An erased word past the IDs is no program word.
      {"12C508, erased word 0x204", Pic12C508, {small_ids, hex_record(0x408, {0xFF, 0x0F})}, Loads,
       {0x5, 0xA, 0x3, 0xC}, {}, false},
      {"12C509, past the IDs", Pic12C509, {hex_record(0x808, {0x01, 0x00})}, LoadAddress, {}, {}, false},
      {"12C508, past the 12C509's IDs", Pic12C508, {hex_record(0x808, {0x01, 0x00})}, LoadAddress, {}, {}, false},
      {"12C509, IDs and one more", Pic12C509, {hex_record(0x800, std::vector<int>(10, 0x01))}, LoadAddress, {}, {}, false},
      // Only the low nibble counts, whatever the rest of the word holds.
      {"high bits", Pic12C508, {hex_record(0x400, {0xF7, 0x0F, 0x26, 0x0C, 0x10, 0xFF, 0x0E, 0x00})}, Loads,
       {0x7, 0x6, 0x0, 0xE}, {}, false},
      // An ID word left out is erased, as a program word is.
      {"two IDs", Pic12C508, {hex_record(0x402, {0x01, 0x00, 0x02, 0x00})}, Loads, {0xF, 0x1, 0x2, 0xF}, {}, false},
      // srec_cat joins the last program word and the IDs in one record.
      {"one record", Pic12C508, {hex_record(0x3FE, {0x70, 0x0C, 0x05, 0x00, 0x0A, 0x00, 0x03, 0x00, 0x0C, 0x00})},
       Loads, {0x5, 0xA, 0x3, 0xC}, {{0x1FF, 0xC70}}, false},
      {"one record, 12C509", Pic12C509,
       {hex_record(0x7FE, {0x70, 0x0C, 0x05, 0x00, 0x0A, 0x00, 0x03, 0x00, 0x0C, 0x00})}, Loads,
       {0x5, 0xA, 0x3, 0xC}, {{0x3FF, 0xC70}}, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string text = hex_lines(c.records);
    if (c.refused != Loads) {
      expect_hex_refused(text, c.refused, c.device);
      continue;
    }
    ASSERT_EQ(read_hex(text, c.device), 0) << c.name;
    expect_words(c.words, c.name);
    EXPECT_EQ(image_.made_for_12c509, c.made_for_12c509) << c.name;
    EXPECT_EQ(image_.has_user_code, !c.user_code.empty()) << c.name;
    for (std::size_t k = 0; k < c.user_code.size(); ++k)
      EXPECT_EQ(image_.user_code[k], c.user_code[k]) << c.name;
  }
}

TEST_F(HexImageTest, DamagedLinesAreChecksumErrors) {
  const std::string good = hex_record(0, {0x25, 0x00});
  // clang-format off
  const std::vector<std::string> damaged = {
      ":020000002500D8",        // wrong sum
      ":020000002500",          // checksum missing
      ":0200000025",            // LL says 2, one byte there
      ":0000000000FF",          // LL says 0, one byte more
      ":02000000250000D9",      // LL says 2, three bytes there
      ":0000",                  // shorter than nine characters
      "0",
      ":0200000",
      ":000000000",             // odd count after the colon
      ":0G0000000000",
      ":020000 002500D9",       // a blank inside the line
      hex_record(0, std::vector<int>(255, 0x01)) + "00",  // longer than any record
      ":00000000" + std::string(600, '0'),
  };
  // clang-format on
  for (const std::string& line : damaged) {
    // A configuration record before the bad line changes nothing either.
    expect_hex_refused(hex_lines({good, ":021FFE00EA0FE8", line, ":00000001FF"}), ChecksumError);
  }
}

// A file that brings neither a data record nor a configuration record is no
// program file: a text file, NUL bytes, nothing but an end record.
TEST_F(HexImageTest, FilesWithoutRecordsAreRefused) {
  // clang-format off
  const std::vector<std::string> texts = {
      "",
      "\xEF\xBB\xBF",
      " \t\r\n\r\n",
      "Hello, world.\nThis is not a program.\n",
      std::string(300, '\0'),
      ":00000001FF\r\n",
      hex_lines({":020000040000FA", ":00000001FF"}),
      hex_lines({":00000001FF", ":02000000FF3FC0"}),
  };
  // clang-format on
  for (const std::string& text : texts) expect_hex_refused(text, NoData);
}

TEST_F(HexImageTest, ConfigurationRecord) {
  ASSERT_EQ(read_hex(hex_lines({":021FFE00EA0FE8"})), 0);
  expect_config(0x00A, "0x00A");
  expect_words({}, "configuration only");
  // Only the low five bits are taken; the second byte plays no part.
  ASSERT_EQ(read_hex(hex_lines({hex_record(0x1FFE, {0xF5, 0x3C})})), 0);
  expect_config(0x015, "0xF5");
  // An empty record there holds no configuration byte, but is a record.
  ASSERT_EQ(read_hex(hex_lines({hex_record(0x1FFE, {})})), 0);
  expect_config(-1, "empty");
}

TEST_F(HexImageTest, NineUsedWordsGiveTwoRecords) {
  for (auto& w : CodeBuffer) w = ErasedWord;
  for (int i = 0; i < 9; ++i) CodeBuffer[i] = static_cast<std::uint16_t>(0x100 + i);
  std::string text = save_hex(8);
  EXPECT_EQ(text.substr(0, 9), ":10000000") << text;
  std::size_t second = text.find("\r\n") + 2;
  EXPECT_EQ(text.substr(second, 17), hex_record(16, {0x08, 0x01}) + "\r\n") << text;
}

// With the 12C508's L = 511 the run from word 508 carries on to word 515,
// beyond the device, and the next record is the configuration record.
TEST_F(HexImageTest, RunPassesLastWord) {
  for (auto& w : CodeBuffer) w = ErasedWord;
  for (int i = 508; i < 516; ++i) CodeBuffer[i] = static_cast<std::uint16_t>(0xC00 + i - 508);
  CodeBuffer[500] = 0x003;
  ConfigWord = 0x00A;
  std::string text = save_hex(511);
  std::vector<int> bytes;
  for (int i = 0; i < 8; ++i) {
    bytes.push_back(i);
    bytes.push_back(0x0C);
  }
  EXPECT_EQ(text, hex_lines({":0000000000", hex_record(1000, {0x03, 0x00}), hex_record(1016, bytes),
                             ":021FFE00EA0FE8", ":00000001FF"}));
}

// The user code is written where the reader takes it, one word per digit as
// the device is programmed with it, between the program words and the
// configuration record.
TEST_F(HexImageTest, UserIdsAreWrittenWhereTheReaderTakesThem) {
  const std::vector<int> id_bytes = {0x05, 0x00, 0x0A, 0x00, 0x03, 0x00, 0x0C, 0x00};
  for (auto [device, id_address] : {std::pair{Pic12C508, 0x400}, std::pair{Pic12C509, 0x800}}) {
    for (auto& w : CodeBuffer) w = ErasedWord;
    CodeBuffer[0] = 0x025;
    ConfigWord = 0x013;
    const std::uint16_t user_code[4] = {0x5, 0xA, 0x3, 0xC};
    for (int k = 0; k < 4; ++k) UserCode[k] = user_code[k];
    std::string text = save_hex(0, device, true);
    EXPECT_EQ(text, hex_lines({":020000002500D9", hex_record(id_address, id_bytes),
                               ":021FFE00F30FDF", ":00000001FF"}))
        << device;
    ASSERT_EQ(read_hex(text, device), 0) << device;
    EXPECT_TRUE(image_.has_user_code) << device;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(image_.user_code[k], user_code[k]) << device;
    expect_words({{0, 0x025}}, "user IDs");
  }
}

// On the 12C508 a run of used words that would go on past the last word
// stops there when the user IDs follow: it would write program words in
// their place, and make the file one for the 12C509.
TEST_F(HexImageTest, RunStopsBeforeTheUserIds) {
  for (auto& w : CodeBuffer) w = ErasedWord;
  for (int i = 508; i < 516; ++i) CodeBuffer[i] = static_cast<std::uint16_t>(0xC00 + i - 508);
  for (auto& u : UserCode) u = 0x6;
  std::string text = save_hex(511, Pic12C508, true);
  EXPECT_NE(text.find(hex_record(1016, {0x00, 0x0C, 0x01, 0x0C, 0x02, 0x0C, 0x03, 0x0C}) + "\r\n" +
                      hex_record(0x400, {6, 0, 6, 0, 6, 0, 6, 0})),
            std::string::npos)
      << text;
  ASSERT_EQ(read_hex(text, Pic12C508), 0);
  EXPECT_FALSE(image_.made_for_12c509);
  EXPECT_EQ(image_.user_code[0], 0x6);
  expect_words({{508, 0xC00}, {509, 0xC01}, {510, 0xC02}, {511, 0xC03}}, "run");
}

// An OBJ load can fill all 2048 words; a run is still never carried past word
// 1023, the last one a HEX file can hold, so the file reads back.
TEST_F(HexImageTest, RunStopsAtLastWordOfTheFormat) {
  for (int i = 0; i < CodeBufferSize; ++i) CodeBuffer[i] = static_cast<std::uint16_t>(i & 0x0FFF);
  CodeBuffer[1019] = ErasedWord;
  std::string text = save_hex(1023);
  EXPECT_NE(text.find(hex_record(2040, {0xFC, 0x03, 0xFD, 0x03, 0xFE, 0x03, 0xFF, 0x03})),
            std::string::npos);
  ASSERT_EQ(read_hex(text, Pic12C509), 0);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(image_.words[i], i == 1019 ? ErasedWord : i) << i;
  EXPECT_EQ(image_.words[1024], ErasedWord);
}

TEST_F(HexImageTest, RoundTripRestoresWordsAndConfiguration) {
  const int last = 700;
  std::vector<std::uint16_t> image(CodeBufferSize, ErasedWord);
  for (int i = 0; i <= last; ++i) {
    // Gaps of every length up to 10 and runs of every length, some words
    // above 12 bits as a HEX load can leave them.
    unsigned v = (static_cast<unsigned>(i) * 2654435761u) >> 7;
    if (v % 11 < 4) continue;
    image[i] = static_cast<std::uint16_t>(i % 97 == 0 ? 0x3000 | (v & 0xFFF) : v & 0xFFF);
    if (image[i] == ErasedWord) image[i] = 0x000;
  }
  image[3] = 0x0EFF;  // ANDLW 0xFF
  image[last] = 0x0A5;
  for (int i = 0; i < CodeBufferSize; ++i) CodeBuffer[i] = image[i];
  ConfigWord = 0x013;
  std::string text = save_hex(last);
  ASSERT_EQ(read_hex(text, Pic12C509), 0);
  expect_config(0x013, "round trip");
  EXPECT_FALSE(image_.has_user_code);
  for (int i = 0; i <= last; ++i) ASSERT_EQ(image_.words[i], image[i]) << i;
}

}  // namespace
