/*
 * Drives browse_directory with scripted keys over files made on disk, and compares the text
 * screen, the return value and the chosen name with what is expected. A test either gives a script
 * that ends the browse and checks the result, or wraps the call in run_until_waiting, which leaves
 * the pop-up on the screen for shown_rows to read. The expected rows come from page and
 * names_from, and trimmed evens out the blank before "more". Injected errors and call hooks must
 * be in place before the browse they are meant for. The last two tests check the name shortening
 * alone, without a screen.
 */
#include "ui/browser.h"

#include <cstdio>
#include <new>

#include "support/disk_fixture.h"

namespace {

class BrowserTest : public DiskTest {
 protected:
  // n files n00.hex, n01.hex, ... in the current directory (C:'s root).
  void make_names(int n) {
    for (int i = 0; i < n; ++i) {
      char name[16];
      // Two digits with a leading zero keep name order equal to number order: n02 sorts before
      // n10, where n2 would sort after it. This holds up to n99; the largest test makes 50 files.
      std::snprintf(name, sizeof name, "n%02d.hex", i);
      write_file(c(name), "");
    }
  }
};

// The list rows start on screen row 13, column 11 (pop-up frame at (10, 9),
// the title on inner row 0, inner row 1 blank).
std::vector<std::string> shown_rows() {
  std::vector<std::string> rows;
  // Rows 13 to 32 are twenty rows, enough for the fullest page: 19 names and one "more" row, or 18
  // names between two of them.
  for (int r = 13; r < 33; ++r) {
    std::string text = screen_text(r, 11, 12);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Trailing blanks are gone by now, so a blank row counts as empty. A shorter list ends at the
    // bottom border, recognised by its line character; without that check the border would be
    // returned as a name.
    if (text.empty() || text.find("─") != std::string::npos) break;
    rows.push_back(text);
  }
  return rows;
}

// Both ends are included: names_from(16, 19) gives the four names n16.hex to n19.hex.
std::vector<std::string> names_from(int first, int last) {
  std::vector<std::string> names;
  for (int i = first; i <= last; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "n%02d.hex", i);
    names.push_back(name);
  }
  return names;
}

// Builds the rows a page should show. For example page(true, 16, 19, false) gives five rows:
// "more", then n16.hex to n19.hex.
std::vector<std::string> page(bool before, int first, int last, bool after) {
  std::vector<std::string> rows;
  if (before) rows.push_back("more");
  for (const auto& name : names_from(first, last)) rows.push_back(name);
  if (after) rows.push_back("more");
  return rows;
}

// The text as it is shown at the start of a row, " more" with its blank.
std::vector<std::string> trimmed(std::vector<std::string> rows) {
  // Only this exact text is replaced, so a file name shown with a stray leading blank still fails
  // the comparison.
  for (auto& row : rows)
    if (row == " more") row = "more";
  return rows;
}

// Numbering starts at 0, so the nineteenth name is n18.hex. Reaching it with a single Up also
// shows that no "more" row follows it.
TEST_F(BrowserTest, NineteenNamesFitOnePage) {
  make_names(19);
  // Up from the first row wraps to the last, never onto the title.
  start_screen({KeyUp, KeyEnter});
  std::string name;
  ASSERT_EQ(browse_directory("*.HEX", &name, BrowseFiles), 0);
  EXPECT_EQ(name, "n18.hex");
}

// Nineteen names are the most that fit without paging; with twenty the last row of page 1 becomes
// "more".
TEST_F(BrowserTest, NineteenNamesShowNoMoreRow) {
  make_names(19);
  std::string name;
  run_until_waiting([&] { browse_directory("*.HEX", &name, BrowseFiles); });
  EXPECT_EQ(trimmed(shown_rows()), page(false, 0, 18, false)) << screen_dump(10, 24);
}

TEST_F(BrowserTest, TitleIsTheDirectoryAndTheWidthAtLeast14) {
  make_names(3);
  std::string name;
  run_until_waiting([&] { browse_directory("*.HEX", &name, BrowseFiles); });
  // The title has to be shorter than 14 columns here, or its own length would set the width and
  // the minimum would go untested.
  ASSERT_LT(c().size(), 14u);
  // The inner width of 14 plus the two frame columns makes 16, so the frame spans columns 9 to 24.
  EXPECT_EQ(screen_text(10, 9, 16), "┌──────────────┐") << screen_dump(10, 8);
  EXPECT_EQ(screen_text(11, 10, static_cast<int>(c().size())), c());
  EXPECT_EQ(screen_text(12, 10, 14), std::string(14, ' '));
  // Three names fill rows 13 to 15, which puts the bottom border on row 16.
  EXPECT_EQ(screen_text(16, 9, 16), "└──────────────┘");
  // The cursor starts on the first name, in the highlight.
  EXPECT_NE(attr_at(13, 11), attr_at(14, 11));
}

TEST_F(BrowserTest, DeepDirectoryTitleIsShortenedFromTheLeft) {
  std::string deep = c();
  for (const char* part : {"projects", "microchip", "pic12c508", "firmware", "release"}) {
    deep += std::string("/") + part;
    std::filesystem::create_directory(deep);
    // The change uses the bare part name, so it depends on the previous round having made its
    // directory current.
    ASSERT_EQ(dos_change_dir(part), 0);
  }
  write_file(deep + "/main.hex", "");
  // A path of 43 characters or fewer would be shown whole and the shortening would not be reached.
  ASSERT_GT(deep.size(), 43u);
  std::string name;
  run_until_waiting([&] { browse_directory("*.HEX", &name, BrowseFiles); });
  // Three dots and the last 40 characters fill the 43 columns of the title.
  std::string expected = "..." + deep.substr(deep.size() - 40);
  EXPECT_EQ(screen_text(11, 10, 43), expected) << screen_dump(10, 5);
  // The inner area starts at column 10 and is 43 wide, so the right corner stands on column 53,
  // which is 9 + 44.
  EXPECT_EQ(screen_text(10, 9 + 44, 1), "┐");
}

TEST_F(BrowserTest, TwentyNamesPageByFifteen) {
  make_names(20);
  std::string name;
  // Page 1, then Up to its " more", then Enter on the first row (" more")
  // of page 2 back to page 1.
  run_until_waiting([&] {
    // The cursor starts on the first row, so Up wraps to the last one, which is " more" on this
    // page, and Enter there turns the page.
    term_push_keys({KeyUp, KeyEnter});
    browse_directory("*.HEX", &name, BrowseFiles);
  });
  EXPECT_EQ(trimmed(shown_rows()), page(true, 16, 19, false)) << screen_dump(10, 24);

  start_screen({KeyUp, KeyEnter, KeyEnter});
  run_until_waiting([&] { browse_directory("*.HEX", &name, BrowseFiles); });
  EXPECT_EQ(trimmed(shown_rows()), page(false, 0, 18, true)) << screen_dump(10, 24);
}

TEST_F(BrowserTest, FiftyNamesPageAsFourOverlappingPages) {
  make_names(50);
  // Pages 2 to 4 start at names 16, 31 and 46, fifteen apart. Consecutive pages share three names:
  // 16 to 18, 31 to 33 and 46 to 48. A middle page has 18 names, because two of its twenty rows
  // are taken by "more".
  std::vector<std::vector<std::string>> pages = {page(false, 0, 18, true), page(true, 16, 33, true),
                                                 page(true, 31, 48, true),
                                                 page(true, 46, 49, false)};
  for (std::size_t p = 0; p < pages.size(); ++p) {
    std::vector<KeyCode> script;
    // One Up and Enter per page move works from a middle page too: its first row is also "more",
    // but Up wraps past it to the lower one.
    for (std::size_t k = 0; k < p; ++k) script.insert(script.end(), {KeyUp, KeyEnter});
    start_screen(script);
    std::string name;
    run_until_waiting([&] { browse_directory("*.HEX", &name, BrowseFiles); });
    EXPECT_EQ(trimmed(shown_rows()), pages[p]) << "page " << p << "\n" << screen_dump(10, 24);
  }
  // On the last page the name under the second row is name 46.
  start_screen({KeyUp, KeyEnter, KeyUp, KeyEnter, KeyUp, KeyEnter, KeyDown, KeyEnter});
  std::string name;
  ASSERT_EQ(browse_directory("*.HEX", &name, BrowseFiles), 0);
  EXPECT_EQ(name, "n46.hex");
}

TEST_F(BrowserTest, EscOnAnyPageLeavesNoWindow) {
  make_names(50);
  start_screen();
  fill_pattern();
  // The reference is taken once, before any window opens. The rounds below push their keys without
  // starting the screen again, so they can all be compared with it.
  auto before = screen_cells();
  for (int pages = 0; pages < 3; ++pages) {
    std::vector<KeyCode> script;
    for (int k = 0; k < pages; ++k) script.insert(script.end(), {KeyUp, KeyEnter});
    script.push_back(KeyEsc);
    term_push_keys(script);
    // A value no listing could produce shows that a cancelled browse leaves the caller's string
    // alone.
    std::string name = "untouched";
    EXPECT_EQ(browse_directory("*.HEX", &name, BrowseFiles), -1) << pages;
    EXPECT_EQ(name, "untouched");
    EXPECT_TRUE(screen_cells() == before) << "after " << pages << " page moves\n"
                                          << screen_dump(8, 26);
  }
}

TEST_F(BrowserTest, LongNamesAreShownShortAndReturnedWhole) {
  write_file(c("a_very_long_program_name.hex"), "");
  write_file(c("b.hex"), "");
  std::string name;
  run_until_waiting([&] { browse_directory("*.HEX", &name, BrowseFiles); });
  // The shown name keeps six letters, the number and the extension, 12 characters in all. The
  // browse must map the chosen row back to the full name on disk, as the second half checks.
  EXPECT_EQ(trimmed(shown_rows()), (std::vector<std::string>{"a_very~1.hex", "b.hex"}));
  start_screen({KeyEnter});
  ASSERT_EQ(browse_directory("*.HEX", &name, BrowseFiles), 0);
  EXPECT_EQ(name, "a_very_long_program_name.hex");
}

TEST_F(BrowserTest, NothingFoundMessages) {
  write_file(c("prog.obj"), "");
  // Both files have a dot in their names, so neither matches *.HEX and neither counts as a plain
  // file in the subdirectory listing.
  write_file(c("readme.txt"), "");
  struct Case {
    const char* pattern;
    int mode;
    const char* message;
  } cases[] = {
      {"*.HEX", BrowseFiles, "NO FILES FOUND"},
      // At a drive's root with no directories and no file without a dot.
      {"*", BrowseSubdirectories, "NO SUBDIRECTORIES FOUND"},
  };
  for (const auto& k : cases) {
    start_screen();
    std::string name;
    run_until_waiting([&] { browse_directory(k.pattern, &name, k.mode); });
    std::string message = k.message;
    EXPECT_EQ(box_text(10, 13, message.size()), message) << screen_dump(8, 6);

    // Answered, the box goes and the wait window with it.
    start_screen({KeyEnter});
    // The first run left its box open on the screen. The pattern is laid down afresh so that the
    // comparison shows whether both the box and the wait window restore what they covered.
    fill_pattern();
    auto before = screen_cells();
    EXPECT_EQ(browse_directory(k.pattern, &name, k.mode), -1);
    EXPECT_TRUE(screen_cells() == before) << k.message << "\n" << screen_dump(8, 6);
  }
}

TEST_F(BrowserTest, SubdirectoriesListDotsDirectoriesAndPlainFiles) {
  std::filesystem::create_directories(c("pic/src"));
  write_file(c("pic/Makefile"), "");
  write_file(c("pic/main.hex"), "");
  ASSERT_EQ(dos_change_dir("pic"), 0);
  std::string name;
  run_until_waiting([&] { browse_directory("*", &name, BrowseSubdirectories); });
  // main.hex is left out because it has a dot, while Makefile is listed among the directories. The
  // two dot entries appear because pic is below the root.
  EXPECT_EQ(trimmed(shown_rows()), (std::vector<std::string>{".", "..", "Makefile", "src"}));
  EXPECT_EQ(screen_text(11, 10, static_cast<int>(c("pic").size())), c("pic"));
}

TEST_F(BrowserTest, UnreadableDirectoryShowsTheDiskError) {
  make_names(3);
  dos_inject_error(ENOMEDIUM, DosGetDir);
  start_screen();
  std::string name;
  run_until_waiting([&] { browse_directory("*.HEX", &name, BrowseFiles); });
  EXPECT_EQ(box_text(10, 10, 23), "Disk drive is not ready") << screen_dump(8, 6);
  // The wait window is still open under the box.
  EXPECT_EQ(screen_text(9, 10, 14), "┌────────────┐") << screen_dump(8, 6);
}

// The directory read of a slow medium: the user sees "Reading disk" while it
// runs, not only once the list is there.
TEST_F(BrowserTest, ReadingDiskIsShownBeforeTheDirectoryIsRead) {
  make_names(3);
  start_screen({KeyEsc});
  record_what_is_shown();
  // Static, so that the hook can write to it without a capture. It therefore outlives the test,
  // and is cleared in case the test is repeated in one process.
  static std::string seen;
  seen.clear();
  dos_set_call_hook([](DosCall call) {
    // The sample is taken at the moment of the first search call, before any entry has come back,
    // so a message drawn after the read would leave this text different.
    if (call == DosFindFirst) seen = shown_text(10, 11, 12);
  });
  std::string name;
  EXPECT_EQ(browse_directory("*.HEX", &name, BrowseFiles), -1);
  EXPECT_EQ(seen, "Reading disk");
}

// Out of memory on the first entry or a later one, whether the system said
// so or the list could not grow: the message at its place, then nothing
// left on the screen and nothing chosen.
TEST_F(BrowserTest, OutOfMemoryWhileListingIsSaid) {
  make_names(3);
  struct Case {
    const char* what;
    DosCall call;
    bool thrown;
    // The message stands on column 12 when the first entry fails and on column 10 when a later one
    // does.
    int col;
  } cases[] = {
      {"first entry, search", DosFindFirst, false, 12},
      {"first entry, list", DosFindFirst, true, 12},
      {"later entry, search", DosFindNext, false, 10},
      {"later entry, list", DosFindNext, true, 10},
  };
  static DosCall throw_at;
  for (const auto& k : cases) {
    // Each failure is run twice: without keys, which leaves the message on the screen to be read,
    // and with Enter, which answers it so that the return value and the restored screen can be
    // checked.
    for (bool answered : {false, true}) {
      start_screen(answered ? std::vector<KeyCode>{KeyEnter} : std::vector<KeyCode>{});
      fill_pattern();
      auto before = screen_cells();
      if (k.thrown) {
        throw_at = k.call;
        dos_set_call_hook([](DosCall call) {
          if (call != throw_at) return;
          // The hook removes itself before throwing, so just the first matching call fails and any
          // DOS calls made while the message is handled go through.
          dos_set_call_hook(nullptr);
          throw std::bad_alloc();
        });
      } else {
        dos_inject_error(ENOMEM, k.call);
      }
      std::string name = "untouched";
      if (!answered) {
        run_until_waiting([&] { browse_directory("*.HEX", &name, BrowseFiles); });
        EXPECT_EQ(box_text(9, k.col, 17), "NOT ENOUGH MEMORY") << k.what << "\n"
                                                               << screen_dump(8, 5);
      } else {
        EXPECT_EQ(browse_directory("*.HEX", &name, BrowseFiles), -1) << k.what;
        EXPECT_TRUE(screen_cells() == before) << k.what << "\n" << screen_dump(8, 5);
      }
      EXPECT_EQ(name, "untouched") << k.what;
      // Hook and injected error are both cleared, whichever was used, so that neither reaches the
      // next round or the next test.
      dos_set_call_hook(nullptr);
      dos_clear_injected_error();
    }
  }
}

TEST_F(BrowserTest, NamesThatShortenAlikeAreNumberedInNameOrder) {
  // The files are created in the order 3, 1, 2, so numbering by creation order would give the
  // wrong result below.
  for (const char* n :
       {"firmware_release_3.hex", "firmware_release_1.hex", "firmware_release_2.hex"})
    write_file(c(n), "");
  std::string name;
  run_until_waiting([&] { browse_directory("*.HEX", &name, BrowseFiles); });
  EXPECT_EQ(shown_rows(),
            (std::vector<std::string>{"firmwa~1.hex", "firmwa~2.hex", "firmwa~3.hex"}));
  // Down moves to firmwa~2.hex, which must lead back to release 2 and not to the second file
  // created.
  start_screen({KeyDown, KeyEnter});
  ASSERT_EQ(browse_directory("*.HEX", &name, BrowseFiles), 0);
  EXPECT_EQ(name, "firmware_release_2.hex");
}

// A current directory that cannot be listed is said; Chdir still offers the
// way up, at a drive's root there is none.
TEST_F(BrowserTest, UnlistableDirectoryIsSaidAndKeepsTheWayUp) {
  std::filesystem::create_directories(c("pic/src"));
  ASSERT_EQ(dos_change_dir("pic"), 0);
  std::string name;
  dos_inject_error(EACCES, DosGetDir);
  run_until_waiting([&] { browse_directory("*", &name, BrowseSubdirectories); });
  EXPECT_EQ(box_text(10, 10, 20), "Can't read directory") << screen_dump(8, 6);

  // The first Enter answers the message, the second picks the only row of the list, the way up.
  start_screen({KeyEnter, KeyEnter});
  dos_inject_error(EACCES, DosGetDir);
  ASSERT_EQ(browse_directory("*", &name, BrowseSubdirectories), 0);
  EXPECT_EQ(name, "..");

  // With one Enter the message is answered and the list stays open, so its single row and its
  // title can be read.
  start_screen({KeyEnter});
  dos_inject_error(EACCES, DosGetDir);
  run_until_waiting([&] { browse_directory("*", &name, BrowseSubdirectories); });
  EXPECT_EQ(shown_rows(), std::vector<std::string>{".."});
  EXPECT_EQ(screen_text(11, 10, static_cast<int>(c("pic").size())), c("pic"));

  // Files, or the root: the message and nothing more.
  for (bool at_root : {false, true}) {
    if (at_root) {
      ASSERT_EQ(dos_change_dir(".."), 0);
    }
    start_screen({KeyEnter});
    fill_pattern();
    auto before = screen_cells();
    dos_inject_error(EACCES, DosGetDir);
    EXPECT_EQ(browse_directory(at_root ? "*" : "*.HEX", &name,
                               at_root ? BrowseSubdirectories : BrowseFiles),
              -1);
    EXPECT_TRUE(screen_cells() == before) << at_root;
  }
}

TEST(ListedNames, LongNamesBecomeNumberedDosNames) {
  std::vector<std::string> eleven;
  // The numbers 100 to 110 have equal length, so the names are already in list order.
  for (int i = 0; i < 11; ++i) eleven.push_back("firmware_" + std::to_string(100 + i) + ".hex");
  auto numbered = listed_names(eleven);
  // The part before the dot stays at eight characters: six letters and ~9, then five letters and
  // ~10 once the number needs two digits.
  EXPECT_EQ(numbered[8], "firmwa~9.hex");
  EXPECT_EQ(numbered[9], "firmw~10.hex");
  EXPECT_EQ(numbered[10], "firmw~11.hex");
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> shown;
  } cases[] = {
      {{"TEST.HEX", "abcdefgh.hex"}, {"TEST.HEX", "abcdefgh.hex"}},
      // Alike in any case, numbered in list order.
      {{"FIRMWARE_a.hex", "firmware_b.HEX"}, {"FIRMWA~1.hex", "firmwa~2.HEX"}},
      // Another extension is another name.
      {{"firmware_release.hex", "firmware_release.obj"}, {"firmwa~1.hex", "firmwa~1.obj"}},
      // A short name already in the list keeps its number.
      {{"firmwa~1.hex", "firmware_release.hex"}, {"firmwa~1.hex", "firmwa~2.hex"}},
      {{"no_extension_at_all"}, {"no_ext~1"}},
      {{"archive.tar.gz.hex.backup"}, {"archiv~1"}},
  };
  // The cases also show that a name that fits is kept as it is, and that archive.tar.gz.hex.backup
  // loses its ending altogether.
  for (const auto& k : cases) EXPECT_EQ(listed_names(k.names), k.shown) << k.names[0];
}

TEST(ShortNames, CutToWidthKeepingTheExtension) {
  struct Case {
    const char* name;
    std::size_t width;
    const char* shown;
  } cases[] = {
      {"TEST.HEX", 12, "TEST.HEX"},
      {"abcdefgh.hex", 12, "abcdefgh.hex"},
      {"abcdefghi.hex", 12, "abcdefg~.hex"},
      {"no_extension_at_all", 12, "no_extensio~"},
      {"archive.tar.gz", 12, "archive.~.gz"},
      {"a_very_long_program_name.hex", 19, "a_very_long_pr~.hex"},
  };
  // The tilde and the extension are counted in the width: abcdefghi.hex cut to 12 keeps seven
  // letters, then ~ and the four characters of .hex. Unlike listed_names, this puts no number
  // after the tilde.
  for (const auto& k : cases) EXPECT_EQ(short_name(k.name, k.width), k.shown) << k.name;
  EXPECT_EQ(short_path("/home/user/pic", 43), "/home/user/pic");
  // Ten columns leave seven characters after the three dots, which may cut a directory name in the
  // middle.
  EXPECT_EQ(short_path("/home/user/pic", 10), "...ser/pic");
}

}  // namespace
