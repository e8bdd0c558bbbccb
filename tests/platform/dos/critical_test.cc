/*
 * Pins how an errno becomes a DOS critical error code and how calls pass that code on.
 * dos_inject_error arms a failure; the call under test picks it up, returns -1 and leaves the
 * errno in dos_last_error, while codes() collects what the hook was given. Errors whose code is -1
 * must leave codes() empty.
 */
#include <functional>

#include "support/dos_fixture.h"

TEST(CriticalCode, DeviceFaultsMapToDosCodes) {
  struct Case {
    int err;
    int code;
  } cases[] = {
      {EROFS, 0},   {ENOMEDIUM, 2}, {ENXIO, 2},   {ENODEV, 2},  {EIO, 12},    {ENOENT, -1},
      {EACCES, -1}, {ENOTDIR, -1},  {EEXIST, -1}, {ENOSPC, -1}, {EISDIR, -1},
  };
  for (const auto& k : cases) EXPECT_EQ(dos_critical_code(k.err), k.code) << "errno " << k.err;
}

// Every call that touches the disk hands a device fault to the hook and fails;
// an ordinary error fails without the hook.
TEST_F(DosTest, EveryCallReportsDeviceFaultsThroughTheHook) {
  write_file(c("in.hex"), "data");
  std::string text;
  DosFind find;
  struct Case {
    const char* what;
    DosCall call;
    std::function<int()> run;
  } cases[] = {
      {"get dir", DosGetDir, [&] { return dos_get_dir(&text); }},
      {"change dir", DosChangeDir, [&] { return dos_change_dir("."); }},
      {"make dir", DosMakeDir, [&] { return dos_make_dir("x"); }},
      {"remove dir", DosRemoveDir, [&] { return dos_remove_dir("x"); }},
      {"find", DosFindFirst, [&] { return dos_find_first("*", FindDirectories, &find); }},
      {"exists", DosExists, [&] { return dos_exists("in.hex") ? 0 : -1; }},
      {"open", DosOpenRead, [&] { return dos_open_read("in.hex"); }},
      {"read", DosRead,
       [&] {
         // Only DosRead is armed here, so the open succeeds. The close must leave the read's errno
         // in dos_last_error, which is checked after it.
         int h = dos_open_read("in.hex");
         char buffer[8];
         int r = dos_read(h, buffer, 8);
         dos_close(h);
         return r;
       }},
      {"create", DosCreate, [&] { return dos_create("out.hex"); }},
  };
  for (int err : {EROFS, ENOMEDIUM, ENXIO, ENODEV, EIO, ENOENT, EACCES}) {
    for (const auto& k : cases) {
      codes().clear();
      dos_inject_error(err, k.call);
      EXPECT_EQ(k.run(), -1) << k.what << " errno " << err;
      EXPECT_EQ(dos_last_error(), err) << k.what;
      std::vector<int> expected;
      // 0 is a real code, hence >= 0: EROFS expects {0}, EIO {12}, and ENOENT, with -1, an empty
      // list.
      if (dos_critical_code(err) >= 0) expected.push_back(dos_critical_code(err));
      EXPECT_EQ(codes(), expected) << k.what << " errno " << err;
      dos_remove_dir("x");
    }
  }
  EXPECT_EQ(listing(c()), std::vector<std::string>{"in.hex"});
}

TEST_F(DosTest, InjectedErrorIsTakenOnce) {
  // With no call named, the next call to come takes the error.
  dos_inject_error(EIO);
  EXPECT_EQ(dos_make_dir("x"), -1);
  EXPECT_EQ(dos_make_dir("x"), 0);
}
