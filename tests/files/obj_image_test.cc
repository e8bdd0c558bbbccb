#include "files/obj_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files/stream.h"
#include "model/device_image.h"
#include "reader_fixture.h"

namespace {

class ObjImageTest : public ReaderTest {
 protected:
  void expect_refused(const std::string& bytes) {
    EXPECT_EQ(read_obj(bytes), -1);
    expect_problem(FileError::ObjBadWord, "obj");
  }
  // A loaded OBJ image never brings a configuration word or user IDs.
  void expect_words_only(const Words& words, const std::string& context) const {
    expect_words(words, context);
    EXPECT_FALSE(image_.has_config) << context;
    EXPECT_FALSE(image_.has_user_code) << context;
  }
};

TEST_F(ObjImageTest, Layout) {
  CodeBuffer[0] = 0x025;
  CodeBuffer[1] = 0xA00;
  EXPECT_EQ(save_obj(1), std::string("\x25\x00\x00\x0A", 4));
}

// Line-end bytes are data like any other: no CR is added, none is dropped.
TEST_F(ObjImageTest, LineEndBytesRoundTrip) {
  const std::vector<std::uint16_t> words = {0x00A, 0x00D, 0xD0A, 0xA0D, 0x01A, 0x000, 0xFFF, 0x123};
  Words expected;
  for (std::size_t i = 0; i < words.size(); ++i) {
    CodeBuffer[i] = words[i];
    expected.push_back({static_cast<int>(i), words[i]});
  }
  std::string bytes = save_obj(static_cast<int>(words.size()) - 1);
  ASSERT_EQ(bytes.size(), 2 * words.size());
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x0A\x00\x0D\x00\x0A\x0D\x0D\x0A", 8));
  ASSERT_EQ(read_obj(bytes), 0);
  expect_words_only(expected, "line-end bytes");
}

TEST_F(ObjImageTest, EmptyFileLoadsAnErasedImage) {
  ASSERT_EQ(read_obj(""), 0);
  expect_words_only({}, "empty file");
}

// A refused file is refused as a whole: the words before the bad one are no
// more the file's than the rest.
TEST_F(ObjImageTest, BadFilesAreRefused) {
  const std::vector<std::string> files = {
      std::string("\x25\x00\x00\x0A\x07", 5),  // odd length
      std::string("\x25", 1),
      std::string("\x25\x10\x00\x0A", 4),
      std::string("\x25\x00\x00\x80", 4),
      std::string("\x25\x00\x00\xF0", 4),
      std::string("\x25\x00\x00\xFF", 4),
  };
  for (const std::string& bytes : files) expect_refused(bytes);
}

TEST_F(ObjImageTest, ReadsAtMost2048Words) {
  std::string bytes;
  Words expected;
  for (int i = 0; i < CodeBufferSize; ++i) {
    bytes += static_cast<char>(i & 0xFF);
    bytes += static_cast<char>((i >> 8) & 0x0F);
    expected.push_back({i, static_cast<std::uint16_t>(i & 0x0FFF)});
  }
  bytes += std::string("\xFF\xFF\xFF\xFF", 4);  // would be refused if read
  ASSERT_EQ(bytes.size(), 4100u);
  ASSERT_EQ(read_obj(bytes), 0);
  expect_words_only(expected, "2048 words");
}

// A word above 0x0FFF, as a HEX file may bring, is saved as the 12 bits a
// device would take from it, so the file always reads back.
TEST_F(ObjImageTest, WordAbove12BitsIsSavedAsItsLow12Bits) {
  const std::uint16_t words[] = {0x3FFF, 0xF123, 0xFF25, 0x19FF, 0x0FFF};
  Words expected;
  for (int i = 0; i < 5; ++i) {
    CodeBuffer[i] = words[i];
    expected.push_back({i, static_cast<std::uint16_t>(words[i] & 0x0FFF)});
  }
  std::string bytes = save_obj(4);
  EXPECT_EQ(bytes, std::string("\xFF\x0F\x23\x01\x25\x0F\xFF\x09\xFF\x0F", 10));
  ASSERT_EQ(read_obj(bytes), 0);
  expect_words_only(expected, "above 12 bits");
}

}  // namespace
