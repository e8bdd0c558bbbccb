// The serial file under faults: a use that cannot be recorded (a full disk,
// a lock held too long) leaves the number with its chip; a link is written
// through and locked where it leads; files that cannot serve (a hard link
// among them) are refused with the reason; a PID used again by another
// process does not hold a number; the end of the numbers is named.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/production/cli_serial.h"
#include "platform/station/station_facts.h"
#include "platform/station/station_test_hooks.h"
#include "support/file_size_limit.h"
#include "support/scratch_dir.h"

namespace {

// What a later run (another process: every holder on this host is gone)
// takes from the file.
unsigned next_for_another_run(const std::string& path) {
  SerialState state;
  std::string why;
  EXPECT_EQ(parse_serial_state(ScratchDir::read_file(path), &state, &why), 0) << why;
  unsigned got = 0;
  EXPECT_EQ(
      serial_take(
          &state, 1, {0, 1, station_host(), ""}, [](const SerialTaken&) { return false; }, &got),
      0);
  return got;
}

// A lock held by another holder of PATH.lock: the use of a chip that
// verified cannot be written, and its taken line is changed in place.
TEST(SerialFile, AGoodChipKeepsItsNumberWhenTheLockIsHeldTooLong) {
  ScratchDir dir;
  const std::string path = dir.path("serial.txt");
  SerialNumbers serials(0x1000, 1, path);
  unsigned number = 0;
  std::string error;
  ASSERT_EQ(serials.take(&number, &error), 0) << error;
  EXPECT_EQ(number, 0x1000u);
  // On the disk before the first pulse.
  EXPECT_NE(ScratchDir::read_file(path).find("taken 1000 "), std::string::npos);

  int held = open((path + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  bool in_place = false;
  EXPECT_EQ(serials.finish(number, true, &error, &in_place), -1);
  EXPECT_NE(error.find("held by another process"), std::string::npos) << error;
  EXPECT_TRUE(in_place);
  close(held);
  EXPECT_EQ(next_for_another_run(path), 0x1001u) << ScratchDir::read_file(path);
  // The file is still a serial file, and the next good chip cleans it up.
  SerialNumbers later(0x1000, 1, path);
  ASSERT_EQ(later.take(&number, &error), 0) << error;
  EXPECT_EQ(number, 0x1001u);
  ASSERT_EQ(later.finish(number, true, &error), 0) << error;
  EXPECT_EQ(ScratchDir::read_file(path), "1002\n");
}

// A full disk: a tmpfs of its own, filled up, in a mount namespace of a
// child process (root only). The file cannot be replaced; the number stays
// with the chip.
TEST(SerialFile, AGoodChipKeepsItsNumberOnAFullDisk) {
  if (geteuid() != 0) GTEST_SKIP() << "a tmpfs of its own needs root";
  ScratchDir dir;
  const std::string mount_point = dir.path("disk");
  ASSERT_EQ(mkdir(mount_point.c_str(), 0755), 0);
  const std::string path = mount_point + "/serial.txt";
  pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0)
      _exit(10);
    SerialNumbers serials(0x2000, 1, path);
    unsigned number = 0;
    std::string error;
    if (serials.take(&number, &error) != 0 || number != 0x2000) _exit(11);
    // Everything else of the disk taken.
    int fill = open((mount_point + "/fill").c_str(), O_WRONLY | O_CREAT, 0644);
    char block[4096] = {};
    while (write(fill, block, sizeof block) > 0) {
    }
    while (write(fill, block, 1) > 0) {
    }
    close(fill);
    bool in_place = false;
    if (serials.finish(number, true, &error, &in_place) != -1) _exit(12);
    if (!in_place) _exit(13);
    unlink((mount_point + "/fill").c_str());
    // The file as the next run reads it.
    std::string text = ScratchDir::read_file(path);
    int out = open(dir.path("seen").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (write(out, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(14);
    close(out);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "no mount namespace here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(next_for_another_run(dir.path("seen")), 0x2001u)
      << ScratchDir::read_file(dir.path("seen"));
}

TEST(SerialFile, ALinkIsWrittenThroughAndLockedWhereItLeads) {
  ScratchDir dir;
  const std::string real = dir.path("real.txt");
  const std::string link = dir.path("serial.txt");
  ScratchDir::write_file(real, "0100\n");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  SerialNumbers serials(0, 1, link);
  unsigned number = 0;
  std::string error;
  ASSERT_EQ(serials.take(&number, &error), 0) << error;
  ASSERT_EQ(serials.finish(number, true, &error), 0) << error;
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a copy";
  EXPECT_EQ(ScratchDir::read_file(real), "0101\n");

  // The other name's holder excludes this one.
  int held = open((real + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  EXPECT_EQ(serials.take(&number, &error), -1);
  EXPECT_NE(error.find("held by another process"), std::string::npos) << error;
  close(held);
}

TEST(SerialFile, FilesThatCannotServeAreRefusedWithTheReason) {
  ScratchDir dir;
  ASSERT_EQ(symlink(dir.path("nothing").c_str(), dir.path("dangling").c_str()), 0);
  ScratchDir::write_file(dir.path("readonly"), "0100\n");
  ASSERT_EQ(chmod(dir.path("readonly").c_str(), 0444), 0);
  ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(dir.path("dir").c_str(), 0755), 0);
  ScratchDir::write_file(dir.path("linked"), "0100\n");
  ASSERT_EQ(link(dir.path("linked").c_str(), dir.path("other-name").c_str()), 0);
  struct Case {
    const char* name;
    const char* reason;
  };
  for (const Case& c :
       {Case{"dangling", "a link to a file that does not exist"}, Case{"readonly", "read-only"},
        Case{"fifo", "a FIFO, not a regular file"}, Case{"dir", "a directory"},
        Case{"linked",
             "a file with another name (a hard link), which its replacement would "
             "leave behind; use a symbolic link"}}) {
    SCOPED_TRACE(c.name);
    SerialNumbers serials(0, 1, dir.path(c.name));
    std::string error;
    EXPECT_EQ(serials.check(&error), -1);
    EXPECT_EQ(error, dir.path(c.name) + ": " + c.reason);
  }
  EXPECT_EQ(ScratchDir::read_file(dir.path("readonly")), "0100\n");
  EXPECT_EQ(ScratchDir::read_file(dir.path("other-name")), "0100\n");
}

// The kernel's facts of a process from a tree of /proc's shape.
class ProcRoot {
 public:
  ProcRoot() {
    mkdir(dir_.path("sys").c_str(), 0755);
    mkdir(dir_.path("sys/kernel").c_str(), 0755);
    mkdir(dir_.path("sys/kernel/random").c_str(), 0755);
    boot("11111111-2222-3333-4444-555555555555");
    station_test_proc_root(dir_.dir());
  }
  ~ProcRoot() { station_test_proc_root(""); }
  void boot(const std::string& id) {
    ScratchDir::write_file(dir_.path("sys/kernel/random/boot_id"), id + "\n");
  }
  // A process whose name holds a space and a parenthesis, as comm may.
  void process(int pid, const std::string& start) {
    mkdir(dir_.path(std::to_string(pid)).c_str(), 0755);
    ScratchDir::write_file(dir_.path(std::to_string(pid) + "/stat"),
                           std::to_string(pid) +
                               " (pic8 (prog) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 " +
                               start + " 20 21\n");
  }

 private:
  ScratchDir dir_;
};

TEST(SerialFile, APidUsedAgainByAnotherProcessHoldsNoNumber) {
  ProcRoot proc;
  proc.process(4242, "777");
  EXPECT_EQ(station_process_start(4242), "777@11111111-2222-3333-4444-555555555555");
  struct Case {
    int pid;
    std::string started;
    bool alive;
  };
  const std::string same = "777@11111111-2222-3333-4444-555555555555";
  for (const Case& c :
       {Case{4242, same, true}, Case{4242, "", true},
        Case{4242, "778@11111111-2222-3333-4444-555555555555", false},
        Case{4242, "777@99999999-2222-3333-4444-555555555555", false}, Case{4243, same, false}}) {
    SCOPED_TRACE(std::to_string(c.pid) + " " + c.started);
    EXPECT_EQ(station_process_alive(c.pid, c.started), c.alive);
  }
}

// Two processes: a number taken by a process that runs holds it, the same
// PID with another start (after a reboot) frees it.
TEST(SerialFile, ANumberIsFreedOnlyWhenItsOwnProcessIsGone) {
  int hold[2];
  ASSERT_EQ(pipe(hold), 0);
  pid_t other = fork();
  if (other == 0) {
    close(hold[1]);
    char c;
    while (read(hold[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(hold[0]);
  const std::string started = station_process_start(other);
  ASSERT_FALSE(started.empty());
  ScratchDir dir;
  const std::string path = dir.path("serial.txt");
  for (bool same_process : {true, false}) {
    SCOPED_TRACE(same_process ? "its own process" : "a PID used again");
    std::string start = same_process ? started : "1@" + started.substr(started.find('@') + 1);
    ScratchDir::write_file(path, "0500\ntaken 0500 " + std::to_string(other) + " " +
                                     station_host() + " " + start + "\n");
    SerialNumbers serials(0, 1, path);
    unsigned number = 0;
    std::string error;
    ASSERT_EQ(serials.take(&number, &error), 0) << error;
    EXPECT_EQ(number, same_process ? 0x501u : 0x500u);
  }
  close(hold[1]);
  waitpid(other, nullptr, 0);
}

// The file size limit while the file is replaced: a failure with the reason,
// not SIGXFSZ, which would end the test here.
TEST(SerialFile, TheFileSizeLimitIsAFailureNotAnEnding) {
  ScratchDir dir;
  SerialNumbers serials(0x1000, 1, dir.path("serial.txt"));
  std::string error;
  {
    FileSizeLimit limit(1);
    EXPECT_EQ(serials.check(&error), -1);
  }
  EXPECT_NE(error.find("File too large"), std::string::npos) << error;
}

TEST(SerialFile, TheEndOfTheNumbersIsNamed) {
  ScratchDir dir;
  const std::string path = dir.path("serial.txt");
  ScratchDir::write_file(path, "10000\n");
  SerialNumbers serials(0, 1, path);
  unsigned number = 0;
  std::string error;
  EXPECT_EQ(serials.take(&number, &error), -1);
  EXPECT_EQ(error, "serial numbers run out: the next one would be 10000, past FFFF");
}

}  // namespace
