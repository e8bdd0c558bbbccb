#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "e2e/vterm_session.h"
#include "support/scratch_dir.h"

namespace {

const char StatusText[] =
    "Device:12C508  Osc:Internal RC   WDT:Disabled  Code Protect:OFF  MCLR:Internal";

// A directory of the test's own for the simulated chip's file.
class ChipFile {
 public:
  std::string path() const { return dir_.path("chip.txt"); }
  std::string text() const { return ScratchDir::read_file(path()); }

 private:
  ScratchDir dir_;
};

// A lone Esc is told from the start of a key sequence by the pause after it.
void send_esc(VtermSession& s) {
  s.send(vt_keys::Esc);
  s.settle(60);
}

// From the started screen: word 0 edited to A5C, then Program -> Program,
// up to the VERIFYING window's "Done, Hit any key".
void edit_word_0_and_program(VtermSession& s) {
  ASSERT_TRUE(s.wait_for_text(StatusText, 49));
  s.send("ep");  // Edit -> Program Memory
  ASSERT_TRUE(s.wait_for_text("EDIT page 0", 5));
  s.send("a5c");
  ASSERT_TRUE(s.wait_for_text("a5c", 7));
  send_esc(s);
  s.send(vt_keys::Right);
  s.send(vt_keys::Right);
  ASSERT_TRUE(s.wait_for_text(" Blank check ", 2));
  s.send("p");  // Program -> Program
  ASSERT_TRUE(s.wait_for_text("Done, Hit any key", -1, 30000));
}

SessionOptions on_chip(const ChipFile& chip) {
  SessionOptions o;
  o.env = {{"PIC8PROG_LPT1", "sim:file=" + chip.path()}};
  return o;
}

TEST(DeviceFlow, AnEditedWordIsProgrammedVerifiedAndReadBackInTheNextRun) {
  ChipFile chip;
  {
    VtermSession s(on_chip(chip));
    ASSERT_NO_FATAL_FAILURE(edit_word_0_and_program(s));
    EXPECT_EQ(s.screen_dump().find("bad locations"), std::string::npos) << s.screen_dump();
    s.send(vt_keys::Enter);
    ASSERT_TRUE(s.wait_for_no_text("VERIFYING"));
    exit_by_file_exit(s, vt_keys::Right);  // from the Program pull-down straight to File
  }
  EXPECT_NE(chip.text().find("000 A5C FFF"), std::string::npos) << chip.text();
  {
    VtermSession s(on_chip(chip));
    ASSERT_TRUE(s.wait_for_text(StatusText, 49));
    s.send("pr");  // Program -> Read device
    ASSERT_TRUE(s.wait_for_text("2c508", 5));
    // The title can arrive before the rows under it.
    ASSERT_TRUE(s.wait_for_text("000   a5c ", 7));
    EXPECT_EQ(s.text_at(7, 4, 10), "000   a5c ") << s.screen_dump();
    send_esc(s);  // the pull-down stays over the new view until it closes
    ASSERT_TRUE(s.wait_for_text("READ 12c508", 5));
    exit_by_file_exit(s);
  }
}

// pic8prog --algorithm maker alone is the full-screen program with the
// maker's pulse loop: its counts in the PROGRAMMING window, the
// configuration word's 100 among them.
TEST(DeviceFlow, TheScreenStartsWithTheMakersPulseLoop) {
  ChipFile chip;
  SessionOptions o = on_chip(chip);
  o.args = {"--algorithm", "maker"};
  VtermSession s(o);
  ASSERT_NO_FATAL_FAILURE(edit_word_0_and_program(s));
  EXPECT_NE(s.screen_dump().find("Config word      100 cycles"), std::string::npos)
      << s.screen_dump();
  EXPECT_NE(s.screen_dump().find("User Code      3  12 cycles"), std::string::npos)
      << s.screen_dump();
  s.send(vt_keys::Enter);
  ASSERT_TRUE(s.wait_for_no_text("VERIFYING"));
  exit_by_file_exit(s, vt_keys::Right);
}

// Text pasted into the terminal comes in one burst, far more keys than the
// program takes in one go; none of it may be lost. Three digits overwrite the
// word under the editor's cursor and the cursor stays, so only the last
// three of the paste are left in word 0.
TEST(DeviceFlow, APastedTextArrivesWhole) {
  VtermSession s;
  ASSERT_TRUE(s.wait_for_text(StatusText, 49));
  s.send("ep");
  ASSERT_TRUE(s.wait_for_text("EDIT page 0", 5));
  std::string paste;
  for (int i = 0; i < 70; ++i) paste += "abc";
  paste += "123";
  s.send(paste);
  ASSERT_TRUE(s.wait_for_text("000   123 fff", 7)) << "pasted keys were lost";
  send_esc(s);
  exit_by_file_exit(s, vt_keys::Left);  // from the Edit pull-down to File
}

TEST(DeviceFlow, AConfigurationChangeShowsOnTheStatusLine) {
  VtermSession s;
  ASSERT_TRUE(s.wait_for_text(StatusText, 49));
  s.send("ec");  // Edit -> Configuration
  ASSERT_TRUE(s.wait_for_text(" Oscillator      Internal RC "));
  s.send(vt_keys::Enter);
  ASSERT_TRUE(s.wait_for_text(" External RC "));
  s.send(vt_keys::Down);
  s.send(vt_keys::Enter);
  ASSERT_TRUE(s.wait_for_text("Osc:External RC   WDT:Disabled", 49));
  EXPECT_TRUE(s.wait_for_text(" Oscillator      External RC "));
  send_esc(s);
  send_esc(s);
  send_esc(s);
  exit_by_file_exit(s);
}

TEST(DeviceFlow, ATypedUserCodeIsProgrammedAndReadBack) {
  ChipFile chip;
  VtermSession s(on_chip(chip));
  ASSERT_TRUE(s.wait_for_text(StatusText, 49));
  s.send("eu");  // Edit -> User Code
  ASSERT_TRUE(s.wait_for_text("User Code is currently FFFF. Overwrite?"));
  s.send("y");
  ASSERT_TRUE(s.wait_for_text("Enter User Code: ____"));
  s.send("12ab\r");
  ASSERT_TRUE(s.wait_for_no_text("Enter User Code"));
  s.send("p");  // the editor makes the image count as data
  ASSERT_TRUE(s.wait_for_text("EDIT page 0", 5));
  send_esc(s);
  s.send(vt_keys::Right);
  s.send(vt_keys::Right);
  ASSERT_TRUE(s.wait_for_text(" Blank check ", 2));
  s.send("p");
  ASSERT_TRUE(s.wait_for_text("Done, Hit any key", -1, 30000));
  s.send(vt_keys::Enter);
  ASSERT_TRUE(s.wait_for_no_text("VERIFYING"));
  EXPECT_NE(chip.text().find("ids 001 002 00A 00B"), std::string::npos) << chip.text();
  s.send("r");  // Read device, then look at the user code again
  send_esc(s);  // the pull-down covers the view's title
  ASSERT_TRUE(s.wait_for_text("READ 12c508", 5));
  s.send("eu");
  ASSERT_TRUE(s.wait_for_text("User Code is currently 12AB. Overwrite?")) << s.screen_dump();
  s.send("n");
  send_esc(s);
  exit_by_file_exit(s);
}

}  // namespace

namespace {

// The full-screen program falls back on the simulated box when nobody named
// one and there is no /dev/parport0; a Read then warns, once, that the image
// came from no chip, so that it is not saved as one.
TEST(DeviceFlow, AReadFromTheSimulatedBoxNobodyNamedWarnsOnce) {
  if (access("/dev/parport0", F_OK) == 0) GTEST_SKIP() << "this machine has /dev/parport0";
  SessionOptions o;
  o.env = {{"PIC8PROG_LPT1", ""}};
  VtermSession s(o);
  ASSERT_TRUE(s.wait_for_text("LPT1: simulated programmer box", -1));
  ASSERT_TRUE(s.wait_for_text(StatusText, 49));
  s.send("pr");  // Program -> Read device
  ASSERT_TRUE(s.wait_for_text("Simulated box: this image came from no chip", -1));
  s.send(vt_keys::Enter);
  ASSERT_TRUE(s.wait_for_text("2c508", 5));
  send_esc(s);  // the pull-down stays over the new view until it closes
  ASSERT_TRUE(s.wait_for_text("READ 12c508", 5));
  s.send("pr");  // again: no second warning
  ASSERT_TRUE(s.wait_for_text(" Read device ", 3));
  s.settle(500);
  EXPECT_EQ(s.screen_dump().find("came from no chip"), std::string::npos) << s.screen_dump();
  send_esc(s);
  ASSERT_TRUE(s.wait_for_text("READ 12c508", 5));
  exit_by_file_exit(s);
}

}  // namespace
