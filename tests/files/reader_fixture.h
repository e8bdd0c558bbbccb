#pragma once
// What the HEX and OBJ reader tests share: a scratch image for every read,
// the check that a read never touches the live image, and record lines built
// here independently of the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "files/file_image.h"
#include "files/hex_image.h"
#include "files/obj_image.h"
#include "files/stream.h"
#include "model/device_image.h"
#include "model/model_test_hooks.h"

using Words = std::vector<std::pair<int, std::uint16_t>>;

// An Intel HEX record line with its checksum, without the line end.
inline std::string hex_record(int address, const std::vector<int>& bytes, int type = 0) {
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

// Lines, each with CR LF after it.
inline std::string hex_lines(const std::vector<std::string>& records) {
  std::string text;
  for (const auto& r : records) text += r + "\r\n";
  return text;
}

class ReaderTest : public ::testing::Test {
 protected:
  // The live image starts with a pattern of its own, so that a reader that
  // wrote to it, erased it or set its configuration or IDs would show.
  void SetUp() override {
    reset_device_image();
    for (int i = 0; i < CodeBufferSize; ++i)
      CodeBuffer[i] = static_cast<std::uint16_t>(0x0100 + i % 7);
    ConfigWord = 0x015;
    for (int k = 0; k < 4; ++k) UserCode[k] = static_cast<std::uint16_t>(k + 1);
  }

  // Each read goes into image_ (and problem_ when refused); the live image
  // must come out exactly as it went in.
  int read_hex(const std::string& text, int device = Pic12C508) {
    return read_into([&] {
      MemoryInStream in(text);
      return read_hex_image(in, device, &image_, &problem_);
    });
  }
  int read_obj(const std::string& bytes) {
    return read_into([&] {
      MemoryInStream in(bytes);
      return read_obj_image(in, &image_, &problem_);
    });
  }

  // Words 0 to last and the configuration word of the live image as the
  // writers save them; the user IDs only when asked for, as the worked lines
  // have none.
  static std::string save_hex(int last, int device = Pic12C508, bool with_ids = false) {
    return saved(write_hex_image, last, device, with_ids);
  }
  static std::string save_obj(int last) { return saved(write_obj_image, last, Pic12C508, false); }

  // The whole scratch image must hold these words and erased words elsewhere.
  void expect_words(const Words& words, const std::string& context) const {
    std::vector<std::uint16_t> expected(CodeBufferSize, ErasedWord);
    for (auto [i, w] : words) expected[static_cast<std::size_t>(i)] = w;
    for (int i = 0; i < CodeBufferSize; ++i) {
      ASSERT_EQ(image_.words[i], expected[static_cast<std::size_t>(i)])
          << "word " << i << " of " << context;
    }
  }
  void expect_problem(FileError kind, const std::string& context) const {
    EXPECT_EQ(problem_.kind, kind) << context;
    EXPECT_EQ(problem_.error, 0) << context;
  }

  // A HEX file the reader must refuse for this reason.
  void expect_hex_refused(const std::string& text, FileError kind, int device = Pic12C508) {
    EXPECT_EQ(read_hex(text, device), -1) << text;
    expect_problem(kind, text);
  }

  FileImage image_{};
  FileProblem problem_;

 private:
  static std::string saved(void (*write)(OutStream&, const FileImage&, int, int), int last,
                           int device, bool with_ids) {
    static FileImage live;
    take_live_image(&live);
    live.has_user_code = with_ids;
    MemoryOutStream out;
    write(out, live, last, device);
    return out.data;
  }

  template <typename Read>
  int read_into(Read read) {
    std::vector<std::uint16_t> before(CodeBuffer, CodeBuffer + CodeBufferSize);
    std::uint16_t config = ConfigWord;
    std::uint16_t ids[4] = {UserCode[0], UserCode[1], UserCode[2], UserCode[3]};
    // Whatever the scratch image held before, the read must fill all of it.
    for (auto& w : image_.words) w = 0x0123;
    image_.config = 0x1F;
    image_.has_config = true;
    for (auto& u : image_.user_code) u = 0x7;
    image_.has_user_code = true;
    image_.made_for_12c509 = true;
    problem_ = FileProblem{};
    int result = read();
    EXPECT_TRUE(std::vector<std::uint16_t>(CodeBuffer, CodeBuffer + CodeBufferSize) == before)
        << "the read changed CodeBuffer";
    EXPECT_EQ(ConfigWord, config) << "the read changed ConfigWord";
    for (int k = 0; k < 4; ++k) EXPECT_EQ(UserCode[k], ids[k]) << "the read changed UserCode";
    return result;
  }
};
