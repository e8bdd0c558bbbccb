#include "files/save_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "app/critical_error.h"
#include "files/hex_image.h"
#include "files/load_file.h"
#include "files/obj_image.h"
#include "model/model_test_hooks.h"
#include "support/dos_fixture.h"

namespace {

class SaveFileTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    reset_device_image();
    asked().clear();
    clear_file_image(&image_);
    image_.words[0] = 0x123;
    image_.words[1] = 0xABC;
    image_.config = 0x013;
    image_.has_config = true;
    for (int k = 0; k < 4; ++k) image_.user_code[k] = static_cast<std::uint16_t>(k + 5);
    image_.has_user_code = true;
  }

  // The names the overwrite question was asked about, and its two answers.
  static std::vector<std::string>& asked() {
    static std::vector<std::string> names;
    return names;
  }
  static bool yes(const std::string& name) {
    asked().push_back(name);
    return true;
  }
  static bool no(const std::string& name) {
    asked().push_back(name);
    return false;
  }

  int save(const std::string& name, OverwriteAnswer answer = yes, int device = Pic12C508) {
    problem_ = FileProblem{};
    return save_image_file(name, image_, device, answer, &problem_);
  }
  // What the writer for name makes of the image, words 0 to last.
  std::string written(const std::string& name, int last, int device = Pic12C508) const {
    MemoryOutStream out;
    image_writer_for(name)(out, image_, last, device);
    return out.data;
  }

  FileImage image_;
  FileProblem problem_;
};

TEST_F(SaveFileTest, WritesANewFileAndAnExistingOneOnlyWhenAllowed) {
  ASSERT_EQ(save("prog.hex", no), 0);
  EXPECT_EQ(read_file(c("prog.hex")), written("prog.hex", 1));
  EXPECT_TRUE(asked().empty());
  std::string first = read_file(c("prog.hex"));
  image_.words[2] = 0x456;
  EXPECT_EQ(save("prog.hex", no), -1);
  EXPECT_EQ(problem_.kind, FileError::Exists);
  EXPECT_EQ(read_file(c("prog.hex")), first);
  ASSERT_EQ(save("prog.hex", yes), 0);
  EXPECT_EQ(read_file(c("prog.hex")), written("prog.hex", 2));
  EXPECT_EQ(asked(), (std::vector<std::string>{"prog.hex", "prog.hex"}));
  // The disk test's directory is gone again, and so is every temporary file.
  EXPECT_EQ(listing(c()), std::vector<std::string>{"prog.hex"});
}

TEST_F(SaveFileTest, AnotherCaseIsTheSameFile) {
  write_file(c("low.obj"), "old");
  SaveTarget target = save_target("LOW.OBJ");
  EXPECT_EQ(target.name, "low.obj");
  EXPECT_TRUE(target.exists);
  EXPECT_EQ(save("LOW.OBJ", no), -1);
  EXPECT_EQ(read_file(c("low.obj")), "old");
  ASSERT_EQ(save("LOW.OBJ", yes), 0);
  EXPECT_EQ(asked(), (std::vector<std::string>{"low.obj", "low.obj"}));
  EXPECT_EQ(read_file(c("low.obj")), written("x.obj", 1));
  EXPECT_EQ(listing(c()), std::vector<std::string>{"low.obj"});
  EXPECT_FALSE(save_target("NEW.OBJ").exists);
}

TEST_F(SaveFileTest, ThroughALinkTheLinkStays) {
  write_file(d("real.hex"), "old");
  symlink(d("real.hex").c_str(), c("prog.hex").c_str());
  ASSERT_EQ(save("prog.hex"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(c("prog.hex")));
  EXPECT_EQ(read_file(d("real.hex")), written("prog.hex", 1));
  EXPECT_EQ(listing(d()), std::vector<std::string>{"real.hex"});
}

// Every refusal with its kind and errno, and the old file whole with no
// temporary file beside it.
TEST_F(SaveFileTest, EachProblemHasItsKind) {
  struct Case {
    const char* what;
    const char* name;
    DosCall call;
    int err;
    FileError kind;
  } cases[] = {
      {"read-only file", "ro.hex", DosAnyCall, 0, FileError::ReadOnly},
      {"FIFO", "pipe.hex", DosAnyCall, 0, FileError::NotRegular},
      {"directory", "dir.hex", DosAnyCall, 0, FileError::NotRegular},
      {"no directory", "nodir/x.hex", DosAnyCall, 0, FileError::NoDirectory},
      {"directory refuses", "prog.hex", DosCreate, EACCES, FileError::NoPermission},
      {"disk full", "prog.hex", DosWrite, ENOSPC, FileError::DiskFull},
      {"quota at flush", "prog.hex", DosFlush, EDQUOT, FileError::DiskFull},
      {"rename refused", "prog.hex", DosRename, EPERM, FileError::NoPermission},
      {"write protected", "prog.hex", DosRename, EROFS, FileError::DeviceFault},
      {"drive gone", "prog.hex", DosWrite, ENOMEDIUM, FileError::DeviceFault},
      {"other fault", "prog.hex", DosClose, EBUSY, FileError::WriteFailed},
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
    EXPECT_EQ(save(k.name), -1) << k.what;
    EXPECT_EQ(problem_.kind, k.kind) << k.what;
    if (k.err != 0) {
      EXPECT_EQ(problem_.error, k.err) << k.what;
    }
    EXPECT_FALSE(problem_.disk_test) << k.what;
    EXPECT_EQ(read_file(c("prog.hex")), "old") << k.what;
    EXPECT_EQ(listing(c()), before) << k.what;
  }
}

TEST_F(SaveFileTest, DirectoryWithoutWritePermission) {
  as_normal_user([&] {
    std::filesystem::create_directory(c("ro"));
    chmod(c("ro").c_str(), 0555);
    EXPECT_EQ(save("ro/x.hex"), -1);
    EXPECT_EQ(problem_.kind, FileError::NoPermission);
  });
}

// Before anything is made or asked: a device without a used word, then a
// name without a format. Then the disk test in the current directory, which
// ends the save before the question when it fails.
TEST_F(SaveFileTest, TheChecksAndTheDiskTestComeBeforeTheQuestion) {
  struct Case {
    const char* what;
    const char* name;
    bool only_high_words;    // used words from 512 on only
    const char* in_the_way;  // "file" or "dir" named tqwzvo3, or ""
    int mkdir_err;
    FileError kind;
    bool disk_test;
  } cases[] = {
      {"12C508 words erased", "prog.hex", true, "", 0, FileError::NothingToSave, false},
      {"nothing, bad name", "prog.txt", true, "", 0, FileError::NothingToSave, false},
      {"bad name", "prog.txt", false, "dir", 0, FileError::WrongExtension, false},
      {"scratch file", "prog.hex", false, "file", 0, FileError::ScratchInTheWay, true},
      {"scratch directory", "prog.hex", false, "dir", 0, FileError::ScratchInTheWay, true},
      {"no permission", "prog.hex", false, "", EACCES, FileError::NoPermission, true},
      {"disk full", "prog.hex", false, "", ENOSPC, FileError::DiskFull, true},
      {"write protected", "prog.hex", false, "", EROFS, FileError::DeviceFault, true},
  };
  for (const auto& k : cases) {
    std::filesystem::remove_all(c());
    std::filesystem::create_directory(c());
    write_file(c("prog.hex"), "old");
    write_file(c("prog.txt"), "old");
    if (k.in_the_way == std::string("file")) write_file(c("tqwzvo3"), "");
    if (k.in_the_way == std::string("dir")) std::filesystem::create_directory(c("tqwzvo3"));
    if (k.mkdir_err != 0) dos_inject_error(k.mkdir_err, DosMakeDir);
    clear_file_image(&image_);
    image_.words[k.only_high_words ? 512 : 0] = 0x000;
    auto before = listing(c());
    asked().clear();
    EXPECT_EQ(save(k.name), -1) << k.what;
    EXPECT_EQ(problem_.kind, k.kind) << k.what;
    EXPECT_EQ(problem_.disk_test, k.disk_test) << k.what;
    if (k.mkdir_err != 0) {
      EXPECT_EQ(problem_.error, k.mkdir_err) << k.what;
    }
    EXPECT_TRUE(asked().empty()) << k.what;
    EXPECT_EQ(listing(c()), before) << k.what;
    EXPECT_EQ(read_file(c("prog.hex")), "old") << k.what;
  }
  // The 12C509 has words from 512 on.
  clear_file_image(&image_);
  image_.words[512] = 0x000;
  ASSERT_EQ(save("prog.obj", yes, Pic12C509), 0);
  EXPECT_EQ(read_file(c("prog.obj")).size(), 2 * 513u);
}

// A device fault met where the save goes on (removing the scratch
// directory) is forgotten: it must not surface under a later failure.
TEST_F(SaveFileTest, AFaultThatDoesNotStopTheSaveIsForgotten) {
  dos_set_critical_hook(critical_error_handler);
  dos_inject_error(EIO, DosRemoveDir);
  ASSERT_EQ(save("prog.hex"), 0);
  EXPECT_EQ(CriticalErrorPending, 0);
  EXPECT_EQ(read_file(c("prog.hex")), written("prog.hex", 1));
  // One that ends it stays for disk_error_box.
  std::filesystem::remove_all(c("tqwzvo3"));
  dos_inject_error(EIO, DosWrite);
  EXPECT_EQ(save("prog.hex"), -1);
  EXPECT_EQ(problem_.kind, FileError::DeviceFault);
  EXPECT_EQ(CriticalErrorPending, 1);
}

// Saved and loaded again, a HEX file gives back the words, the configuration
// and the user code, on either device.
TEST_F(SaveFileTest, HexRoundTripKeepsTheUserCode) {
  for (int device : {Pic12C508, Pic12C509}) {
    int words = device == Pic12C509 ? 1024 : 512;
    for (int i = 0; i < words; ++i) image_.words[i] = static_cast<std::uint16_t>((i * 37) & 0xFFF);
    image_.words[words - 1] = 0xC70;
    const std::uint16_t user_code[4] = {0x5, 0xA, 0x3, 0xC};
    for (int k = 0; k < 4; ++k) image_.user_code[k] = user_code[k];
    ASSERT_EQ(save("prog.hex", yes, device), 0) << device;
    FileImage back;
    FileProblem problem;
    ASSERT_EQ(read_image_file("prog.hex", device, &back, &problem), 0) << device;
    EXPECT_TRUE(back.has_user_code) << device;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(back.user_code[k], user_code[k]) << device;
    EXPECT_EQ(back.config, image_.config) << device;
    for (int i = 0; i < words; ++i) ASSERT_EQ(back.words[i], image_.words[i]) << device << " " << i;
    for (int i = words; i < CodeBufferSize; ++i) ASSERT_EQ(back.words[i], ErasedWord) << i;
  }
}

TEST_F(SaveFileTest, AWriterOutOfMemoryLeavesNothingBehind) {
  write_file(c("prog.hex"), "old");
  dos_set_call_hook([](DosCall call) {
    if (call == DosWrite) throw std::bad_alloc();
  });
  EXPECT_THROW(save("prog.hex"), std::bad_alloc);
  dos_set_call_hook(nullptr);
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
