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

#include "ui/status.h"
#include "files/hex_image.h"
#include "files/stream.h"
#include "model/device_image.h"
#include "platform/window/window.h"
#include "support/program_support.h"
#include "support/screen_support.h"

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
    start_screen();
    open_status_line();
    std::random_device seed;
    dir_ = fs::temp_directory_path() / ("pic8prog-interop-" + std::to_string(seed()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    StatusLine = NoWindow;
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Runs a command in the scratch directory; its standard error is kept.
  int run(const std::string& command) {
    std::string line = "cd '" + dir_.string() + "' && " + command + " 2>stderr.txt >/dev/null";
    return std::system(line.c_str());
  }
  std::string errors() { return read_all(dir_ / "stderr.txt"); }

  static int load(const std::string& text) {
    MemoryInStream in(text);
    return read_hex_image(in);
  }

  fs::path dir_;
};

// XT oscillator (1), watchdog on (4), code protection off (8), MCLR internal.
const char* const Program =
    "        #include <p12c508.inc>\n"
    "        __CONFIG _CP_OFF & _WDT_ON & _XT_OSC & _MCLRE_OFF\n"
    "        org     0\n"
    "start   movwf   OSCCAL\n"
    "        movlw   0x25\n"
    "        tris    GPIO\n"
    "        clrf    GPIO\n"
    "loop    bsf     GPIO, 2\n"
    "        bcf     GPIO, 2\n"
    "        goto    loop\n"
    "        org     0x100\n"
    "        retlw   0xA5\n"
    "        sleep\n"
    "        org     0x1FF\n"
    "        movlw   0x70\n"
    "        end\n";

const std::uint16_t ProgramWords[][2] = {
    {0x000, 0x025}, {0x001, 0xC25}, {0x002, 0x006}, {0x003, 0x066}, {0x004, 0x546},
    {0x005, 0x446}, {0x006, 0xA04}, {0x100, 0x8A5}, {0x101, 0x003}, {0x1FF, 0xC70},
};

TEST_F(InteropTest, LoadsWhatGpasmAssembles) {
  if (!have_tool("gpasm")) GTEST_SKIP() << "gpasm (gputils) is not installed";
  write_all(dir_ / "blink.asm", Program);
  ASSERT_EQ(run("gpasm -p 12c508 -a inhx8m -o blink.hex blink.asm"), 0) << errors();
  ConfigWord = 0;
  ASSERT_EQ(load(read_all(dir_ / "blink.hex")), 0);
  EXPECT_EQ(ConfigWord, 0x0D);
  std::uint16_t expected[CodeBufferSize];
  for (auto& w : expected) w = ErasedWord;
  for (const auto& pw : ProgramWords) expected[pw[0]] = pw[1];
  for (int i = 0; i < CodeBufferSize; ++i) ASSERT_EQ(CodeBuffer[i], expected[i]) << "word " << i;
}

// gpasm's default is the 32-bit form, which starts with an extended linear
// address record; such a record ends the reading, so nothing is loaded.
TEST_F(InteropTest, Gpasm32BitFileLoadsNothing) {
  if (!have_tool("gpasm")) GTEST_SKIP() << "gpasm (gputils) is not installed";
  write_all(dir_ / "blink.asm", Program);
  ASSERT_EQ(run("gpasm -p 12c508 -o blink.hex blink.asm"), 0) << errors();
  std::string text = read_all(dir_ / "blink.hex");
  ASSERT_EQ(text.substr(0, 15), ":020000040000FA");
  ConfigWord = 0x00A;
  ASSERT_EQ(load(text), 0);
  EXPECT_EQ(ConfigWord, 0x00A);
  for (int i = 0; i < CodeBufferSize; ++i) ASSERT_EQ(CodeBuffer[i], ErasedWord) << "word " << i;
}

class SrecCatTest : public InteropTest {
 protected:
  // Saves words 0 to last, lets srec_cat turn the file into an 8 KB binary
  // (gaps as 0xFF) and checks that it holds the same bytes.
  void check_saved_file(int last, const std::string& allowed_warning) {
    MemoryOutStream out;
    write_hex_image(out, last);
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
  check_saved_file(1023, "");
}

// With word 0 erased the file starts with an empty data record at address 0;
// srec_cat names it in a warning and reads the rest the same.
TEST_F(SrecCatTest, EmptyFirstRecordIsTheOnlyWarning) {
  if (!have_tool("srec_cat")) GTEST_SKIP() << "srec_cat (srecord) is not installed";
  CodeBuffer[1] = 0xA00;
  CodeBuffer[2] = 0xC07;
  CodeBuffer[5] = 0x123;
  check_saved_file(5, "empty data record ignored");
}

}  // namespace
