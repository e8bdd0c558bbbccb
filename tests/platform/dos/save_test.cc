/*
 * Follows a file from dos_create through dos_write to dos_close, and reads files back. A save goes
 * to a hidden temporary file beside the target, and only the close flushes it and renames it over
 * the old file, so until then the old content stands. A failure on the way, or dos_discard,
 * removes the temporary file instead. The tests therefore check three things after a save: the
 * target's content, the folder's listing, and what dos_last_error, dos_save_problem and codes()
 * say.
 */
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>

#include "support/dos_fixture.h"

// Returns 0 only if creating, writing and closing all succeed. The close's result must be passed
// on, since the rename happens there and a save can still fail at that point. After a failed write
// the handle is closed too, or it would stay taken.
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
  // The end of the file reads as 0, apart from the -1 of an error.
  EXPECT_EQ(dos_read(h, buffer, 16), 0);
  EXPECT_EQ(dos_close(h), 0);
}

TEST_F(DosTest, OnlyRegularFilesOpenForReading) {
  std::filesystem::create_directory(c("dir.hex"));
  // Opening a fifo for reading normally blocks until a writer comes, so a plain open would hang
  // here instead of failing.
  mkfifo(c("pipe.hex").c_str(), 0644);
  for (const char* name : {"dir.hex", "pipe.hex", "missing.hex"})
    EXPECT_EQ(dos_open_read(name), -1) << name;
}

TEST_F(DosTest, NewFileGetsTheDefaultPermissions) {
  // Fixes the mask so that the result does not depend on who runs the test: 0666 without 022 is
  // 0644. The old mask is put back before the checks, as it belongs to the whole process.
  mode_t mask = umask(022);
  ASSERT_EQ(save("new.hex", "content"), 0);
  umask(mask);
  EXPECT_EQ(read_file(c("new.hex")), "content");
  EXPECT_EQ(mode_of(c("new.hex")), 0644u);
  EXPECT_EQ(listing(c()), std::vector<std::string>{"new.hex"});
}

TEST_F(DosTest, ReplacingKeepsPermissions) {
  write_file(c("old.hex"), "old content");
  // 0640 differs from the 0644 a new file gets under mask 022, so it shows that the mode is
  // carried over from the replaced file.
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
  // Renaming onto the link's own name would put a plain file in its place, so the link has to be
  // resolved before the rename.
  EXPECT_TRUE(std::filesystem::is_symlink(c("link.hex")));
  EXPECT_EQ(read_file(c("real.hex")), "new");
}

TEST_F(DosTest, ReadOnlyFileIsRefusedAndKept) {
  write_file(c("ro.hex"), "old");
  chmod(c("ro.hex").c_str(), 0444);
  // A rename asks for write permission on the directory, not on the file it replaces, so a
  // read-only target has to be refused explicitly, and already at the create.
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
      {DosWrite, EIO, {12}},  {DosWrite, ENOSPC, {}},  {DosFlush, EIO, {12}},
      {DosClose, ENOSPC, {}}, {DosRename, EROFS, {0}},
  };
  for (const auto& k : cases) {
    // Written anew for each row, so that every failure is measured against the same old file.
    write_file(c("prog.hex"), "old content");
    codes().clear();
    int h = dos_create("prog.hex");
    ASSERT_GE(h, 0);
    // Armed only after the create, so that the failure falls into a later step. The write's result
    // is ignored on purpose: in the DosWrite rows the close must still return -1 with the write's
    // errno.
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
  // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
  // again. Going past it also raises SIGXFSZ, which by default ends the process; EFBIG comes back
  // only while that signal is ignored, blocked or handled.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int r = save("prog.hex", std::string(200000, 'x'));
  // The error is taken before other calls can change it, and the limit is lifted before the
  // checks, so that nothing they write is cut off by it.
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
  // Takes the place of the close: the handle is given up without a rename.
  dos_discard(h);
  EXPECT_EQ(read_file(c("prog.hex")), "old");
  EXPECT_EQ(listing(c()), std::vector<std::string>{"prog.hex"});
}

TEST_F(DosTest, HandlesRunOutAndComeBack) {
  write_file(c("in.hex"), "x");
  std::vector<int> handles;
  for (int i = 0; i < DosMaxFiles; ++i) handles.push_back(dos_open_read("in.hex"));
  for (int h : handles) EXPECT_GE(h, 0);
  // All DosMaxFiles handles are held at this point, so one more open has to fail; the closes below
  // make room again.
  EXPECT_EQ(dos_open_read("in.hex"), -1);
  for (int h : handles) EXPECT_EQ(dos_close(h), 0);
  int h = dos_open_read("in.hex");
  EXPECT_GE(h, 0);
  dos_close(h);
}

// ---- what a save names, where it writes, what it leaves ----

TEST_F(DosTest, NamesMatchWithoutRegardToCase) {
  write_file(c("low.obj"), "old");
  EXPECT_EQ(dos_match_case("LOW.OBJ"), "low.obj");
  EXPECT_EQ(dos_match_case("./Low.Obj"), "./low.obj");
  // With no match in any case, the name comes back as typed, which is how a new file gets its
  // name.
  EXPECT_EQ(dos_match_case("NEW.OBJ"), "NEW.OBJ");
  EXPECT_TRUE(dos_exists("LOW.OBJ"));
  int h = dos_open_read("LOW.OBJ");
  EXPECT_GE(h, 0);
  dos_close(h);
  // Goes into the existing low.obj; taking the name as typed would leave two files that differ
  // only in case.
  ASSERT_EQ(save("LOW.OBJ", "new"), 0);
  EXPECT_EQ(read_file(c("low.obj")), "new");
  EXPECT_EQ(listing(c()), std::vector<std::string>{"low.obj"});
  // An exact name wins; among other cases the first in name order.
  write_file(c("Low.obj"), "");
  EXPECT_EQ(dos_match_case("low.obj"), "low.obj");
  // Both low.obj and Low.obj exist now and neither is exact; capital L sorts before small l, so
  // Low.obj is taken.
  EXPECT_EQ(dos_match_case("LOW.OBJ"), "Low.obj");
}

TEST_F(DosTest, LinksAreFollowedToTheirTargetsDirectory) {
  write_file(d("real.hex"), "old");
  symlink(d("real.hex").c_str(), c("abs.hex").c_str());
  symlink("abs.hex", c("chain.hex").c_str());
  // A relative target counts from the link's own folder, and this one does not exist yet: the save
  // has to create made.hex in d(), not in c().
  symlink("../d/made.hex", c("dangling.hex").c_str());
  // The hook's lambda captures nothing, so what it reads and fills has to be static; the list is
  // cleared for each name.
  static std::vector<std::string> temps_in_d;
  static std::string d_dir;
  d_dir = d();
  for (const char* name : {"abs.hex", "chain.hex", "dangling.hex"}) {
    temps_in_d.clear();
    // Just before the rename, the temporary file lies beside the target.
    dos_set_call_hook([](DosCall call) {
      if (call == DosRename) temps_in_d = ScratchTree::listing(d_dir);
    });
    ASSERT_EQ(save(name, name), 0) << name;
    dos_set_call_hook(nullptr);
    EXPECT_TRUE(std::filesystem::is_symlink(c(name))) << name;
    // The temporary file is the only name there with a leading dot. A count of 1 shows that it was
    // made in d(), on the target's side of the link, where the rename stays within one directory.
    auto hidden = std::count_if(temps_in_d.begin(), temps_in_d.end(),
                                [](const std::string& n) { return n[0] == '.'; });
    EXPECT_EQ(hidden, 1) << name;
  }
  // abs.hex and chain.hex both end at real.hex, and each save writes its own name as content, so
  // the later one, chain.hex, remains.
  EXPECT_EQ(read_file(d("real.hex")), "chain.hex");
  EXPECT_EQ(read_file(d("made.hex")), "dangling.hex");
  EXPECT_EQ(listing(c()), (std::vector<std::string>{"abs.hex", "chain.hex", "dangling.hex"}));
  EXPECT_EQ(listing(d()), (std::vector<std::string>{"made.hex", "real.hex"}));
}

TEST_F(DosTest, EachRefusedSaveSaysWhy) {
  write_file(c("ro.hex"), "old");
  chmod(c("ro.hex").c_str(), 0444);
  mkfifo(c("pipe.hex").c_str(), 0644);
  std::filesystem::create_directory(c("dir.hex"));
  write_file(c("plain"), "");
  // plain is a file used as a folder (ENOTDIR) and nodir is missing (ENOENT); both come out as
  // DosSaveNoDirectory, as the user has to correct the path either way.
  struct Case {
    const char* name;
    DosSaveProblem problem;
  } cases[] = {
      {"ro.hex", DosSaveReadOnly},         {"pipe.hex", DosSaveNotRegular},
      {"dir.hex", DosSaveNotRegular},      {"nodir/x.hex", DosSaveNoDirectory},
      {"plain/x.hex", DosSaveNoDirectory},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(dos_create(k.name), -1) << k.name;
    EXPECT_EQ(dos_save_problem(), k.problem) << k.name;
  }
  EXPECT_TRUE(codes().empty());
  EXPECT_EQ(read_file(c("ro.hex")), "old");
}

TEST_F(DosTest, DirectoryWithoutWritePermissionIsSaid) {
  as_normal_user([&] {
    std::filesystem::create_directory(c("ro"));
    // 0555 allows entering and listing but no new entries, so not even the temporary file can be
    // made.
    chmod(c("ro").c_str(), 0555);
    EXPECT_EQ(dos_create("ro/x.hex"), -1);
    EXPECT_EQ(dos_save_problem(), DosSaveNoPermission);
  });
}

TEST_F(DosTest, ErrorsClassifyAsTheUserActsOnThem) {
  // Several errnos share one answer: a used-up quota and the file size limit count as a full disk
  // like ENOSPC, and an errno without a class of its own, here EBUSY, becomes DosSaveFailed.
  struct Case {
    int err;
    DosSaveProblem problem;
  } cases[] = {
      {ENOENT, DosSaveNoDirectory}, {ENOTDIR, DosSaveNoDirectory}, {EACCES, DosSaveNoPermission},
      {EPERM, DosSaveNoPermission}, {ENOSPC, DosSaveDiskFull},     {EDQUOT, DosSaveDiskFull},
      {EFBIG, DosSaveDiskFull},     {EROFS, DosSaveDeviceFault},   {EIO, DosSaveDeviceFault},
      {EBUSY, DosSaveFailed},       {EISDIR, DosSaveNotRegular},
  };
  for (const auto& k : cases) EXPECT_EQ(dos_save_problem_of(k.err), k.problem) << k.err;
  // The failure of a save's later steps is classified too.
  write_file(c("prog.hex"), "old");
  dos_inject_error(ENOSPC, DosFlush);
  EXPECT_EQ(save("prog.hex", "new"), -1);
  EXPECT_EQ(dos_save_problem(), DosSaveDiskFull);
}

// A signal during the save's fsync ends the program from its handler, which
// removes the temporary file; the old file is whole.
TEST_F(DosTest, SignalDuringASaveLeavesNoTemporaryFile) {
  // The threadsafe style starts the child as a new process that runs this test again up to the
  // EXPECT_EXIT, instead of carrying on from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  write_file(c("prog.hex"), "old");
  EXPECT_EXIT(
      {
        struct sigaction sa {};
        sa.sa_handler = [](int) {
          dos_remove_temporary_files();
          // _exit may be called from a signal handler and skips the exit handlers, so the clean-up
          // has to come before it. Status 3 tells this ending from the 0 below, reached only if no
          // signal ended the save.
          _exit(3);
        };
        sigaction(SIGTERM, &sa, nullptr);
        dos_set_call_hook([](DosCall call) {
          // raise returns only once the handler has run, and the handler does not return, so the
          // save stops before its flush and rename.
          if (call == DosFlush) raise(SIGTERM);
        });
        save("prog.hex", "new");
        _exit(0);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(listing(c()), std::vector<std::string>{"prog.hex"});
  EXPECT_EQ(read_file(c("prog.hex")), "old");
}

TEST_F(DosTest, OpenFilesAreDiscardedTogether) {
  write_file(c("in.hex"), "x");
  int in = dos_open_read("in.hex");
  int out = dos_create("out.hex");
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  // out.hex was never closed, so it was never renamed into place and must not be listed.
  dos_discard_open_files();
  EXPECT_EQ(listing(c()), std::vector<std::string>{"in.hex"});
  // Every handle is free again.
  for (int i = 0; i < DosMaxFiles; ++i) EXPECT_GE(dos_open_read("in.hex"), 0) << i;
  // Frees the handles opened in the loop, whose numbers were not kept, so that later tests find
  // room.
  dos_discard_open_files();
}
