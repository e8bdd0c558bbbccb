// The HEX reader and writer against the tools a PIC developer uses: gpasm
// (gputils) makes the files that get loaded, srec_cat (srecord) reads the
// files that get saved.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "files/file_image.h"
#include "files/hex_image.h"
#include "files/stream.h"
#include "model/device_image.h"
#include "model/model_test_hooks.h"
#include "reader_fixture.h"

namespace fs = std::filesystem;

namespace {

bool have_tool(const char* name) {
  std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_all(const fs::path& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

class InteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_device_image();
    std::random_device seed;
    dir_ = fs::temp_directory_path() / ("pic8prog-interop-" + std::to_string(seed()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Runs a command in the scratch directory; its standard error is kept.
  int run(const std::string& command) {
    std::string line = "cd '" + dir_.string() + "' && " + command + " 2>stderr.txt >/dev/null";
    return std::system(line.c_str());
  }
  std::string errors() { return read_all(dir_ / "stderr.txt"); }

  fs::path dir_;
};

// The checked-in programs and the image each one is, as its listing gives it.
struct Program {
  const char* name;  // fixtures/NAME.asm
  const char* chip;  // for gpasm -p
  int device;
  std::uint16_t config;
  std::vector<std::uint16_t> user_code;  // empty: no __IDLOCS
  Words words;
};

Words blink_words() {
  return {{0x000, 0x025}, {0x001, 0xC25}, {0x002, 0x006}, {0x003, 0x066}, {0x004, 0x546},
          {0x005, 0x446}, {0x006, 0xA04}, {0x100, 0x8A5}, {0x101, 0x003}, {0x1FF, 0xC70}};
}

const std::vector<Program>& programs() {
  static const std::vector<Program> list = [] {
    Words block = blink_words();
    for (int i = 0; i < 48; ++i) block.push_back({0x10 + i, static_cast<std::uint16_t>(0xC00 | i)});
    return std::vector<Program>{
        // XT oscillator (1), watchdog on (4), code protection off (8), MCLR internal.
        {"blink508", "12c508", Pic12C508, 0x0D, {}, blink_words()},
        {"ids508", "12c508", Pic12C508, 0x0D, {0x5, 0xA, 0x3, 0xC}, block},
        // Internal RC (2), code protection on, MCLR on pin 4 (0x10).
        {"ids509",
         "12c509",
         Pic12C509,
         0x12,
         {0x1, 0xE, 0x0, 0x7},
         {{0x000, 0x025}, {0x001, 0xC25}, {0x002, 0x006}, {0x200, 0x83C}, {0x3FF, 0xC90}}},
    };
  }();
  return list;
}

// Beside this source file, which the build names by its full path.
fs::path fixture(const std::string& name) {
  return fs::path(__FILE__).parent_path() / "fixtures" / name;
}

// The same file as other editors and systems leave it.
struct Variant {
  const char* name;
  std::string (*make)(const std::string& text);
};

std::string per_line(const std::string& text, const std::string& before, const std::string& after) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out += before + text.substr(start, end - start) + after + "\n";
    start = end + 1;
  }
  return out;
}

const Variant Variants[] = {
    {"as written", [](const std::string& t) { return t; }},
    {"with a BOM", [](const std::string& t) { return "\xEF\xBB\xBF" + t; }},
    {"with blanks at the line ends",
     [](const std::string& t) { return per_line(t, " \t", " \t "); }},
    {"with CR LF", [](const std::string& t) { return per_line(t, "", "\r"); }},
};

class ProgramFileTest : public ReaderTest {
 protected:
  // Reads a HEX text for the program's device and compares what the program is.
  void expect_program(const std::string& text, const Program& p, const std::string& context) {
    ASSERT_EQ(read_hex(text, p.device), 0) << context << ": " << static_cast<int>(problem_.kind);
    EXPECT_TRUE(image_.has_config) << context;
    EXPECT_EQ(image_.config, p.config) << context;
    EXPECT_EQ(image_.has_user_code, !p.user_code.empty()) << context;
    for (std::size_t k = 0; k < p.user_code.size(); ++k) {
      EXPECT_EQ(image_.user_code[k], p.user_code[k]) << context << " ID " << k;
    }
    expect_words(p.words, context);
  }
};

// gpasm's default 32-bit form and -a inhx8m, srec_cat's 64-byte records,
// each as written and as editors leave it: every one loads the program.
TEST_F(ProgramFileTest, CheckedInFilesLoadTheirProgram) {
  for (const Program& p : programs()) {
    std::vector<std::string> files = {std::string(p.name) + ".hex",
                                      std::string(p.name) + "_8m.hex"};
    if (std::string(p.name) == "ids508") files.push_back("ids508_obs64.hex");
    for (const std::string& file : files) {
      std::string text = read_all(fixture(file));
      ASSERT_FALSE(text.empty()) << fixture(file);
      for (const Variant& v : Variants) expect_program(v.make(text), p, file + " " + v.name);
    }
  }
}

// The IDs of one chip are not the other's: on the 12C509 the 12C508's ID
// bytes are its program words 0x200-0x203. A 12C509 program read with the
// 12C508 selected is read as the 12C509's, and says so.
TEST_F(ProgramFileTest, IdsAreTheSelectedDevices) {
  ASSERT_EQ(read_hex(read_all(fixture("ids508.hex")), Pic12C509), 0);
  EXPECT_FALSE(image_.has_user_code);
  EXPECT_FALSE(image_.made_for_12c509);
  EXPECT_EQ(image_.words[0x200], 0x005);
  EXPECT_EQ(image_.words[0x203], 0x00C);
  const Program& p509 = programs()[2];
  ASSERT_EQ(read_hex(read_all(fixture("ids509.hex")), Pic12C508), 0);
  EXPECT_TRUE(image_.made_for_12c509);
  expect_words(p509.words, "ids509.hex on the 12C508");
  for (int k = 0; k < 4; ++k) EXPECT_EQ(image_.user_code[k], p509.user_code[k]);
}

class ToolFileTest : public InteropTest {
 protected:
  // What srec_cat reads from a HEX file, as a program image: words with both
  // bytes 0xFF are gaps, the IDs follow the device's program memory.
  void srec_cat_image(const std::string& file, int device, FileImage* image) {
    ASSERT_EQ(run("srec_cat " + file + " -Intel -fill 0xFF 0 0x2000 -o image.bin -Binary"), 0)
        << errors();
    std::string bin = read_all(dir_ / "image.bin");
    ASSERT_EQ(bin.size(), 0x2000u);
    auto byte = [&](int a) { return static_cast<unsigned char>(bin[static_cast<std::size_t>(a)]); };
    int id_at = device == Pic12C509 ? 0x800 : 0x400;
    clear_file_image(image);
    for (int i = 0; i < 1024; ++i) {
      if (2 * i >= id_at && 2 * i < id_at + 8) continue;
      auto w = static_cast<std::uint16_t>(byte(2 * i) | byte(2 * i + 1) << 8);
      image->words[i] = w == 0xFFFF ? ErasedWord : w;
    }
    for (int k = 0; k < 4; ++k) {
      image->user_code[k] = byte(id_at + 2 * k) & 0xF;
      image->has_user_code = image->has_user_code || byte(id_at + 2 * k) != 0xFF;
    }
    image->config = byte(0x1FFE) & 0x1F;
  }
};

// The programs assembled here, in gpasm's default form, with -a inhx8m, and
// through srec_cat -obs=64, each also with a BOM and blanks: the reader takes
// from every one the words, the configuration and the IDs that srec_cat
// reads from the default form.
TEST_F(ToolFileTest, ReaderLoadsWhatSrecCatReadsFromGpasmFiles) {
  if (!have_tool("gpasm")) GTEST_SKIP() << "gpasm (gputils) is not installed";
  if (!have_tool("srec_cat")) GTEST_SKIP() << "srec_cat (srecord) is not installed";
  for (const Program& p : programs()) {
    std::string asm_name = std::string(p.name) + ".asm";
    write_all(dir_ / asm_name, read_all(fixture(asm_name)));
    std::string chip = p.chip;
    ASSERT_EQ(run("gpasm -p " + chip + " -o a32.hex " + asm_name), 0) << errors();
    ASSERT_EQ(run("gpasm -p " + chip + " -a inhx8m -o a8m.hex " + asm_name), 0) << errors();
    ASSERT_EQ(run("srec_cat a32.hex -Intel -o a64.hex -Intel -obs=64"), 0) << errors();
    ASSERT_EQ(read_all(dir_ / "a32.hex").substr(0, 15), ":020000040000FA");
    FileImage expected;
    srec_cat_image("a32.hex", p.device, &expected);
    for (const char* file : {"a32.hex", "a8m.hex", "a64.hex"}) {
      for (const Variant& v : Variants) {
        std::string context = std::string(p.name) + " " + file + " " + v.name;
        std::string text = v.make(read_all(dir_ / file));
        FileImage image;
        FileProblem problem;
        MemoryInStream in(text);
        ASSERT_EQ(read_hex_image(in, p.device, &image, &problem), 0)
            << context << ": " << static_cast<int>(problem.kind);
        EXPECT_TRUE(image.has_config) << context;
        EXPECT_EQ(image.config, expected.config) << context;
        EXPECT_EQ(image.has_user_code, expected.has_user_code) << context;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(image.user_code[k], expected.user_code[k]) << context;
        for (int i = 0; i < CodeBufferSize; ++i) {
          ASSERT_EQ(image.words[i], expected.words[i]) << context << " word " << i;
        }
      }
    }
    // And what the tools make is the program the checked-in files hold.
    EXPECT_EQ(expected.config, p.config) << p.name;
    EXPECT_EQ(expected.has_user_code, !p.user_code.empty()) << p.name;
    for (std::size_t k = 0; k < p.user_code.size(); ++k) {
      EXPECT_EQ(expected.user_code[k], p.user_code[k]) << p.name << " ID " << k;
    }
    std::vector<std::uint16_t> listed(CodeBufferSize, ErasedWord);
    for (auto [i, w] : p.words) listed[static_cast<std::size_t>(i)] = w;
    for (int i = 0; i < CodeBufferSize; ++i) {
      ASSERT_EQ(expected.words[i], listed[static_cast<std::size_t>(i)]) << p.name << " word " << i;
    }
  }
}

class SrecCatTest : public InteropTest {
 protected:
  // Saves words 0 to last and the user IDs of the live image, lets srec_cat
  // turn the file into an 8 KB binary (gaps as 0xFF) and checks that it
  // holds the same bytes, the IDs where gpasm puts them.
  void check_saved_file(int last, const std::string& allowed_warning) {
    FileImage live;
    take_live_image(&live);
    MemoryOutStream out;
    write_hex_image(out, live, last, DeviceType);
    write_all(dir_ / "saved.hex", out.data);
    ASSERT_EQ(run("srec_cat saved.hex -Intel -fill 0xFF 0 0x2000 -o saved.bin -Binary"), 0)
        << errors();
    std::string warnings = errors();
    if (!allowed_warning.empty() && warnings.find(allowed_warning) != std::string::npos) {
      warnings.erase(0, warnings.find('\n', warnings.find(allowed_warning)) + 1);
    }
    EXPECT_EQ(warnings, "");
    std::string image = read_all(dir_ / "saved.bin");
    ASSERT_EQ(image.size(), 0x2000u);
    for (int i = 0; i <= last; ++i) {
      unsigned w = CodeBuffer[i];
      unsigned low = w == ErasedWord ? 0xFF : w & 0xFF;
      unsigned high = w == ErasedWord ? 0xFF : w >> 8;
      ASSERT_EQ(static_cast<unsigned char>(image[2 * i]), low) << "word " << i;
      ASSERT_EQ(static_cast<unsigned char>(image[2 * i + 1]), high) << "word " << i;
    }
    int id_at = DeviceType == Pic12C509 ? 0x800 : 0x400;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(static_cast<unsigned char>(image[id_at + 2 * k]), UserCode[k]) << "ID " << k;
      EXPECT_EQ(static_cast<unsigned char>(image[id_at + 2 * k + 1]), 0) << "ID " << k;
    }
    unsigned v = ConfigWord + 0x0FE0u;
    EXPECT_EQ(static_cast<unsigned char>(image[0x1FFE]), v & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(image[0x1FFF]), v >> 8);
  }
};

TEST_F(SrecCatTest, ReadsASavedFileWithoutWarnings) {
  if (!have_tool("srec_cat")) GTEST_SKIP() << "srec_cat (srecord) is not installed";
  DeviceType = Pic12C509;
  for (int i = 0; i < 1024; ++i) {
    if (i % 13 < 9) CodeBuffer[i] = static_cast<std::uint16_t>((i * 37) & 0x0FFF);
  }
  CodeBuffer[0] = 0xC25;
  CodeBuffer[1023] = 0xC70;
  ConfigWord = 0x01D;
  UserCode[1] = 0x7;
  check_saved_file(1023, "");
}

// With word 0 erased the file starts with an empty data record at address 0;
// srec_cat names it in a warning and reads the rest the same.
TEST_F(SrecCatTest, EmptyFirstRecordIsTheOnlyWarning) {
  if (!have_tool("srec_cat")) GTEST_SKIP() << "srec_cat (srecord) is not installed";
  CodeBuffer[1] = 0xA00;
  CodeBuffer[2] = 0xC07;
  CodeBuffer[5] = 0x123;
  UserCode[2] = 0x0;
  check_saved_file(5, "empty data record ignored");
}

}  // namespace
