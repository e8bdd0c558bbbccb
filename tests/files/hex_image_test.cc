#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ui/status.h"
#include "files/hex_image.h"
#include "files/stream.h"
#include "model/device_image.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window.h"
#include "support/program_support.h"
#include "support/screen_support.h"

namespace {

using Words = std::vector<std::pair<int, std::uint16_t>>;

// A record line with its checksum, built here independently of the program.
std::string record(int address, const std::vector<int>& bytes, int type = 0) {
  char field[16];
  std::snprintf(field, sizeof field, ":%02X%04X%02X", static_cast<unsigned>(bytes.size()),
                static_cast<unsigned>(address), static_cast<unsigned>(type));
  std::string line = field;
  int sum = static_cast<int>(bytes.size()) + (address >> 8) + (address & 0xFF) + type;
  for (int b : bytes) {
    std::snprintf(field, sizeof field, "%02X", static_cast<unsigned>(b));
    line += field;
    sum += b;
  }
  std::snprintf(field, sizeof field, "%02X", static_cast<unsigned>(-sum & 0xFF));
  return line + field;
}

std::string lines(const std::vector<std::string>& records) {
  std::string text;
  for (const auto& r : records) text += r + "\r\n";
  return text;
}

// Every test starts on a fresh image and the headless screen with the status
// line open, as after start-up; a message box with no key to answer it throws
// KeysExhausted.
class HexImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_device_image();
    start_screen();
    open_status_line();
  }
  void TearDown() override { StatusLine = NoWindow; }

  static int load(const std::string& text) {
    MemoryInStream in(text);
    return read_hex_image(in);
  }
  static std::string save(int last) {
    MemoryOutStream out;
    write_hex_image(out, last);
    return out.data;
  }
  static void set_words(const Words& words) {
    for (auto [i, w] : words) CodeBuffer[i] = w;
  }
  // The load must show one box and fail; the key answers it.
  static void expect_refused(const std::string& text) {
    term_push_keys({0x1C0D});
    EXPECT_EQ(load(text), -1) << text;
    EXPECT_EQ(term_keys_left(), 0u) << text;
  }
  // The whole buffer must hold these words and erased words elsewhere.
  static void expect_buffer(const Words& words, const std::string& context) {
    std::vector<std::uint16_t> expected(CodeBufferSize, ErasedWord);
    for (auto [i, w] : words) expected[i] = w;
    for (int i = 0; i < CodeBufferSize; ++i) {
      ASSERT_EQ(CodeBuffer[i], expected[i]) << "word " << i << " of " << context;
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
  static const std::vector<WorkedCase> cases = {
      {"four used words", {{0, 0x025}, {1, 0xA00}, {2, 0xC07}, {5, 0x123}}, 0x00A, 5,
       lines({":060000002500000A070CB8", ":02000A002301D0", ":021FFE00EA0FE8", ":00000001FF"})},
      {"word 0 erased", {{1, 0xA00}, {2, 0xC07}, {5, 0x123}}, 0x00A, 5,
       lines({":0000000000", ":04000200000A070CDD", ":02000A002301D0", ":021FFE00EA0FE8",
              ":00000001FF"})},
      {"config 0x000", {{0, 0x025}}, 0x000, 0,
       lines({":020000002500D9", ":021FFE00E00FF2", ":00000001FF"})},
      {"config 0x01F", {{0, 0x025}}, 0x01F, 0,
       lines({":020000002500D9", ":021FFE00FF0FD3", ":00000001FF"})},
      // A HEX file may bring words above 0x0FFF; they are saved as they are.
      {"word above 12 bits", {{0, 0x3FFF}}, 0x00A, 0,
       lines({":02000000FF3FC0", ":021FFE00EA0FE8", ":00000001FF"})},
  };
  return cases;
}

TEST_F(HexImageTest, WorkedLinesAreWritten) {
  for (const WorkedCase& c : worked_cases()) {
    reset_device_image();
    set_words(c.words);
    ConfigWord = c.config;
    EXPECT_EQ(save(c.last), c.text) << c.name;
  }
}

TEST_F(HexImageTest, WorkedLinesAreRead) {
  for (const WorkedCase& c : worked_cases()) {
    reset_device_image();
    for (auto& w : CodeBuffer) w = 0x0123;  // a load starts from an erased image
    ConfigWord = c.config ^ 0x1F;
    ASSERT_EQ(load(c.text), 0) << c.name;
    EXPECT_EQ(ConfigWord, c.config) << c.name;
    expect_buffer(c.words, c.name);
  }
}

// LF alone, CR alone, blank lines and a last line without its line end all
// read as the CR LF file does.
TEST_F(HexImageTest, LineEndsOfEveryKind) {
  const std::string records[] = {":060000002500000A070CB8", ":02000A002301D0", ":021FFE00EA0FE8"};
  const std::vector<std::string> texts = {
      records[0] + "\n" + records[1] + "\n" + records[2] + "\n",
      records[0] + "\r" + records[1] + "\r" + records[2] + "\r",
      "\r\n\n" + records[0] + "\n\n\r\r" + records[1] + "\r\n" + records[2],
  };
  for (const std::string& text : texts) {
    reset_device_image();
    ConfigWord = 0;
    ASSERT_EQ(load(text), 0) << text;
    EXPECT_EQ(ConfigWord, 0x00A) << text;
    expect_buffer({{0, 0x025}, {1, 0xA00}, {2, 0xC07}, {5, 0x123}}, text);
  }
}

TEST_F(HexImageTest, LowerCaseDigits) {
  std::string text = worked_cases()[0].text;
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ConfigWord = 0;
  ASSERT_EQ(load(text), 0);
  EXPECT_EQ(ConfigWord, 0x00A);
  expect_buffer(worked_cases()[0].words, "lower case");
}

// A word is low byte + 256 x high byte of its cells, not cut to 12 bits; a
// byte left out counts as 0x0FFF, and a word with a byte left out whose sum
// is 0x0EFF is erased; a word given in full as 0x0EFF (ANDLW 0xFF) is kept.
TEST_F(HexImageTest, SingleRecordFiles) {
  struct Case {
    const char* line;
    std::uint16_t word0;
  };
  const Case cases[] = {
      {":02000000FF3FC0", 0x3FFF},
      {":0100000025DA", 0xFF25},   // low byte only
      {":010001000AF4", 0x19FF},   // high byte only
      {":01000100FFFF", 0x0FFF},   // high byte 0xFF only: 0x0EFF, erased
      {":02000000FF0EF1", 0x0EFF},
      {":0000000000", 0x0FFF},
  };
  for (const Case& c : cases) {
    reset_device_image();
    ASSERT_EQ(load(std::string(c.line) + "\r\n"), 0) << c.line;
    expect_buffer({{0, c.word0}}, c.line);
  }
}

TEST_F(HexImageTest, ExtendedAddressFirstRecordLoadsNothing) {
  for (auto& w : CodeBuffer) w = 0;
  ASSERT_EQ(load(lines({":020000040000FA", ":02000000FF3FC0", ":00000001FF"})), 0);
  expect_buffer({}, "extended address first");
}

// Every type whose second digit is not 0 ends the reading; 10, 20 ... are
// read as data.
TEST_F(HexImageTest, OnlyTheSecondTypeDigitDecides) {
  std::string text = lines({record(0, {0x25, 0x00}, 0x10), record(2, {0x00, 0x0A}, 0x20),
                            record(4, {0x07, 0x0C}, 0x05), record(6, {0x23, 0x01})});
  ASSERT_EQ(load(text), 0);
  expect_buffer({{0, 0x025}, {1, 0xA00}}, "types");
}

TEST_F(HexImageTest, NoEndRecordNeeded) {
  ASSERT_EQ(load(lines({record(0, {0x25, 0x00, 0x00, 0x0A}), record(0x20, {0x07, 0x0C})})), 0);
  expect_buffer({{0, 0x025}, {1, 0xA00}, {16, 0xC07}}, "no end record");
}

TEST_F(HexImageTest, RecordOf34BytesIsReadWhole) {
  std::vector<int> bytes;
  Words words;
  for (int i = 0; i < 17; ++i) {
    bytes.push_back(i + 1);
    bytes.push_back(i % 16);
    words.push_back({8 + i, static_cast<std::uint16_t>((i % 16) << 8 | (i + 1))});
  }
  std::string line = record(16, bytes);
  ASSERT_EQ(line.size(), 79u);
  ASSERT_EQ(load(line + "\r\n" + record(0, {0x25, 0x00}) + "\r\n"), 0);
  words.push_back({0, 0x025});
  expect_buffer(words, "34-byte record");
}

TEST_F(HexImageTest, LoadAddressLimit) {
  struct Case {
    const char* name;
    int address;
    int count;
    bool accepted;
  };
  const Case cases[] = {
      {"word 1023", 2 * 1023, 2, true},
      {"8 bytes up to 0x07FF", 0x07F8, 8, true},
      {"16 bytes at 0x07F8", 0x07F8, 16, false},
      {"2 bytes at 0x07FF", 0x07FF, 2, false},
      {"at 0x0800", 0x0800, 2, false},
      {"empty at 0x0800", 0x0800, 0, false},
      {"at 0x1FFC", 0x1FFC, 2, false},
  };
  for (const Case& c : cases) {
    reset_device_image();
    std::vector<int> bytes(static_cast<std::size_t>(c.count), 0x05);
    std::string text = lines({record(c.address, bytes)});
    if (c.accepted) {
      ASSERT_EQ(load(text), 0) << c.name;
      EXPECT_EQ(CodeBuffer[1023], 0x0505) << c.name;
    } else {
      expect_refused(text);
      expect_buffer({}, c.name);
    }
  }
}

TEST_F(HexImageTest, DamagedLinesAreChecksumErrors) {
  const std::string good = record(0, {0x25, 0x00});
  const std::string long_line = record(0, std::vector<int>(35, 0x01));  // 81 characters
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
      long_line,
      ":0G0000000000",
  };
  for (const std::string& line : damaged) {
    reset_device_image();
    ConfigWord = 0;
    // A configuration record before the bad line has already taken effect;
    // the staged bytes do not survive.
    expect_refused(lines({good, ":021FFE00EA0FE8", line, ":00000001FF"}));
    EXPECT_EQ(ConfigWord, 0x00A) << line;
    expect_buffer({}, line);
  }
}

TEST_F(HexImageTest, ConfigurationRecordRedrawsStatusLine) {
  ConfigWord = 0;
  show_status();
  ASSERT_NE(screen_text(49).find("Low Power"), std::string::npos) << screen_line(49);
  ASSERT_EQ(load(lines({":021FFE00EA0FE8"})), 0);
  EXPECT_EQ(ConfigWord, 0x00A);
  EXPECT_NE(screen_text(49).find("Internal RC"), std::string::npos) << screen_line(49);
  // Only the low five bits are taken; the second byte plays no part.
  ASSERT_EQ(load(lines({record(0x1FFE, {0xF5, 0x3C})})), 0);
  EXPECT_EQ(ConfigWord, 0x015);
  // An empty record there holds no configuration byte.
  ASSERT_EQ(load(lines({record(0x1FFE, {})})), 0);
  EXPECT_EQ(ConfigWord, 0x015);
}

TEST_F(HexImageTest, NineUsedWordsGiveTwoRecords) {
  for (int i = 0; i < 9; ++i) CodeBuffer[i] = static_cast<std::uint16_t>(0x100 + i);
  std::string text = save(8);
  EXPECT_EQ(text.substr(0, 9), ":10000000") << text;
  std::size_t second = text.find("\r\n") + 2;
  EXPECT_EQ(text.substr(second, 17), record(16, {0x08, 0x01}) + "\r\n") << text;
}

// With the 12C508's L = 511 the run from word 508 carries on to word 515,
// beyond the device, and the next record is the configuration record.
TEST_F(HexImageTest, RunPassesLastWord) {
  for (int i = 508; i < 516; ++i) CodeBuffer[i] = static_cast<std::uint16_t>(0xC00 + i - 508);
  CodeBuffer[500] = 0x003;
  std::string text = save(511);
  std::vector<int> bytes;
  for (int i = 0; i < 8; ++i) {
    bytes.push_back(i);
    bytes.push_back(0x0C);
  }
  EXPECT_EQ(text, lines({":0000000000", record(1000, {0x03, 0x00}), record(1016, bytes),
                         ":021FFE00EA0FE8", ":00000001FF"}));
}

// An OBJ load can fill all 2048 words; a run is still never carried past word
// 1023, the last one a HEX file can hold, so the file reads back.
TEST_F(HexImageTest, RunStopsAtLastWordOfTheFormat) {
  for (int i = 0; i < CodeBufferSize; ++i) CodeBuffer[i] = static_cast<std::uint16_t>(i & 0x0FFF);
  CodeBuffer[1019] = ErasedWord;
  std::string text = save(1023);
  EXPECT_NE(text.find(record(2040, {0xFC, 0x03, 0xFD, 0x03, 0xFE, 0x03, 0xFF, 0x03})),
            std::string::npos);
  ASSERT_EQ(load(text), 0);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(CodeBuffer[i], i == 1019 ? ErasedWord : i) << i;
  EXPECT_EQ(CodeBuffer[1024], ErasedWord);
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
  std::string text = save(last);
  for (auto& w : CodeBuffer) w = 0;
  ConfigWord = 0;
  ASSERT_EQ(load(text), 0);
  EXPECT_EQ(ConfigWord, 0x013);
  for (int i = 0; i <= last; ++i) ASSERT_EQ(CodeBuffer[i], image[i]) << i;
}

TEST_F(HexImageTest, ChecksumErrorBox) {
  EXPECT_THROW(load(lines({":020000002500D8"})), KeysExhausted);
  EXPECT_EQ(screen_text(20, 20, 25), "┌───────────────────────┐");
  EXPECT_EQ(screen_text(21, 20, 25), "│HEX file checksum error│");
  EXPECT_EQ(attr_at(21, 21), 0x47);
}

TEST_F(HexImageTest, LoadAddressBox) {
  EXPECT_THROW(load(lines({record(0x0800, {0x25, 0x00})})), KeysExhausted);
  EXPECT_EQ(screen_text(11, 10, 40), "│Invalid .HEX file. Load address > 800h│");
  EXPECT_EQ(attr_at(11, 11), 0x47);
}

}  // namespace
