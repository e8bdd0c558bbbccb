#include <sys/resource.h>

#include "dos_fixture.h"

static int save(const char* name, const std::string& content) {
  int h = dos_create(name);
  if (h < 0) return -1;
  if (dos_write(h, content.data(), static_cast<int>(content.size())) < 0) {
    dos_close(h);
    return -1;
  }
  return dos_close(h);
}

TEST_F(DosTest, ReadsAFileBack) {
  write_file(c("in.hex"), "hello");
  int h = dos_open_read("in.hex");
  ASSERT_GE(h, 0);
  char buffer[16];
  EXPECT_EQ(dos_read(h, buffer, 16), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(dos_read(h, buffer, 16), 0);
  EXPECT_EQ(dos_close(h), 0);
}

TEST_F(DosTest, OnlyRegularFilesOpenForReading) {
  std::filesystem::create_directory(c("dir.hex"));
  mkfifo(c("pipe.hex").c_str(), 0644);
  for (const char* name : {"dir.hex", "pipe.hex", "missing.hex"}) EXPECT_EQ(dos_open_read(name), -1) << name;
}

TEST_F(DosTest, NewFileGetsTheDefaultPermissions) {
  mode_t mask = umask(022);
  ASSERT_EQ(save("new.hex", "content"), 0);
  umask(mask);
  EXPECT_EQ(read_file(c("new.hex")), "content");
  EXPECT_EQ(mode_of(c("new.hex")), 0644u);
  EXPECT_EQ(listing(c()), std::vector<std::string>{"new.hex"});
}

TEST_F(DosTest, ReplacingKeepsPermissions) {
  write_file(c("old.hex"), "old content");
  chmod(c("old.hex").c_str(), 0640);
  ASSERT_EQ(save("old.hex", "new"), 0);
  EXPECT_EQ(read_file(c("old.hex")), "new");
  EXPECT_EQ(mode_of(c("old.hex")), 0640u);
  EXPECT_EQ(listing(c()), std::vector<std::string>{"old.hex"});
}

TEST_F(DosTest, SavingThroughALinkWritesItsTarget) {
  write_file(c("real.hex"), "old");
  symlink("real.hex", c("link.hex").c_str());
  ASSERT_EQ(save("link.hex", "new"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(c("link.hex")));
  EXPECT_EQ(read_file(c("real.hex")), "new");
}

TEST_F(DosTest, ReadOnlyFileIsRefusedAndKept) {
  write_file(c("ro.hex"), "old");
  chmod(c("ro.hex").c_str(), 0444);
  EXPECT_EQ(dos_create("ro.hex"), -1);
  EXPECT_EQ(dos_last_error(), EACCES);
  EXPECT_EQ(read_file(c("ro.hex")), "old");
  EXPECT_EQ(listing(c()), std::vector<std::string>{"ro.hex"});
  EXPECT_TRUE(codes().empty());
}

TEST_F(DosTest, MissingDirectoryFails) {
  EXPECT_EQ(dos_create("nodir/x.hex"), -1);
  EXPECT_EQ(dos_last_error(), ENOENT);
  EXPECT_TRUE(codes().empty());
}

TEST_F(DosTest, DirectoryOfThatNameIsNotReplaced) {
  std::filesystem::create_directory(c("x.hex"));
  EXPECT_EQ(dos_create("x.hex"), -1);
  EXPECT_TRUE(std::filesystem::is_directory(c("x.hex")));
}

// Whatever step of a save fails, the old file stays whole, the temporary file
// is gone, and the close reports the failure (through the hook for a device
// fault).
TEST_F(DosTest, FailedSaveKeepsTheOldFile) {
  struct Case {
    DosCall call;
    int err;
    std::vector<int> codes;
  } cases[] = {
      {DosWrite, EIO, {12}},   {DosWrite, ENOSPC, {}}, {DosFlush, EIO, {12}},
      {DosClose, ENOSPC, {}},  {DosRename, EROFS, {0}},
  };
  for (const auto& k : cases) {
    write_file(c("prog.hex"), "old content");
    codes().clear();
    int h = dos_create("prog.hex");
    ASSERT_GE(h, 0);
    dos_inject_error(k.err, k.call);
    dos_write(h, "new", 3);
    EXPECT_EQ(dos_close(h), -1) << "call " << k.call;
    EXPECT_EQ(dos_last_error(), k.err) << "call " << k.call;
    EXPECT_EQ(codes(), k.codes) << "call " << k.call;
    EXPECT_EQ(read_file(c("prog.hex")), "old content") << "call " << k.call;
    EXPECT_EQ(listing(c()), std::vector<std::string>{"prog.hex"}) << "call " << k.call;
  }
}

TEST_F(DosTest, WriteBeyondTheFileSizeLimitKeepsTheOldFile) {
  write_file(c("prog.hex"), "old content");
  rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int r = save("prog.hex", std::string(200000, 'x'));
  int err = dos_last_error();
  setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(err, EFBIG);
  EXPECT_EQ(read_file(c("prog.hex")), "old content");
  EXPECT_EQ(listing(c()), std::vector<std::string>{"prog.hex"});
}

TEST_F(DosTest, DiscardedSaveLeavesNothing) {
  write_file(c("prog.hex"), "old");
  int h = dos_create("prog.hex");
  ASSERT_GE(h, 0);
  dos_write(h, "new", 3);
  dos_discard(h);
  EXPECT_EQ(read_file(c("prog.hex")), "old");
  EXPECT_EQ(listing(c()), std::vector<std::string>{"prog.hex"});
}

TEST_F(DosTest, HandlesRunOutAndComeBack) {
  write_file(c("in.hex"), "x");
  std::vector<int> handles;
  for (int i = 0; i < DosMaxFiles; ++i) handles.push_back(dos_open_read("in.hex"));
  for (int h : handles) EXPECT_GE(h, 0);
  EXPECT_EQ(dos_open_read("in.hex"), -1);
  for (int h : handles) EXPECT_EQ(dos_close(h), 0);
  int h = dos_open_read("in.hex");
  EXPECT_GE(h, 0);
  dos_close(h);
}
