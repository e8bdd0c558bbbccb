// File -> Load on the headless screen: a file that is read replaces the
// image; a refused one shows its box where it belongs and changes nothing.
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "files/load_file.h"
#include "model/model_test_hooks.h"
#include "reader_fixture.h"
#include "support/disk_fixture.h"

namespace {

// Keys for Load of the first name of the list: *.OBJ is the type pop-up's
// first row, *.HEX its second.
std::vector<KeyCode> load_obj_keys() { return {KeyEnter, KeyEnter}; }
std::vector<KeyCode> load_hex_keys() { return {KeyDown, KeyEnter, KeyEnter}; }

std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class LoadCommandTest : public DiskTest {
 protected:
  // Everything a refused load must leave as it was.
  struct State {
    std::vector<std::uint16_t> words;
    std::uint16_t config;
    std::vector<std::uint16_t> user_code;
    std::string current_file;
    std::vector<std::uint16_t> cells;
    bool operator==(const State&) const = default;
  };
  static State state() {
    return {std::vector<std::uint16_t>(CodeBuffer, CodeBuffer + CodeBufferSize), ConfigWord,
            std::vector<std::uint16_t>(UserCode, UserCode + 4), CurrentFile, screen_cells()};
  }
  // A HEX file of words 0 and 1, the configuration word 0x013 and user IDs.
  static std::string good_hex() {
    return hex_lines({hex_record(0, {0x23, 0x01, 0xBC, 0x0A}),
                      hex_record(0x400, {1, 0, 2, 0, 3, 0, 4, 0}), ":021FFE00F30FDF",
                      ":00000001FF"});
  }
};

// Load WORK.OBJ, then OTHER.OBJ whose second word is bad, then Save: the
// refused load left the image alone, so WORK.OBJ is saved as it was.
TEST_F(LoadCommandTest, RefusedObjLoadThenSaveKeepsTheLoadedFile) {
  const std::string work("\x23\x01\xBC\x0A\x45\x03\x67\x08", 8);
  write_file(c("WORK.OBJ"), work);
  write_file(c("OTHER.OBJ"), std::string("\x11\x01\x22\xF2\x33\x03", 6));
  // OTHER.OBJ is listed first.
  start(std::vector<KeyCode>{KeyEnter, KeyDown, KeyEnter} + load_obj_keys() +
        std::vector<KeyCode>{KeyEnter} + keys("y"));
  file_command(1);
  ASSERT_EQ(CurrentFile, c("WORK.OBJ"));
  ASSERT_EQ(CodeBuffer[1], 0xABC);
  State loaded = state();
  file_command(1);
  EXPECT_TRUE(state() == loaded) << screen_dump(0, 12);
  file_command(2);
  EXPECT_EQ(term_keys_left(), 0u);
  EXPECT_EQ(read_file(c("WORK.OBJ")), work);
  EXPECT_EQ(read_file(c("OTHER.OBJ")), std::string("\x11\x01\x22\xF2\x33\x03", 6));
}

// Each refused file shows its message at its place; once the box is closed
// the image, the configuration, the user code, the name, the view and the
// status line are all as the good file left them.
TEST_F(LoadCommandTest, RefusedLoadChangesNothing) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
    int row;
    int col;
    bool obj = false;
  };
  const Case cases[] = {
      {"OBJ", std::string("\x25\x00\x00\x1A", 4), "Invalid .OBJ file", 10, 10, true},
      {"text", "Hello, world.\nThis is not a program.\n", "Invalid .HEX file. No data records", 10,
       10},
      {"NUL bytes", std::string(200, '\0'), "Invalid .HEX file. No data records", 10, 10},
      {"empty", "", "Invalid .HEX file. No data records", 10, 10},
      {"checksum", hex_lines({hex_record(0, {0x25, 0x00}), ":021FFE00EA0FE7"}),
       "HEX file checksum error", 20, 20},
      {"linear 1", hex_lines({":020000040001F9", hex_record(0, {0x25, 0x00})}),
       "Invalid .HEX file. Load address > 800h", 10, 10},
      {"beyond", hex_lines({hex_record(0, {0x25, 0x00}), hex_record(0x808, {0x25, 0x00})}),
       "Invalid .HEX file. Load address > 800h", 10, 10},
  };
  for (const Case& k : cases) {
    for (bool answer : {false, true}) {
      std::filesystem::remove_all(c());
      std::filesystem::create_directory(c());
      reset_device_image();
      CurrentFile.clear();
      write_file(c("GOOD.HEX"), good_hex());
      start(load_hex_keys() + (k.obj ? load_obj_keys() : load_hex_keys()) +
            (answer ? std::vector<KeyCode>{KeyEnter} : std::vector<KeyCode>{}));
      file_command(1);
      ASSERT_EQ(ConfigWord, 0x013) << k.name;
      ASSERT_EQ(UserCode[3], 0x4) << k.name;
      std::filesystem::remove(c("GOOD.HEX"));
      write_file(c(k.obj ? "BAD.OBJ" : "BAD.HEX"), k.text);
      State loaded = state();
      if (!answer) {
        run_until_waiting([] { file_command(1); });
        std::string message = k.message;
        EXPECT_EQ(screen_text(k.row, k.col, 1), "┌") << k.name << "\n" << screen_dump(k.row, 3);
        EXPECT_EQ(box_text(k.row, k.col, message.size() + 1), message + "│") << k.name;
        EXPECT_EQ(attr_at(k.row + 1, k.col + 1), 0x47) << k.name;
      } else {
        file_command(1);
        EXPECT_EQ(term_keys_left(), 0u) << k.name;
        EXPECT_TRUE(state() == loaded) << k.name << "\n" << screen_dump(0, 12);
      }
    }
  }
}

// A HEX file with a configuration record redraws the status line; its user
// IDs, after the selected device's program memory, become the user code.
TEST_F(LoadCommandTest, LoadedHexSetsConfigurationAndUserCode) {
  write_file(c("GOOD.HEX"), good_hex());
  start(load_hex_keys());
  ConfigWord = 0;
  show_status();
  ASSERT_NE(screen_text(49).find("Low Power"), std::string::npos) << screen_line(49);
  file_command(1);
  EXPECT_EQ(ConfigWord, 0x013);
  EXPECT_NE(screen_text(49).find("External RC"), std::string::npos) << screen_line(49);
  EXPECT_EQ(std::vector<std::uint16_t>(UserCode, UserCode + 4),
            (std::vector<std::uint16_t>{1, 2, 3, 4}));
  EXPECT_EQ(CodeBuffer[0x200], ErasedWord);

  // On the 12C509 the same bytes are program words, and the IDs stay.
  DeviceType = Pic12C509;
  for (auto& u : UserCode) u = 0xF;
  start(load_hex_keys());
  file_command(1);
  EXPECT_EQ(CodeBuffer[0x200], 0x001);
  EXPECT_EQ(CodeBuffer[0x203], 0x004);
  EXPECT_EQ(UserCode[0], 0xF);
}

// A file without a configuration record, and every OBJ file, leave the
// configuration word and the status line alone.
TEST_F(LoadCommandTest, LoadWithoutConfigurationLeavesTheStatusLine) {
  write_file(c("WORDS.HEX"), hex_lines({hex_record(0, {0x25, 0x00})}));
  write_file(c("WORDS.OBJ"), std::string("\x25\x00", 2));
  for (const auto& script : {load_hex_keys(), load_obj_keys()}) {
    start(script);
    ConfigWord = 0;
    std::string line = screen_line(49);
    file_command(1);
    EXPECT_EQ(CodeBuffer[0], 0x025);
    EXPECT_EQ(ConfigWord, 0);
    EXPECT_EQ(screen_line(49), line);
  }
}

// A read that fails without a device fault says so, and the load is refused.
TEST_F(LoadCommandTest, ReadFailureWithoutDiskError) {
  write_file(c("GOOD.HEX"), good_hex());
  CodeBuffer[0] = 0x555;
  dos_inject_error(EACCES, DosRead);
  start(load_hex_keys());
  run_until_waiting([] { file_command(1); });
  EXPECT_EQ(box_text(10, 10, 15), "Can't read file") << screen_dump(9, 4);
  EXPECT_EQ(CodeBuffer[0], 0x555);
  EXPECT_TRUE(CurrentFile.empty());
}

// ---- reading by name, as a command line does ----

TEST_F(LoadCommandTest, FormatByTheLastExtension) {
  struct Case {
    const char* name;
    ImageFormat format;
  } cases[] = {
      {"prog.hex", ImageFormat::Hex},      {"PROG.HEX", ImageFormat::Hex},
      {"prog.HeX", ImageFormat::Hex},      {"prog.obj", ImageFormat::Obj},
      {"a.hex.obj", ImageFormat::Obj},     {"dir.hex/prog.obj", ImageFormat::Obj},
      {"prog", ImageFormat::None},         {"prog.txt", ImageFormat::None},
      {"prog.hex.txt", ImageFormat::None}, {"prog.he", ImageFormat::None},
      {"dir.hex/prog", ImageFormat::None}, {"dir.obj\\prog", ImageFormat::None},
      {"prog.hex ", ImageFormat::None},    {"", ImageFormat::None},
      {"prog.ihx", ImageFormat::Hex},      {"PROG.IHX", ImageFormat::Hex},
      {"prog.ih", ImageFormat::None},
  };
  for (const Case& k : cases) EXPECT_EQ(image_format_of(k.name), k.format) << k.name;
}

TEST_F(LoadCommandTest, ReadImageFileByName) {
  write_file(c("good.hex"), good_hex());
  write_file(c("Good.Obj"), std::string("\x45\x03", 2));
  write_file(c("bad.obj"), std::string("\x45\x13", 2));
  write_file(c("prog.txt"), good_hex());
  std::filesystem::create_directory(c("dir.hex"));
  struct Case {
    std::string path;
    int device;
    int injected;       // an errno for the next read, or 0
    FileError problem;  // None: read
    int error;
  } cases[] = {
      {c("good.hex"), Pic12C508, 0, FileError::None, 0},
      {"good.hex", Pic12C508, 0, FileError::None, 0},
      {c("Good.Obj"), Pic12C508, 0, FileError::None, 0},
      {c("bad.obj"), Pic12C508, 0, FileError::ObjBadWord, 0},
      {c("missing.hex"), Pic12C508, 0, FileError::Open, ENOENT},
      {c("dir.hex"), Pic12C508, 0, FileError::Open, EISDIR},
      {c("prog.txt"), Pic12C508, 0, FileError::WrongExtension, 0},
      {c("good.hex"), Pic12C508, EIO, FileError::Read, EIO},
      {c("Good.Obj"), Pic12C508, EACCES, FileError::Read, EACCES},
  };
  for (const Case& k : cases) {
    for (auto& w : CodeBuffer) w = 0x0123;
    dos_clear_injected_error();
    if (k.injected != 0) dos_inject_error(k.injected, DosRead);
    FileImage image;
    FileProblem problem;
    int result = read_image_file(k.path.c_str(), k.device, &image, &problem);
    EXPECT_EQ(CodeBuffer[0], 0x0123) << k.path;
    if (k.problem == FileError::None) {
      EXPECT_EQ(result, 0) << k.path << ": " << static_cast<int>(problem.kind);
      EXPECT_NE(image.words[0], ErasedWord) << k.path;
      continue;
    }
    EXPECT_EQ(result, -1) << k.path;
    EXPECT_EQ(problem.kind, k.problem) << k.path;
    EXPECT_EQ(problem.error, k.error) << k.path;
  }
  // A device fault behind a failed read is left for disk_error_box.
  EXPECT_EQ(CriticalErrorPending, 1);
}

}  // namespace
