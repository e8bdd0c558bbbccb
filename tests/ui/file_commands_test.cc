/*
 * Runs the commands Load, Save, Save As, Chdir and Chdrive, numbered 1 to 5 for file_command,
 * against a disk, a screen and a keyboard that the test controls. A test either queues all the
 * keys a command needs and checks what it left behind, or queues fewer, lets run_until_waiting
 * stop it at its next wait for a key and reads the box or list on the screen. The commands work on
 * globals such as CurrentFile, CodeBuffer and DeviceType, so loops over several cases set what
 * they need again before a command.
 */
#include "ui/file_commands.h"

#include <sys/stat.h>

#include <new>

#include "app/app_test_hooks.h"
#include "app/command_loop.h"
#include "files/hex_image.h"
#include "files/obj_image.h"
#include "files/save_file.h"
#include "files/stream.h"
#include "model/model_test_hooks.h"
#include "platform/window/window_test_hooks.h"
#include "support/disk_fixture.h"
#include "ui/message_box.h"

namespace {

// Adds to DiskTest what several tests share. The helpers work on the same globals as the commands,
// so their place in a test matters: sample_hex, for one, overwrites CodeBuffer and then erases it.
class FileCommandsTest : public DiskTest {
 protected:
  // What a save of the live image's words 0 to last writes with writer.
  static std::string saved_image(ImageWriter writer, int last) {
    // Refilled on each call from the image as it stands then, so CodeBuffer and DeviceType have to
    // be set before. The caller names the last word itself: to match a real save it must be the
    // last used one, which is 0 when only word 0 is used.
    static FileImage live;
    take_live_image(&live);
    MemoryOutStream out;
    writer(out, live, last, DeviceType);
    return out.data;
  }
  // The HEX text of an image whose words 0 and 1 are 0x123 and 0xABC.
  static std::string sample_hex() {
    CodeBuffer[0] = 0x123;
    CodeBuffer[1] = 0xABC;
    std::string text = saved_image(write_hex_image, 1);
    // Back to an erased image, so that a test which later finds 0x123 in word 0 knows that Load
    // put it there.
    reset_device_image();
    return text;
  }
  // One used word, so that there is something to save.
  static void use_word_zero() { CodeBuffer[0] = 0x123; }

  static std::string current_dir() {
    std::string dir;
    EXPECT_EQ(dos_get_dir(&dir), 0);
    return dir;
  }

  // The current directory pic, which lock makes unlistable before each
  // command: Load says so; Chdir says so and offers ".." to leave it.
  void expect_unlistable_pic_said(void (*lock)()) {
    std::filesystem::create_directory(c("pic"));
    ASSERT_EQ(dos_change_dir("pic"), 0);
    lock();
    start({KeyEnter});
    run_until_waiting([] { file_command(1); });
    EXPECT_EQ(box_text(10, 10, 20), "Can't read directory") << screen_dump(9, 4);
    lock();
    start({KeyEnter, KeyEnter, KeyEsc});  // the message, "..", then Esc at the root
    file_command(4);
    EXPECT_EQ(current_dir(), c());
    EXPECT_EQ(term_keys_left(), 0u);
  }
};

// ---- Save ----

TEST_F(FileCommandsTest, SaveRightAfterStartUpHasNoFile) {
  use_word_zero();
  run_until_waiting([] { file_command(2); });
  EXPECT_EQ(box_text(10, 10, 18), "File not specified") << screen_dump(9, 4);
  EXPECT_TRUE(listing(c()).empty());
}

// The typed name ends up in upper case in CurrentFile and on the disk, and its extension picks the
// format. An empty content in the table stands for HEX, whose text comes from write_hex_image; for
// OBJ the bytes are given: word 0x123 is stored low byte first, as 23 01.
TEST_F(FileCommandsTest, SaveAsTakesHexAndObjNames) {
  struct Case {
    const char* typed;
    const char* current_file;
    std::string content;
  } cases[] = {
      {"prog.hex\r", "PROG.HEX", ""},
      {"prog.obj\r", "PROG.OBJ", std::string("\x23\x01", 2)},
      {"Prog.Hex\x1b", "PROG.HEX", ""},  // Esc takes the text as typed
  };
  for (const auto& k : cases) {
    std::filesystem::remove_all(c());
    std::filesystem::create_directory(c());
    reset_device_image();
    use_word_zero();
    start(keys(k.typed));
    file_command(3);
    EXPECT_EQ(CurrentFile, k.current_file) << k.typed;
    EXPECT_EQ(listing(c()), std::vector<std::string>{k.current_file}) << k.typed;
    std::string saved = read_file(c(k.current_file));
    if (k.content.empty()) {
      EXPECT_EQ(saved, saved_image(write_hex_image, 0)) << k.typed;
    } else {
      EXPECT_EQ(saved, k.content) << k.typed;
    }
    EXPECT_EQ(term_keys_left(), 0u) << k.typed;
  }
}

// A name is checked before it is stored, so a refusal leaves CurrentFile at KEEP.HEX and nothing
// on the disk. The extension has to be complete and at the end: prog.he and prog.hex.bak fail, and
// so does an empty answer.
TEST_F(FileCommandsTest, SaveAsRefusesOtherNames) {
  for (const char* typed :
       {"prog\r", "prog.txt\r", "prog.he\r", "..\\x.hex\r", "prog.hex.bak\r", "\r"}) {
    CurrentFile = "KEEP.HEX";
    use_word_zero();
    start(keys(typed));
    run_until_waiting([] { file_command(3); });
    EXPECT_EQ(box_text(11, 11, 25), "File must be .HEX or .OBJ") << typed << "\n"
                                                                 << screen_dump(10, 4);
    EXPECT_EQ(CurrentFile, "KEEP.HEX") << typed;
    EXPECT_TRUE(listing(c()).empty()) << typed;
  }
}

// Only the last part of the path is turned into upper case. Where the file system tells cases
// apart, SRC/PROG.HEX would name a directory that does not exist.
TEST_F(FileCommandsTest, SaveAsKeepsTheCaseOfTypedDirectories) {
  std::filesystem::create_directory(c("src"));
  use_word_zero();
  start(keys("src/prog.hex\r"));
  file_command(3);
  EXPECT_EQ(CurrentFile, "src/PROG.HEX");
  EXPECT_TRUE(std::filesystem::exists(c("src/PROG.HEX")));
}

// Save As stores the accepted name first and saves afterwards, so PROG.HEX stays the current file
// even though nothing is written.
TEST_F(FileCommandsTest, SaveAsWithAnEmptyImageKeepsTheName) {
  start(keys("prog.hex\r"));
  run_until_waiting([] { file_command(3); });
  EXPECT_EQ(CurrentFile, "PROG.HEX");
  EXPECT_EQ(box_text(10, 10, 15), "Nothing to save") << screen_dump(9, 4);
  EXPECT_TRUE(listing(c()).empty());
}

TEST_F(FileCommandsTest, OnlyTheDevicesWordsCount) {
  CurrentFile = "PROG.HEX";
  // Zero differs from the erased value, so both words count as used, but they lie beyond words 0
  // to 511 of the Pic12C508. For that device the image is empty.
  CodeBuffer[512] = 0x000;
  CodeBuffer[1023] = 0x000;
  DeviceType = Pic12C508;
  run_until_waiting([] { file_command(2); });
  EXPECT_EQ(box_text(10, 10, 15), "Nothing to save");
  EXPECT_TRUE(listing(c()).empty());

  // The 12C509 has them: words 0 to 1023 are written.
  start();
  DeviceType = Pic12C509;
  CurrentFile = "PROG.OBJ";
  file_command(2);
  // The last used word is 1023, so 1024 words of two bytes are written, with the erased ones in
  // between: 2048 bytes.
  EXPECT_EQ(read_file(c("PROG.OBJ")).size(), 2048u);
}

TEST_F(FileCommandsTest, SaveNeedsAHexOrObjExtension) {
  use_word_zero();
  CurrentFile = "PROG.TXT";
  run_until_waiting([] { file_command(2); });
  EXPECT_EQ(box_text(11, 11, 25), "File must be .HEX or .OBJ") << screen_dump(10, 4);
  EXPECT_TRUE(listing(c()).empty());
  // test.hex selects HEX as TEST.HEX does.
  start();
  CurrentFile = "test.hex";
  EXPECT_EQ(save_image(CurrentFile), 0);
  EXPECT_EQ(read_file(c("test.hex"))[0], ':');
}

// Only y and Y replace the file; Enter and Esc count as no. Each answer takes two runs: the first
// has no key and stops at the question, the second gets the answer.
TEST_F(FileCommandsTest, OverwriteQuestion) {
  struct Case {
    const char* answer;
    bool replaced;
  } cases[] = {{"y", true}, {"Y", true}, {"n", false}, {"\r", false}, {"\x1b", false}};
  for (const auto& k : cases) {
    write_file(c("PROG.HEX"), "old");
    use_word_zero();
    CurrentFile = "PROG.HEX";
    start();
    run_until_waiting([] { file_command(2); });
    EXPECT_EQ(box_text(10, 10, 20), "Write over PROG.HEX?") << screen_dump(9, 4);

    start(keys(k.answer));
    file_command(2);
    EXPECT_EQ(read_file(c("PROG.HEX")) != "old", k.replaced) << "answer " << k.answer;
    EXPECT_EQ(listing(c()), std::vector<std::string>{"PROG.HEX"});
  }
}

// The part of the path built here is 64 characters long, too long to be shown whole. Three dots
// and the last 51 characters of the name remain, and with the words around them the line has 11 +
// 3 + 51 + 1 = 66 characters.
TEST_F(FileCommandsTest, LongNameInTheQuestionIsShortenedFromTheLeft) {
  std::string dir = c("a_directory_with_a_long_name/and_another_level_below_it");
  std::filesystem::create_directories(dir);
  write_file(dir + "/PROG.HEX", "old");
  use_word_zero();
  CurrentFile = dir + "/PROG.HEX";
  run_until_waiting([] { file_command(2); });
  std::string shown = "Write over ..." + CurrentFile.substr(CurrentFile.size() - 51) + "?";
  EXPECT_EQ(box_text(10, 10, shown.size()), shown) << screen_dump(9, 4);
}

// The save tries out the directory by making a scratch entry in it. When that name is taken, by a
// file or by a directory, save_image returns -1 without a message and does not create PROG.HEX.
TEST_F(FileCommandsTest, ScratchNameInTheWayEndsTheSaveSilently) {
  for (bool as_directory : {false, true}) {
    std::filesystem::remove_all(c());
    std::filesystem::create_directory(c());
    if (as_directory) {
      std::filesystem::create_directory(c("tqwzvo3"));
    } else {
      write_file(c("tqwzvo3"), "");
    }
    use_word_zero();
    CurrentFile = "PROG.HEX";
    start();
    auto before = screen_cells();
    EXPECT_EQ(save_image(CurrentFile), -1);  // no key asked for
    EXPECT_TRUE(screen_cells() == before);
    EXPECT_EQ(listing(c()), std::vector<std::string>{"tqwzvo3"});
  }
}

// The fault hits the making of the scratch directory, before PROG.HEX is created. EACCES and
// ENOSPC have a message of their own; EMLINK gets the general one.
TEST_F(FileCommandsTest, DirectoryThatRefusesTheDiskTestIsSaid) {
  struct Case {
    int err;
    std::string message;
  } cases[] = {
      {EACCES, "No permission in directory"},
      {ENOSPC, "Disk full, file not saved"},
      {EMLINK, "Write failed, file not saved"},
  };
  for (const auto& k : cases) {
    use_word_zero();
    CurrentFile = "PROG.HEX";
    start();
    dos_inject_error(k.err, DosMakeDir);
    run_until_waiting([] { file_command(2); });
    EXPECT_EQ(box_text(10, 10, k.message.size()), k.message) << k.err << "\n" << screen_dump(9, 4);
    EXPECT_TRUE(listing(c()).empty()) << k.err;
  }
}

TEST_F(FileCommandsTest, ReadOnlyFileIsKept) {
  write_file(c("PROG.HEX"), "old");
  // Replacing a file by a rename needs write permission on the directory, not on the file, so mode
  // 0444 would not stop the save by itself. The save has to look at the file's own mode, and a yes
  // to the question does not override it.
  chmod(c("PROG.HEX").c_str(), 0444);
  use_word_zero();
  CurrentFile = "PROG.HEX";
  start(keys("y"));
  run_until_waiting([] { file_command(2); });
  EXPECT_EQ(box_text(10, 10, 17), "File is read only") << screen_dump(9, 4);
  EXPECT_EQ(read_file(c("PROG.HEX")), "old");
  EXPECT_EQ(listing(c()), std::vector<std::string>{"PROG.HEX"});
}

TEST_F(FileCommandsTest, MissingDirectory) {
  use_word_zero();
  CurrentFile = "NODIR/PROG.HEX";
  run_until_waiting([] { file_command(2); });
  EXPECT_EQ(box_text(10, 10, 17), "No such directory") << screen_dump(9, 4);
  EXPECT_TRUE(listing(c()).empty());
}

// The new content goes to a file of its own, is flushed and takes the name PROG.HEX by a rename at
// the end. A fault at one of these steps therefore leaves the old file whole, and the listing
// shows that the unfinished one is removed.
TEST_F(FileCommandsTest, SaveFailingHalfwayKeepsTheOldFile) {
  struct Case {
    DosCall call;
    int err;
    const char* message;
  } cases[] = {
      {DosWrite, EIO, "Disk error"},
      {DosWrite, ENOSPC, "Disk full, file not saved"},
      {DosFlush, EROFS, "Disk is write protected"},
      {DosRename, EACCES, "No permission in directory"},
      {DosRename, EBUSY, "Write failed, file not saved"},
  };
  for (const auto& k : cases) {
    write_file(c("PROG.HEX"), "old");
    use_word_zero();
    CurrentFile = "PROG.HEX";
    start(keys("y"));
    dos_inject_error(k.err, k.call);
    run_until_waiting([] { file_command(2); });
    std::string message = k.message;
    EXPECT_EQ(box_text(10, 10, message.size()), message) << "call " << k.call << "\n"
                                                         << screen_dump(9, 4);
    EXPECT_EQ(read_file(c("PROG.HEX")), "old") << "call " << k.call;
    EXPECT_EQ(listing(c()), std::vector<std::string>{"PROG.HEX"}) << "call " << k.call;
  }
}

// Each refused save names its cause; the file, if any, is as it was.
TEST_F(FileCommandsTest, EachRefusedSaveSaysWhy) {
  struct Case {
    const char* what;
    const char* name;
    DosCall call;
    int err;
    std::string message;
  } cases[] = {
      {"read-only file", "RO.HEX", DosAnyCall, 0, "File is read only"},
      {"FIFO", "PIPE.HEX", DosAnyCall, 0, "Not a regular file"},
      {"directory", "DIR.HEX", DosAnyCall, 0, "Not a regular file"},
      {"no directory", "NODIR/PROG.HEX", DosAnyCall, 0, "No such directory"},
      {"directory refuses", "PROG.HEX", DosCreate, EACCES, "No permission in directory"},
      {"disk full", "PROG.HEX", DosWrite, ENOSPC, "Disk full, file not saved"},
  };
  write_file(c("RO.HEX"), "old");
  chmod(c("RO.HEX").c_str(), 0444);
  // Opening a FIFO for writing waits for a reader, and there is none here, so the save has to find
  // out the kind of file before it opens it.
  mkfifo(c("PIPE.HEX").c_str(), 0644);
  std::filesystem::create_directory(c("DIR.HEX"));
  auto before = listing(c());
  for (const auto& k : cases) {
    use_word_zero();
    CurrentFile = k.name;
    // A name that does not exist brings no question. A y queued for it would be taken by the
    // message box as its key, and the command would end instead of waiting with the message on the
    // screen.
    start(dos_exists(k.name) ? keys("y") : std::vector<KeyCode>{});  // yes to the question
    if (k.err != 0) dos_inject_error(k.err, k.call);
    run_until_waiting([] { file_command(2); });
    EXPECT_EQ(box_text(10, 10, k.message.size()), k.message) << k.what << "\n" << screen_dump(9, 4);
    EXPECT_EQ(listing(c()), before) << k.what;
  }
  EXPECT_EQ(read_file(c("RO.HEX")), "old");
}

TEST_F(FileCommandsTest, DirectoryWithoutWritePermissionIsSaid) {
  // Root is not held back by permission bits, so the body runs as a normal user. Mode 0555 lets
  // the directory be listed and entered but takes no new entries.
  as_normal_user([&] {
    std::filesystem::create_directory(c("ro"));
    chmod(c("ro").c_str(), 0555);
    use_word_zero();
    CurrentFile = "ro/PROG.HEX";
    run_until_waiting([] { file_command(2); });
    EXPECT_EQ(box_text(10, 10, 26), "No permission in directory") << screen_dump(9, 4);
  });
}

// A rename onto PROG.HEX itself would put a plain file in place of the link, so the save has to
// work on the link's target, and leave nothing else beside either.
TEST_F(FileCommandsTest, SaveThroughALinkKeepsTheLink) {
  write_file(d("real.hex"), "old");
  symlink(d("real.hex").c_str(), c("PROG.HEX").c_str());
  use_word_zero();
  CurrentFile = "PROG.HEX";
  start(keys("y"));
  EXPECT_EQ(save_image(CurrentFile), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(c("PROG.HEX")));
  EXPECT_EQ(read_file(d("real.hex")).substr(0, 1), ":");
  EXPECT_EQ(listing(c()), std::vector<std::string>{"PROG.HEX"});
  EXPECT_EQ(listing(d()), std::vector<std::string>{"real.hex"});
}

// Save As low.obj beside low.obj: the typed name becomes LOW.OBJ, which is
// that file, as on DOS; the question names it and the answer decides.
TEST_F(FileCommandsTest, SaveAsInAnotherCaseWritesOverThatFile) {
  // The first run stops at the question; the second types the name again and answers it.
  // CurrentFile becomes LOW.OBJ even after a no, because the name is stored before the save asks.
  for (bool yes : {false, true}) {
    write_file(c("low.obj"), "old");
    use_word_zero();
    start(keys("low.obj\r"));
    run_until_waiting([] { file_command(3); });
    EXPECT_EQ(box_text(10, 10, 19), "Write over low.obj?") << screen_dump(9, 4);
    start(keys(yes ? "low.obj\ry" : "low.obj\rn"));
    file_command(3);
    EXPECT_EQ(CurrentFile, "LOW.OBJ");
    EXPECT_EQ(listing(c()), std::vector<std::string>{"low.obj"});
    EXPECT_EQ(read_file(c("low.obj")), yes ? std::string("\x23\x01", 2) : "old") << yes;
  }
}

// Out of memory in the middle of a command: the command ends with the
// message, the save under way is abandoned with the old file whole, and the
// program goes on with the image as it was.
TEST_F(FileCommandsTest, OutOfMemoryEndsTheCommandNotTheProgram) {
  reset_menus();
  write_file(c("PROG.HEX"), "old");
  use_word_zero();
  CurrentFile = "PROG.HEX";
  start(keys("fsy"));
  // Throwing at the first write hits the save when its own file is already open, the point where a
  // handle and a half-written file could be left behind.
  dos_set_call_hook([](DosCall call) {
    if (call == DosWrite) throw std::bad_alloc();
  });
  EXPECT_THROW(command_loop(), KeysExhausted);  // waiting on the message
  dos_set_call_hook(nullptr);
  EXPECT_EQ(box_text(9, 12, 17), "NOT ENOUGH MEMORY") << screen_dump(8, 5);
  EXPECT_EQ(read_file(c("PROG.HEX")), "old");
  EXPECT_EQ(listing(c()), std::vector<std::string>{"PROG.HEX"});
  EXPECT_EQ(CodeBuffer[0], 0x123);
  // The handle of the abandoned save is free again: the next save works.
  start(keys("y"));
  EXPECT_EQ(save_image(CurrentFile), 0);
  EXPECT_EQ(read_file(c("PROG.HEX")).substr(0, 1), ":");
}

TEST_F(FileCommandsTest, WriteProtectedDiskFailsTheDiskTest) {
  use_word_zero();
  CurrentFile = "PROG.HEX";
  dos_inject_error(EROFS, DosMakeDir);
  run_until_waiting([] { file_command(2); });
  EXPECT_EQ(box_text(10, 10, 23), "Disk is write protected") << screen_dump(9, 4);
}

// ---- Load ----

// Keys for Load of the first name of the list: *.HEX is the pop-up's second row.
std::vector<KeyCode> load_hex_keys() { return {KeyDown, KeyEnter, KeyEnter}; }

TEST_F(FileCommandsTest, LoadSetsTheFullPathAndTheViewTitle) {
  std::filesystem::create_directory(c("pic"));
  write_file(c("pic/TEST.HEX"), sample_hex());
  ASSERT_EQ(dos_change_dir("pic"), 0);
  start(load_hex_keys());
  file_command(1);
  EXPECT_EQ(CurrentFile, c("pic") + "/TEST.HEX");
  EXPECT_TRUE(wn_valid(MemoryView));
  EXPECT_EQ(CodeBuffer[0], 0x123);
  EXPECT_EQ(CodeBuffer[1], 0xABC);
  EXPECT_NE(screen_text(5, 3, 72).find("TEST.HEX"), std::string::npos) << screen_dump(5, 1);
}

TEST_F(FileCommandsTest, LoadWorksInADeepDirectory) {
  std::string deep = c("projects/microchip/pic12c508/firmware/release");
  std::filesystem::create_directories(deep);
  write_file(deep + "/TEST.HEX", sample_hex());
  ASSERT_EQ(dos_change_dir("projects/microchip/pic12c508/firmware/release"), 0);
  ASSERT_GT(deep.size(), 43u);
  start(load_hex_keys());
  file_command(1);
  EXPECT_EQ(CurrentFile, deep + "/TEST.HEX");
  EXPECT_EQ(CodeBuffer[0], 0x123);
  // Saved back to the whole name.
  CodeBuffer[0] = 0x456;
  start(keys("y"));
  file_command(2);
  // Loading again proves where the save went: had it missed this file, the load would bring back
  // 0x123 from the old content.
  start(load_hex_keys());
  file_command(1);
  EXPECT_EQ(CodeBuffer[0], 0x456);
}

TEST_F(FileCommandsTest, LoadOfAnObjFile) {
  // Two bytes make a word, the low one first: 45 03 gives 0x345 and FF 0F gives 0xFFF.
  write_file(c("WORDS.OBJ"), std::string("\x45\x03\xFF\x0F", 4));
  start({KeyEnter, KeyEnter});
  file_command(1);
  EXPECT_EQ(CurrentFile, c("WORDS.OBJ"));
  EXPECT_EQ(CodeBuffer[0], 0x345);
  EXPECT_EQ(CodeBuffer[1], 0xFFF);
}

TEST_F(FileCommandsTest, LoadOfALongNameOpensTheRealFile) {
  write_file(c("firmware_release_candidate.hex"), sample_hex());
  start(load_hex_keys());
  file_command(1);
  EXPECT_EQ(CurrentFile, c("firmware_release_candidate.hex"));
  EXPECT_EQ(CodeBuffer[0], 0x123);
  // The title is the name the list showed.
  EXPECT_NE(screen_text(5, 3, 72).find("firmwa~1.hex"), std::string::npos) << screen_dump(5, 1);
}

// A UTF-8 name shows in the screen's own characters: é is one cell of code
// page 437, in the list and in the view's title, and the file opened is the
// real one.
TEST_F(FileCommandsTest, LoadShowsAUtf8NameInTheScreensCharacters) {
  // The é takes two bytes in UTF-8, C3 A9, but one cell on the screen, so a width counted in bytes
  // would be one too large.
  const std::string name = "caf\xC3\xA9.hex";
  write_file(c(name), sample_hex());
  start({KeyDown, KeyEnter});  // *.HEX, then the list waits
  run_until_waiting([] { file_command(1); });
  // The list's first row, at (13, 11).
  EXPECT_EQ(screen_text(13, 11, 9), "caf\xC3\xA9.hex ") << screen_dump(10, 6);
  EXPECT_EQ(char_at(13, 14), 0x82);

  start(load_hex_keys());
  file_command(1);
  EXPECT_EQ(CurrentFile, c(name));
  EXPECT_EQ(CodeBuffer[0], 0x123);
  std::string title = screen_text(5, 3, 72);
  EXPECT_NE(title.find("caf\xC3\xA9.hex"), std::string::npos) << screen_dump(5, 1);
}

// After Save As the view's title names the file the image now belongs to.
TEST_F(FileCommandsTest, SaveAsRetitlesTheView) {
  const std::string hex = sample_hex();
  write_file(c("TEST.HEX"), hex);
  start(load_hex_keys());
  file_command(1);
  ASSERT_NE(screen_text(5, 3, 72).find("TEST.HEX"), std::string::npos) << screen_dump(5, 1);
  term_push_keys(keys("copy.hex\r"));
  file_command(3);
  EXPECT_EQ(CurrentFile, "COPY.HEX");
  EXPECT_EQ(read_file(c("COPY.HEX")), hex);
  std::string title = screen_text(5, 3, 72);
  EXPECT_NE(title.find("COPY.HEX"), std::string::npos) << screen_dump(5, 1);
  EXPECT_EQ(title.find("TEST.HEX"), std::string::npos) << screen_dump(5, 1);
}

// A file for the larger chip with the smaller one selected: the words are
// kept and the warning comes in a warning's colours.
TEST_F(FileCommandsTest, LoadOfAFileForTheLargerChipWarns) {
  // The file has to be written for the larger chip: word 0x2FF is 767, past the 511 where the
  // Pic12C508 ends and within the 1023 of the Pic12C509. The smaller device is selected only after
  // the text has been made.
  DeviceType = Pic12C509;
  CodeBuffer[0x2FF] = 0x123;
  std::string text = saved_image(write_hex_image, 0x2FF);
  reset_device_image();
  DeviceType = Pic12C508;
  write_file(c("BIG.HEX"), text);
  start(load_hex_keys());
  run_until_waiting([] { file_command(1); });
  EXPECT_EQ(CodeBuffer[0x2FF], 0x123);
  const std::string warning = "File holds words up to 2FF: choose PIC12C509";
  EXPECT_EQ(box_text(12, 12, warning.size()), warning) << screen_dump(11, 4);
  EXPECT_EQ(attr_at(13, 13), WarningAttr);
}

TEST_F(FileCommandsTest, LoadedNameWithMoreDotsSavesBackInItsFormat) {
  struct Case {
    const char* name;
    std::vector<KeyCode> load_keys;
    bool hex;
  } cases[] = {
      {"prog.v2.hex", load_hex_keys(), true},
      {"prog.v2.obj", {KeyEnter, KeyEnter}, false},
  };
  for (const auto& k : cases) {
    std::filesystem::remove_all(c());
    std::filesystem::create_directory(c());
    reset_device_image();
    write_file(c(k.name), k.hex ? sample_hex() : std::string("\x23\x01", 2));
    start(k.load_keys);
    file_command(1);
    ASSERT_EQ(CurrentFile, c(k.name));
    // Word 2 is new, so a save that did nothing would not match. It is also the last used word,
    // hence the 2 given to saved_image.
    CodeBuffer[2] = 0x456;
    std::string expected = saved_image(k.hex ? write_hex_image : write_obj_image, 2);
    start(keys("y"));
    file_command(2);
    EXPECT_EQ(read_file(c(k.name)), expected) << k.name << "\n" << screen_dump(9, 4);
    EXPECT_EQ(listing(c()), std::vector<std::string>{k.name});
  }
}

// Names picked from a list are names, not paths to parse: the d: and c: here are part of them and
// must not send the command to another drive.
TEST_F(FileCommandsTest, ListedNamesThatLookLikeDrivesAreOpened) {
  write_file(c("d:test.hex"), sample_hex());
  start(load_hex_keys());
  file_command(1);
  EXPECT_EQ(CurrentFile, c("d:test.hex"));
  EXPECT_EQ(CodeBuffer[0], 0x123);

  std::filesystem::create_directory(c("c:dir"));
  start({KeyEnter, KeyEsc});  // "c:dir" is the only entry; d:test.hex has a dot
  file_command(4);
  std::string dir;
  ASSERT_EQ(dos_get_dir(&dir), 0);
  EXPECT_EQ(dir, c("c:dir"));
}

TEST_F(FileCommandsTest, FailedLoadChangesNeitherNameNorView) {
  // zz is not a pair of hex digits, so the reader rejects the record. That no key is left at the
  // end shows that its message did come.
  write_file(c("BAD.HEX"), ":10000000zz\r\n");
  CurrentFile = "OLD.HEX";
  std::vector<KeyCode> script = load_hex_keys();
  script.push_back(KeyEnter);  // answers the reader's message
  start(script);
  file_command(1);
  EXPECT_EQ(CurrentFile, "OLD.HEX");
  EXPECT_EQ(MemoryView, NoWindow);
  EXPECT_EQ(term_keys_left(), 0u);
}

// The failed open has its own message, so the pending flag must be cleared as well; otherwise a
// later disk_error_box would report the same fault again.
TEST_F(FileCommandsTest, FileThatCannotBeOpenedLeavesNoStaleDiskError) {
  write_file(c("TEST.HEX"), sample_hex());
  CurrentFile = "OLD.HEX";
  dos_inject_error(EIO, DosOpenRead);
  start(load_hex_keys());
  run_until_waiting([] { file_command(1); });
  EXPECT_EQ(box_text(10, 10, 15), "Can't open file") << screen_dump(9, 4);
  EXPECT_EQ(CriticalErrorPending, 0);
  EXPECT_EQ(CurrentFile, "OLD.HEX");
}

TEST_F(FileCommandsTest, ReadErrorFailsTheLoad) {
  write_file(c("TEST.HEX"), sample_hex());
  CurrentFile = "OLD.HEX";
  dos_inject_error(EIO, DosRead);
  std::vector<KeyCode> script = load_hex_keys();
  start(script);
  run_until_waiting([] { file_command(1); });
  EXPECT_EQ(box_text(10, 10, 10), "Disk error") << screen_dump(9, 4);
  EXPECT_EQ(CurrentFile, "OLD.HEX");
  EXPECT_EQ(MemoryView, NoWindow);
  EXPECT_EQ(CodeBuffer[0], ErasedWord);
}

TEST_F(FileCommandsTest, EscInTheTypePopupDoesNothing) {
  start({KeyEsc});
  auto before = screen_cells();
  file_command(1);
  EXPECT_TRUE(screen_cells() == before);
  EXPECT_TRUE(CurrentFile.empty());
}

TEST_F(FileCommandsTest, TypePopupStartsOnObj) {
  run_until_waiting([] { choose_file_type(); });
  EXPECT_EQ(screen_text(7, 7, 7), " *.OBJ ");
  EXPECT_EQ(screen_text(8, 7, 7), " *.HEX ");
  EXPECT_NE(attr_at(7, 7), attr_at(8, 7));
}

// ---- Chdir and Chdrive ----

TEST_F(FileCommandsTest, ChdirMovesDownAndUpUntilEsc) {
  std::filesystem::create_directories(c("pic/src"));
  // Root: "pic" is the only entry; in pic: ".", "..", "src".
  start({KeyEnter, KeyDown, KeyDown, KeyEnter, KeyEsc});
  file_command(4);
  std::string dir;
  ASSERT_EQ(dos_get_dir(&dir), 0);
  EXPECT_EQ(dir, c("pic/src"));

  // A directory chosen before Esc stays current, so this command starts in src, where one Down
  // moves from "." to "..".
  start({KeyDown, KeyEnter, KeyEsc});  // ".." from src
  file_command(4);
  ASSERT_EQ(dos_get_dir(&dir), 0);
  EXPECT_EQ(dir, c("pic"));
}

// The list shows names without a dot, so a plain file such as Makefile can be chosen. It is turned
// down without a message: a box would have used up the Esc and left the list without a key.
TEST_F(FileCommandsTest, ChdirOnAPlainFileBringsTheListBack) {
  write_file(c("Makefile"), "");
  start({KeyEnter, KeyEsc});
  file_command(4);
  std::string dir;
  ASSERT_EQ(dos_get_dir(&dir), 0);
  EXPECT_EQ(dir, c());
  EXPECT_EQ(term_keys_left(), 0u);
}

// Chdir into a directory that can be entered but not listed: said, the
// directory unchanged, the list back.
TEST_F(FileCommandsTest, ChdirRefusesADirectoryItCannotList) {
  as_normal_user([&] {
    std::filesystem::create_directory(c("locked"));
    chmod(c("locked").c_str(), 0311);
    start({KeyEnter});
    run_until_waiting([] { file_command(4); });
    EXPECT_EQ(box_text(10, 10, 20), "Can't read directory") << screen_dump(9, 4);
    start({KeyEnter, KeyEnter, KeyEsc});
    file_command(4);
    EXPECT_EQ(current_dir(), c());
    EXPECT_EQ(term_keys_left(), 0u);
  });
}

TEST_F(FileCommandsTest, ChdirRefusalIsSaidForEveryCause) {
  std::filesystem::create_directory(c("pic"));
  struct Case {
    int err;
    std::string message;
  } cases[] = {
      {EACCES, "Can't read directory"}, {ENOENT, "No such directory"}, {EIO, "Disk error"}};
  for (const auto& k : cases) {
    start({KeyEnter});
    dos_inject_error(k.err, DosChangeDir);
    run_until_waiting([] { file_command(4); });
    EXPECT_EQ(box_text(10, 10, k.message.size()), k.message) << k.err << "\n" << screen_dump(9, 4);
    EXPECT_EQ(current_dir(), c());
  }
}

TEST_F(FileCommandsTest, UnlistableCurrentDirectoryIsSaidByLoadAndChdir) {
  expect_unlistable_pic_said([] { dos_inject_error(EACCES, DosGetDir); });
}

TEST_F(FileCommandsTest, UnlistableCurrentDirectoryForANormalUser) {
  as_normal_user([&] {
    // The helper takes a plain function pointer, which a lambda with captures cannot become, so
    // the path is static. It is assigned separately because a static initialiser runs only once.
    static std::string pic;
    pic = c("pic");
    expect_unlistable_pic_said([] { chmod(pic.c_str(), 0311); });
  });
}

TEST_F(FileCommandsTest, DrivePopupListsTheDrives) {
  run_until_waiting([] { choose_drive(); });
  EXPECT_EQ(screen_text(7, 9, 4), " C: ") << screen_dump(6, 5);
  EXPECT_EQ(screen_text(8, 9, 4), " D: ");
  EXPECT_EQ(screen_text(9, 8, 6), "└────┘");
}

TEST_F(FileCommandsTest, ChdriveMakesTheChosenDriveCurrent) {
  start({KeyDown, KeyEnter});
  file_command(5);
  EXPECT_EQ(dos_get_drive(), 4);
  std::string dir;
  ASSERT_EQ(dos_get_dir(&dir), 0);
  EXPECT_EQ(dir, d());
}

// When the chosen drive's directory cannot be had, Chdrive has to return to C: and clear the
// pending error.
TEST_F(FileCommandsTest, ChdriveToAnUnreadableDriveFallsBack) {
  for (bool device_fault : {false, true}) {
    // Undoes the removal made in the first pass, so that in the second the injected fault is the
    // only trouble.
    std::filesystem::create_directory(d());
    if (device_fault) {
      dos_inject_error(ENOMEDIUM, DosGetDir);
    } else {
      std::filesystem::remove(d());
    }
    start({KeyDown, KeyEnter});
    run_until_waiting([] { file_command(5); });
    EXPECT_EQ(box_text(12, 12, 37), "Disk error, current drive is still C:") << screen_dump(11, 4);
    EXPECT_EQ(dos_get_drive(), 3);
    EXPECT_EQ(CriticalErrorPending, 0) << device_fault;
  }
}

TEST_F(FileCommandsTest, EscInTheDriveListChangesNothing) {
  start({KeyDown, KeyEsc});
  auto before = screen_cells();
  file_command(5);
  EXPECT_EQ(dos_get_drive(), 3);
  EXPECT_TRUE(screen_cells() == before);
}

}  // namespace
