/*
 * Exercises DOS drives laid over host directories: drive 3 is C: at c(), drive 4 is D: at d().
 * Each drive remembers its own current directory, and selecting a drive, or changing directory on
 * the selected one, moves the process's directory too. Names go in with DOS or host separators,
 * and dos_get_dir gives host paths back. Ordinary failures show as -1 with an errno in
 * dos_last_error and leave codes() empty.
 */
#include "support/dos_fixture.h"

// Asks the system instead of the DOS layer, so a test can compare the two; gives an empty string
// if getcwd fails.
static std::string process_dir() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

TEST_F(DosTest, EachDriveKeepsItsOwnDirectory) {
  std::filesystem::create_directory(c("pic"));
  std::filesystem::create_directory(d("work"));
  std::string text;
  ASSERT_EQ(dos_get_drive(), 3);
  ASSERT_EQ(dos_change_dir("pic"), 0);
  ASSERT_EQ(dos_get_dir(&text), 0);
  EXPECT_EQ(text, c("pic"));
  EXPECT_EQ(process_dir(), c("pic"));

  ASSERT_EQ(dos_set_drive(4), 0);
  ASSERT_EQ(dos_get_dir(&text), 0);
  EXPECT_EQ(text, d());
  EXPECT_EQ(process_dir(), d());
  ASSERT_EQ(dos_change_dir("work"), 0);

  ASSERT_EQ(dos_set_drive(3), 0);
  ASSERT_EQ(dos_get_dir(&text), 0);
  EXPECT_EQ(text, c("pic"));
  EXPECT_EQ(process_dir(), c("pic"));
  // A drive letter names the other drive's directory without changing drives.
  EXPECT_TRUE(dos_exists("D:."));
  write_file(d("work/w.hex"), "x");
  // D:'s current directory is still work, so D:w.hex means work/w.hex there.
  EXPECT_TRUE(dos_exists("D:w.hex"));
  EXPECT_EQ(dos_get_drive(), 3);
}

TEST_F(DosTest, MissingDrivesCannotBeSelected) {
  // Counting A: as 1, these are a number below the range, letters with no drive behind them (A:,
  // B:, E:, S:, T:) and 27, one past Z:.
  for (int drive : {0, 1, 2, 5, 19, 20, 27}) {
    EXPECT_EQ(dos_set_drive(drive), -1) << drive;
    EXPECT_EQ(dos_get_drive(), 3) << drive;
  }
}

TEST_F(DosTest, SystemDrivesStartAtTheProcessDirectory) {
  // The process must stand in c() before the switch, since C: takes its first current directory
  // from there; the drive's root is then / and no longer c().
  ASSERT_EQ(chdir(c().c_str()), 0);
  dos_use_system_drives();
  EXPECT_EQ(dos_get_drive(), 3);
  EXPECT_EQ(dos_drive_root(3), "/");
  EXPECT_EQ(dos_set_drive(1), -1);
  EXPECT_EQ(dos_set_drive(2), -1);
  std::string text;
  ASSERT_EQ(dos_get_dir(&text), 0);
  EXPECT_EQ(text, c());
}

TEST_F(DosTest, ChangeDirectoryStaysWithinTheDrive) {
  std::filesystem::create_directories(c("a/b"));
  write_file(c("file"), "x");
  std::string text;
  // The rows run in order on one drive, each starting where the last ended: from a/b, ../../..
  // would climb three levels out of two, so it is refused and the directory stays a/b.
  struct Case {
    const char* name;
    int result;
    std::string dir_after;
  } cases[] = {
      {"..", -1, c()},  // at the drive's root
      {"a", 0, c("a")},
      {"b", 0, c("a/b")},
      {"..", 0, c("a")},
      {".", 0, c("a")},
      {"..\\a\\b", 0, c("a/b")},  // typed the DOS way
      {"../../..", -1, c("a/b")},
      {"missing", -1, c("a/b")},
      {"C:\\", 0, c()},
      {"file", -1, c()},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(dos_change_dir(k.name), k.result) << k.name;
    ASSERT_EQ(dos_get_dir(&text), 0) << k.name;
    EXPECT_EQ(text, k.dir_after) << k.name;
  }
  EXPECT_TRUE(codes().empty());
}

TEST_F(DosTest, GoneDirectoryCannotBeRead) {
  std::filesystem::create_directory(c("gone"));
  ASSERT_EQ(dos_change_dir("gone"), 0);
  std::filesystem::remove(c("gone"));
  std::string text;
  EXPECT_EQ(dos_get_dir(&text), -1);
  EXPECT_EQ(dos_last_error(), ENOENT);
  EXPECT_EQ(text, c("gone"));  // still says where the user is
  EXPECT_TRUE(codes().empty());
}

// Search permission without read permission: the directory could be entered
// but never listed, so it is refused, and the drive stays where it was.
TEST_F(DosTest, DirectoryThatCannotBeListedIsNotEntered) {
  as_normal_user([&] {
    std::filesystem::create_directory(c("locked"));
    // 0311 leaves the owner write and search but no read, so a chdir alone would succeed; only
    // trying to list the directory finds the fault.
    chmod(c("locked").c_str(), 0311);
    EXPECT_EQ(dos_change_dir("locked"), -1);
    EXPECT_EQ(dos_last_error(), EACCES);
    // The same from another drive, which changes C:'s directory only.
    ASSERT_EQ(dos_set_drive(4), 0);
    EXPECT_EQ(dos_change_dir("C:locked"), -1);
    EXPECT_EQ(dos_last_error(), EACCES);
    ASSERT_EQ(dos_set_drive(3), 0);
    std::string text;
    ASSERT_EQ(dos_get_dir(&text), 0);
    EXPECT_EQ(text, c());
    EXPECT_TRUE(codes().empty());
  });
}

// A directory that became unreadable under the user fails the directory
// read, with its path still given.
TEST_F(DosTest, CurrentDirectoryThatCannotBeListedFailsWithItsPath) {
  as_normal_user([&] {
    std::filesystem::create_directory(c("pic"));
    ASSERT_EQ(dos_change_dir("pic"), 0);
    chmod(c("pic").c_str(), 0311);
    std::string text;
    EXPECT_EQ(dos_get_dir(&text), -1);
    EXPECT_EQ(dos_last_error(), EACCES);
    EXPECT_EQ(text, c("pic"));
    // Leaving does not depend on reading the directory being left, so the user is not stuck in it.
    EXPECT_EQ(dos_change_dir(".."), 0);
  });
}

TEST_F(DosTest, DriveWhoseRootIsGoneCanBeSelectedButNotRead) {
  std::filesystem::remove(d());
  // Selecting succeeds without the root; the calls below that need the directory itself fail.
  ASSERT_EQ(dos_set_drive(4), 0);
  std::string text;
  EXPECT_EQ(dos_get_dir(&text), -1);
  DosFind find;
  EXPECT_EQ(dos_find_first("*", FindDirectories, &find), -1);
  EXPECT_EQ(dos_make_dir("x"), -1);
}

TEST_F(DosTest, MakeAndRemoveDirectories) {
  EXPECT_EQ(dos_make_dir("tqwzvo3"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(c("tqwzvo3")));
  EXPECT_EQ(dos_make_dir("tqwzvo3"), -1);
  EXPECT_EQ(dos_last_error(), EEXIST);
  EXPECT_EQ(dos_remove_dir("tqwzvo3"), 0);
  EXPECT_FALSE(std::filesystem::exists(c("tqwzvo3")));
  EXPECT_EQ(dos_remove_dir("tqwzvo3"), -1);
  EXPECT_TRUE(codes().empty());
}
