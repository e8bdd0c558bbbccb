/*
 * Checks directory searches: dos_find_first takes a pattern and attributes and fills a DosFind
 * with the first match, dos_find_next steps the same DosFind onward, and a nonzero result ends the
 * search. Matching ignores case, and hidden names and special files are left out. Most tests go
 * through find_all and compare whole lists, so order counts as well as content.
 */
#include "support/dos_fixture.h"

// A search that fails and one that finds nothing both give an empty list, since a nonzero result
// of either call ends the loop; codes() tells a device fault from the rest.
static std::vector<std::string> find_all(const char* pattern, int attributes) {
  std::vector<std::string> names;
  DosFind find;
  for (int r = dos_find_first(pattern, attributes, &find); r == 0; r = dos_find_next(&find))
    names.push_back(find.name);
  return names;
}

class FindTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    for (const char* name : {"b.HEX", "a.hex", "C.Hex", "prog.hex.bak", "d.obj", "noext",
                             "Makefile", ".hidden.hex", ".profile", "a_very_long_file_name.hex"})
      write_file(c(name), "x");
    std::filesystem::create_directory(c("sub"));
    std::filesystem::create_directory(c("my.dir"));
    std::filesystem::create_directory(c(".git"));
    std::filesystem::create_directory(c("dir.hex"));
    symlink("a.hex", c("link.hex").c_str());
    // A fifo is neither a regular file nor a directory, so it is in no expected list although its
    // name matches *.hex.
    mkfifo(c("pipe.hex").c_str(), 0644);
  }
};

TEST_F(FindTest, PatternsAndAttributesAtTheRoot) {
  // Names are expected sorted without regard to case, and FindDirectories adds directories to the
  // files instead of replacing them. The pattern * has no dot, so it takes only files without an
  // extension, while dir.hex and my.dir come in as directories.
  struct Case {
    const char* pattern;
    int attributes;
    std::vector<std::string> names;
  } cases[] = {
      {"*.HEX", FindFiles, {"a.hex", "a_very_long_file_name.hex", "b.HEX", "C.Hex", "link.hex"}},
      {"*.hex", FindFiles, {"a.hex", "a_very_long_file_name.hex", "b.HEX", "C.Hex", "link.hex"}},
      {"*.OBJ", FindFiles, {"d.obj"}},
      {"*", FindFiles, {"Makefile", "noext"}},
      // Every directory matches "*"; a drive's root has no "." or "..".
      {"*", FindDirectories, {"dir.hex", "Makefile", "my.dir", "noext", "sub"}},
      {"?.hex", FindFiles, {"a.hex", "b.HEX", "C.Hex"}},
      {"*.txt", FindFiles, {}},
  };
  for (const auto& k : cases)
    EXPECT_EQ(find_all(k.pattern, k.attributes), k.names) << k.pattern << " attr " << k.attributes;
  EXPECT_TRUE(codes().empty());
}

TEST_F(FindTest, SubdirectoryListsDotAndDotDotFirst) {
  write_file(c("sub/zz"), "x");
  write_file(c("sub/AA"), "x");
  std::filesystem::create_directory(c("sub/inner"));
  ASSERT_EQ(dos_change_dir("sub"), 0);
  EXPECT_EQ(find_all("*", FindDirectories),
            (std::vector<std::string>{".", "..", "AA", "inner", "zz"}));
  EXPECT_EQ(find_all("*", FindFiles), (std::vector<std::string>{"AA", "zz"}));
}

TEST_F(FindTest, FilesystemRootHasNoDotEntries) {
  dos_use_drive_table({{3, "/"}});
  auto names = find_all("*", FindDirectories);
  EXPECT_EQ(std::count(names.begin(), names.end(), ".."), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "."), 0);
  // Without this, an empty result would pass the two counts above.
  EXPECT_FALSE(names.empty());
}

TEST_F(FindTest, ReportsWhetherAnEntryIsADirectory) {
  DosFind find;
  ASSERT_EQ(dos_find_first("*", FindDirectories, &find), 0);
  // Both start false, so an entry that does not turn up fails the test just like one of the wrong
  // kind.
  bool saw_file = false, saw_dir = false;
  do {
    if (find.name == "sub") saw_dir = find.directory;
    if (find.name == "noext") saw_file = !find.directory;
  } while (dos_find_next(&find) == 0);
  EXPECT_TRUE(saw_dir);
  EXPECT_TRUE(saw_file);
}

TEST_F(FindTest, UnreadableDirectoryIsACriticalErrorOnlyForDeviceFaults) {
  DosFind find;
  dos_inject_error(EIO, DosFindFirst);
  EXPECT_EQ(dos_find_first("*.HEX", FindFiles, &find), -1);
  EXPECT_EQ(codes(), std::vector<int>{12});
  EXPECT_TRUE(find.name.empty());

  codes().clear();
  // The injected error is spent, so this -1 only means no match, which is not reported to the
  // hook.
  EXPECT_EQ(dos_find_first("*.txt", FindFiles, &find), -1);
  EXPECT_TRUE(codes().empty());
}

TEST_F(FindTest, DanglingLinksDoNotHideTheOtherNames) {
  // Links on both sides of the file, so that one comes after it whatever
  // order the file system lists them in.
  std::filesystem::create_directory(c("links"));
  // These names have no extension and so match *; only their missing targets keep them out of the
  // second search below. x.hex is absent there because of its extension.
  for (int i = 0; i < 20; ++i) symlink("nowhere", c("links/a" + std::to_string(i)).c_str());
  write_file(c("links/x.hex"), "x");
  for (int i = 0; i < 20; ++i) symlink("nowhere", c("links/b" + std::to_string(i)).c_str());
  ASSERT_EQ(dos_change_dir("links"), 0);
  EXPECT_EQ(find_all("*.HEX", FindFiles), std::vector<std::string>{"x.hex"});
  EXPECT_EQ(find_all("*", FindDirectories), (std::vector<std::string>{".", ".."}));
  EXPECT_TRUE(codes().empty());
}
