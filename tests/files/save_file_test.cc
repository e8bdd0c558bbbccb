#include "files/save_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "files/hex_image.h"
#include "files/obj_image.h"
#include "support/dos_fixture.h"

namespace {

// A writer with a known output: "w" and the last word's index.
void test_writer(OutStream& out, int last) { out.put("w" + std::to_string(last)); }

using SaveFileTest = DosTest;

TEST_F(SaveFileTest, WritesANewFileAndAnExistingOneOnlyWhenTold) {
  EXPECT_EQ(save_image_file("prog.hex", test_writer, 7, false), "");
  EXPECT_EQ(read_file(c("prog.hex")), "w7");
  EXPECT_EQ(save_image_file("prog.hex", test_writer, 8, false), "File exists, not written over");
  EXPECT_EQ(read_file(c("prog.hex")), "w7");
  EXPECT_EQ(save_image_file("prog.hex", test_writer, 9, true), "");
  EXPECT_EQ(read_file(c("prog.hex")), "w9");
  EXPECT_EQ(listing(c()), std::vector<std::string>{"prog.hex"});
}

TEST_F(SaveFileTest, AnotherCaseIsTheSameFile) {
  write_file(c("low.obj"), "old");
  SaveTarget target = save_target("LOW.OBJ");
  EXPECT_EQ(target.name, "low.obj");
  EXPECT_TRUE(target.exists);
  EXPECT_EQ(save_image_file("LOW.OBJ", test_writer, 0, false), "File exists, not written over");
  EXPECT_EQ(save_image_file("LOW.OBJ", test_writer, 0, true), "");
  EXPECT_EQ(read_file(c("low.obj")), "w0");
  EXPECT_EQ(listing(c()), std::vector<std::string>{"low.obj"});
  EXPECT_FALSE(save_target("NEW.OBJ").exists);
}

TEST_F(SaveFileTest, ThroughALinkTheLinkStays) {
  write_file(d("real.hex"), "old");
  symlink(d("real.hex").c_str(), c("prog.hex").c_str());
  EXPECT_EQ(save_image_file("prog.hex", test_writer, 1, true), "");
  EXPECT_TRUE(std::filesystem::is_symlink(c("prog.hex")));
  EXPECT_EQ(read_file(d("real.hex")), "w1");
  EXPECT_EQ(listing(d()), std::vector<std::string>{"real.hex"});
}

// Every refusal in the words the screen shows, and the old file whole with
// no temporary file beside it.
TEST_F(SaveFileTest, EachProblemHasItsText) {
  struct Case {
    const char* what;
    const char* name;
    DosCall call;
    int err;
    const char* text;
  } cases[] = {
      {"read-only file", "ro.hex", DosAnyCall, 0, "File is read only"},
      {"FIFO", "pipe.hex", DosAnyCall, 0, "Not a regular file"},
      {"directory", "dir.hex", DosAnyCall, 0, "Not a regular file"},
      {"no directory", "nodir/x.hex", DosAnyCall, 0, "No such directory"},
      {"directory refuses", "prog.hex", DosCreate, EACCES, "No permission in directory"},
      {"disk full", "prog.hex", DosWrite, ENOSPC, "Disk full, file not saved"},
      {"quota at flush", "prog.hex", DosFlush, EDQUOT, "Disk full, file not saved"},
      {"rename refused", "prog.hex", DosRename, EPERM, "No permission in directory"},
      {"write protected", "prog.hex", DosRename, EROFS, "Disk is write protected"},
      {"drive gone", "prog.hex", DosWrite, ENOMEDIUM, "Disk drive is not ready"},
      {"other fault", "prog.hex", DosClose, EBUSY, "Write failed, file not saved"},
  };
  for (const auto& k : cases) {
    std::filesystem::remove_all(c());
    std::filesystem::create_directory(c());
    write_file(c("prog.hex"), "old");
    write_file(c("ro.hex"), "old");
    chmod(c("ro.hex").c_str(), 0444);
    mkfifo(c("pipe.hex").c_str(), 0644);
    std::filesystem::create_directory(c("dir.hex"));
    auto before = listing(c());
    if (k.err != 0) dos_inject_error(k.err, k.call);
    EXPECT_EQ(save_image_file(k.name, test_writer, 0, true), k.text) << k.what;
    EXPECT_EQ(read_file(c("prog.hex")), "old") << k.what;
    EXPECT_EQ(listing(c()), before) << k.what;
  }
}

TEST_F(SaveFileTest, DirectoryWithoutWritePermission) {
  as_normal_user([&] {
    std::filesystem::create_directory(c("ro"));
    chmod(c("ro").c_str(), 0555);
    EXPECT_EQ(save_image_file("ro/x.hex", test_writer, 0, true), "No permission in directory");
  });
}

TEST_F(SaveFileTest, AWriterOutOfMemoryLeavesNothingBehind) {
  write_file(c("prog.hex"), "old");
  auto failing = [](OutStream& out, int) {
    out.put("half");
    throw std::bad_alloc();
  };
  EXPECT_THROW(save_image_file("prog.hex", failing, 0, true), std::bad_alloc);
  EXPECT_EQ(read_file(c("prog.hex")), "old");
  EXPECT_EQ(listing(c()), std::vector<std::string>{"prog.hex"});
}

TEST(ImageWriterFor, TheExtensionOfTheLastComponentDecides) {
  struct Case {
    const char* name;
    ImageWriter writer;
  } cases[] = {
      {"PROG.HEX", write_hex_image},
      {"prog.obj", write_obj_image},
      {"prog.v2.Hex", write_hex_image},
      {"dir.obj/prog", nullptr},
      {"prog.txt", nullptr},
      {"prog", nullptr},
      {"D:\\PIC\\X.OBJ", write_obj_image},
  };
  for (const auto& k : cases) EXPECT_EQ(image_writer_for(k.name), k.writer) << k.name;
}

}  // namespace
