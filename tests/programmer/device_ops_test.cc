#include "programmer/device_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/device_image.h"
#include "platform/ports/ports_test_hooks.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "programmer/link.h"
#include "programmer/protocol.h"
#include "sim/box.h"
#include "sim/chip.h"
#include "support/device_support.h"
#include "support/late_vpp.h"
#include "support/program_support.h"
#include "support/screen_support.h"
#include "ui/device_screen.h"
#include "ui/memory_view.h"
#include "ui/message_box.h"

namespace {

// The PROGRAMMING window's inner rows start at screen (6, 31), the
// VERIFYING window's at (11, 39).
std::string programming_row(int r) { return screen_text(6 + r, 31, 27); }
std::string verifying_row(int r) { return screen_text(11 + r, 39, 22); }

class DeviceOpsTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void start() {
    start_screen();
    open_status_line();
  }
  void TearDown() override { device_teardown(); }

  // A simulated chip of the given kind, the image selecting the same device.
  void chip(const std::string& options, std::int16_t device = Pic12C508) {
    device_setup(options);
    DeviceType = device;
  }
  // Runs an item until it waits for a key the script does not have.
  void run_until_key(int item) { EXPECT_THROW(run_program_item(item), KeysExhausted); }
  void expect_clean_log() { EXPECT_TRUE(device_rule_log().empty()) << device_rule_log_text(); }
};

// An image with a different word everywhere, the last one a word that the
// chip's calibration value already holds.
void fill_image(int words) {
  for (int a = 0; a < words; ++a) CodeBuffer[a] = static_cast<std::uint16_t>((a * 37 + 5) & 0xFFF);
  for (int a = 0; a < words; ++a)
    if (CodeBuffer[a] == ErasedWord) CodeBuffer[a] = 0x123;
  CodeBuffer[words - 1] = 0xC00;
  UserCode[0] = 1, UserCode[1] = 2, UserCode[2] = 0xA, UserCode[3] = 0xB;
  ConfigWord = 0x01D;
}

TEST_F(DeviceOpsTest, ProgramThenVerifyAFullImageOfEachChip) {
  for (auto [options, device, words] :
       {std::tuple{"chip=12c508", Pic12C508, 512}, std::tuple{"chip=12c509", Pic12C509, 1024}}) {
    SCOPED_TRACE(options);
    start();
    chip(options, device);
    fill_image(words);
    show_memory_view("test", 0);
    run_until_key(3);  // waits at "Done, Hit any key"
    EXPECT_EQ(verifying_row(3), "Done, Hit any key     ") << screen_dump(5, 15);
    EXPECT_EQ(verifying_row(0), "Config word       OK  ");
    EXPECT_EQ(verifying_row(2), "User Code      3  OK  ");
    EXPECT_EQ(verifying_row(1), words == 512 ? "Address      1fe  OK  " : "Address      3fe  OK  ");
    EXPECT_EQ(programming_row(0), "Config word        3 cycles");
    SimChip& c = device_chip();
    for (int a = 0; a < words - 1; ++a) ASSERT_EQ(c.program[a], CodeBuffer[a]) << a;
    EXPECT_EQ(c.program[words - 1], 0xC80);  // the chip's own calibration word
    EXPECT_EQ(c.config & 0x1F, 0x01D);
    EXPECT_EQ(c.config, 0x01D);  // bits 5-11 are loaded as 0
    for (int k = 0; k < 4; ++k) EXPECT_EQ(c.ids[k], UserCode[k]);
    expect_clean_log();
    device_teardown();
  }
}

// The same image a second time: the chip already holds it, so nothing is
// burned, it is verified, and the screen says so.
TEST_F(DeviceOpsTest, ProgramOfAChipThatHoldsTheImageOnlyVerifiesIt) {
  start();
  chip("chip=12c508");
  fill_image(512);
  show_memory_view("test", 0);
  term_push_keys({KeyEnter});  // "Done, Hit any key"
  run_program_item(3);
  SimChip before = device_chip();
  term_push_keys({KeyEnter});  // "Done, Hit any key" of the Verify
  run_until_key(3);
  EXPECT_NE(screen_dump(10, 16).find("Chip already holds this image: verified, nothing burned"),
            std::string::npos)
      << screen_dump(10, 16);
  EXPECT_EQ(screen_dump(5, 40).find("not blank"), std::string::npos) << screen_dump(5, 40);
  EXPECT_EQ(device_chip().program, before.program);
  EXPECT_EQ(device_chip().ids, before.ids);
  expect_clean_log();
}

// The last program word is the chip's factory oscillator calibration: an
// image read from another chip must not be burnt over it.
TEST_F(DeviceOpsTest, ProgramKeepsTheChipsCalibrationWordAndFillsAnErasedOne) {
  const struct {
    const char* options;
    std::uint16_t chip_word;  // the chip's last word afterwards
    const char* line;         // the PROGRAMMING window's address line
  } cases[] = {{"", 0xC80, "Verifying    1ff   0 cycles"},
               {"cal=C00", 0xC00, "Verifying    1ff   0 cycles"},
               {"cal=FFF", 0xC24, "Verifying    1ff   3 cycles"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    start();
    chip(c.options);
    CodeBuffer[0] = 0x025;
    CodeBuffer[511] = 0xC24;
    show_memory_view("test", 0);
    // A chip without a calibration word reads erased throughout, as an empty
    // socket does: Program asks first.
    if (c.chip_word == 0xC24) term_push_keys(keys("y"));
    run_until_key(3);
    EXPECT_EQ(device_chip().program[511], c.chip_word);
    EXPECT_EQ(device_chip().program[0], 0x025);
    EXPECT_EQ(programming_row(1), c.line);
    EXPECT_EQ(verifying_row(3), "Done, Hit any key     ") << screen_dump(5, 15);
    expect_clean_log();
    device_teardown();
  }
}

// A file's calibration word that is no MOVLW is refused on the screen
// before the first pulse, the word named: the erased cell stays erased.
TEST_F(DeviceOpsTest, AnErasedCalibrationCellIsRefusedAWordThatIsNoMovlw) {
  chip("cal=FFF");
  CodeBuffer[0] = 0x025;
  CodeBuffer[511] = 0x123;
  show_memory_view("test", 0);
  run_until_key(3);
  const std::string text = "Calibration word 123 for 1FF is no MOVLW: not programmed";
  EXPECT_EQ(screen_text(13, 6, static_cast<int>(text.size())), text) << screen_dump(10, 5);
  EXPECT_EQ(attr_at(13, 6), ErrorAttr);
  EXPECT_EQ(device_chip().program[0], 0xFFF) << "no pulse at all";
  EXPECT_EQ(device_chip().program[511], 0xFFF);
  expect_clean_log();
}

// VPP late after VDD at every entry (a process kept from running for 10 ms
// of the virtual clock in the 0.84 ms wait): Program ends in an error box
// that says so, not in the lost supply's, with no pulse given, no "Done,
// Hit any key" and the box off.
TEST_F(DeviceOpsTest, VppLateEveryTimeEndsProgramInItsOwnErrorBox) {
  chip("");
  stall_vdd_to_vpp(1000);
  CodeBuffer[0] = 0x025;
  show_memory_view("test", 0);
  run_until_key(3);
  const std::string text = "VPP rose 10.9 ms after VDD, past the chip's 9 ms, 3 times: too busy";
  EXPECT_EQ(screen_text(13, 6, static_cast<int>(text.size())), text) << screen_dump(10, 5);
  EXPECT_EQ(attr_at(13, 6), ErrorAttr);
  EXPECT_EQ(screen_dump(0, 0).find("Can't find programmer"), std::string::npos);
  EXPECT_EQ(screen_dump(0, 0).find("Done, Hit any key"), std::string::npos);
  EXPECT_EQ(device_chip().program[0], 0xFFF) << "no pulse at all";
  EXPECT_EQ(PortLatch & (BoxVppOff | BoxVddOff), BoxVppOff | BoxVddOff) << "the box is off";
}

TEST_F(DeviceOpsTest, PulseCountsFollowTheAlgorithmAndItsFactor) {
  const PulseRules classic = default_pulse_rules(PulseAlgorithm::Classic);
  const PulseRules maker = default_pulse_rules(PulseAlgorithm::Maker);
  const struct {
    const char* options;
    PulseRules rules;
    int count;
    bool matched;
  } cases[] = {{"", classic, 3, true},
               {"pulses=0:2", classic, 6, true},
               {"pulses=0:5", classic, 15, true},
               {"pulses=0:24", classic, 72, true},
               // Never reads back: 24 attempts and no over-programming.
               {"stuck=0", classic, 24, false},
               {"pulses=0:25", classic, 24, false},
               {"pulses=0:9", classic, 27, true},
               {"pulses=0:3", {PulseAlgorithm::Classic, 5}, 18, true},
               // The maker's method: N attempts and 11 x N more, at most 8.
               {"", maker, 12, true},
               {"pulses=0:3", maker, 36, true},
               {"pulses=0:8", maker, 96, true},
               {"pulses=0:9", maker, 8, false},
               {"stuck=0", maker, 8, false},
               {"pulses=0:2", {PulseAlgorithm::Maker, 30}, 62, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " " + pulse_algorithm_name(c.rules.algorithm) + " x" +
                 std::to_string(c.rules.overprogram));
    chip(c.options);
    LinkScope link({LptBase});
    power_off();
    delay_ticks(1000);
    power_on();
    send_command(CmdIncrementAddress);
    bool matched = !c.matched;
    EXPECT_EQ(program_word(0x3A5, c.rules, &matched), c.count);
    EXPECT_EQ(matched, c.matched);
    EXPECT_EQ(device_chip().program[0], c.matched ? 0x3A5 : 0xFFF);
    power_off();
    expect_clean_log();
    device_teardown();
  }
}

TEST_F(DeviceOpsTest, ErasedWordsGetNoPulseButUserIdsAndConfigAreProgrammed) {
  chip("");
  show_memory_view("test", 0);
  run_until_key(3);
  // "Verifying" is written over the start of the address line.
  EXPECT_EQ(programming_row(1), "Verifying    1ff   0 cycles");
  EXPECT_EQ(programming_row(2), "User Code      3   3 cycles");
  EXPECT_EQ(programming_row(0), "Config word        3 cycles");
  SimChip& c = device_chip();
  for (int a = 0; a < 511; ++a) ASSERT_EQ(c.program[a], 0xFFF) << a;
  EXPECT_EQ(c.config, 0x00A);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(c.ids[k], 0xF);
  EXPECT_EQ(verifying_row(3), "Done, Hit any key     ");
  expect_clean_log();
}

TEST_F(DeviceOpsTest, ALocationThatNeverProgramsIsReportedAndCounted) {
  chip("stuck=0x10");
  CodeBuffer[0x10] = 0x123;
  show_memory_view("test", 0);
  term_push_keys({KeyEnter});  // the key at "BAD"
  run_until_key(3);
  EXPECT_EQ(verifying_row(3), "1 bad locations       ") << screen_dump(10, 10);
  EXPECT_EQ(verifying_row(4), "Done, Hit any key     ");
  expect_clean_log();
}

TEST_F(DeviceOpsTest, VerifyWaitsAtEachBadLocationAndEscEndsTheComparison) {
  chip("");
  CodeBuffer[3] = 0x100;
  CodeBuffer[7] = 0x200;
  show_memory_view("test", 0);
  run_until_key(4);
  EXPECT_EQ(verifying_row(1), "Address        3 BAD  ");
  EXPECT_EQ(verifying_row(2), "Hit any key           ");

  start();
  device_teardown();
  chip("");
  CodeBuffer[3] = 0x100;
  CodeBuffer[7] = 0x200;
  show_memory_view("test", 0);
  term_push_keys({KeyEsc});
  run_until_key(4);
  // The comparison ended at the first bad word: one counted, no user IDs read.
  EXPECT_EQ(verifying_row(1), "Address        3 BAD  ") << screen_dump(10, 10);
  EXPECT_EQ(verifying_row(3), "1 bad locations       ");
  EXPECT_EQ(verifying_row(4), "Done, Hit any key     ");
  EXPECT_EQ(PortLatch, 0xFF);
}

TEST_F(DeviceOpsTest, AProtectedChipShowsProtFrom0x040) {
  chip("");
  fill_image(512);
  ConfigWord = 0x002;  // code protection on
  show_memory_view("test", 0);
  term_push_keys(keys("y"));  // "Code protection can't be undone. Burn it?"
  run_until_key(3);
  EXPECT_EQ(verifying_row(1), "Address      1fe  PROT") << screen_dump(10, 10);
  EXPECT_EQ(verifying_row(3), "Done, Hit any key     ");
  EXPECT_EQ(device_chip().read_word(0x40), 0);
  expect_clean_log();
}

// The question before adding to a chip that is not blank counts program
// words, user IDs and the configuration word each as what they are.
TEST_F(DeviceOpsTest, NotBlankCountsTheLocationsToAddByKind) {
  const struct {
    int words;  // program words to add after word 0
    int ids;    // user IDs to add
    bool config;
    const char* text;
  } cases[] = {
      {1, 0, false, "Chip not blank: 1 word to add. Program?"},
      {2, 1, true, "Chip not blank: 2 words, 1 user ID and config word to add. Program?"},
      {0, 4, false, "Chip not blank: 4 user IDs to add. Program?"},
      {510, 4, true, "Chip not blank: 510 words, 4 user IDs and config word to add. Program?"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    start();
    chip("");
    SimChip& sim = device_chip();
    sim.program[0] = 0x000;  // the chip is not blank
    CodeBuffer[0] = 0x000;
    for (int a = 1; a <= c.words; ++a) CodeBuffer[a] = 0x025;
    for (int k = 0; k < 4; ++k) {
      UserCode[k] = static_cast<std::uint16_t>(k);
      sim.ids[k] = k < c.ids ? 0xFFF : static_cast<std::uint16_t>(k);
    }
    ConfigWord = c.config ? 0x01D : 0x01F;
    show_memory_view("test", 0);
    run_until_key(3);
    EXPECT_EQ(screen_text(13, 6, static_cast<int>(std::strlen(c.text))), c.text)
        << screen_dump(10, 6);
    device_teardown();
  }
}

// No to "Burn it?": what was burned is verified, the configuration word
// line says it was left erased, and a box says what was not done.
TEST_F(DeviceOpsTest, NoToProtectionVerifiesTheWordsAndSaysTheConfigurationWordWasLeft) {
  chip("");
  fill_image(512);
  ConfigWord = 0x002;
  show_memory_view("test", 0);
  term_push_keys(keys("n"));
  run_until_key(3);  // waits at "Done, Hit any key"
  EXPECT_EQ(verifying_row(0), "Config word   NOT SET ") << screen_dump(10, 10);
  EXPECT_EQ(verifying_row(1), "Address      1fe  OK  ");
  EXPECT_EQ(verifying_row(2), "User Code      3  OK  ");
  EXPECT_EQ(device_chip().program[0x40], CodeBuffer[0x40]);
  EXPECT_EQ(device_chip().config, 0xFFF);
  expect_clean_log();

  device_teardown();
  start();
  chip("");
  fill_image(512);
  ConfigWord = 0x002;
  show_memory_view("test", 0);
  term_push_keys(keys("n\r"));
  run_until_key(3);  // waits at the box after the VERIFYING window
  const std::string text = "Configuration word not burned (reads FFF): the chip is not protected";
  EXPECT_EQ(screen_text(13, 6, static_cast<int>(text.size())), text) << screen_dump(10, 6);
  EXPECT_EQ(attr_at(13, 6), WarningAttr);
}

TEST_F(DeviceOpsTest, ABadConfigurationWordIsShownButNotCounted) {
  chip("");
  ConfigWord = 0x01F;  // the blank chip holds 0xFFF: low five bits 0x1F
  show_memory_view("test", 0);
  ConfigWord = 0x00A;
  run_until_key(4);
  EXPECT_EQ(verifying_row(0), "Config word      BAD  ");
  EXPECT_EQ(verifying_row(3), "Done, Hit any key     ");
}

TEST_F(DeviceOpsTest, EscWhileProgrammingAbortsAndLeavesTheConfigurationWord) {
  chip("");
  fill_image(512);
  show_memory_view("test", 0);
  term_push_key_after_polls(key_for_char('a'), 2);  // dropped
  term_push_key_after_polls(KeyEsc, 3);
  run_until_key(3);  // waits at the error box
  EXPECT_EQ(screen_text(11, 41, 19), "Programming aborted") << screen_dump(5, 12);
  EXPECT_EQ(programming_row(1), "Address        4   3 cycles");
  SimChip& c = device_chip();
  EXPECT_EQ(c.program[4], CodeBuffer[4]);
  EXPECT_EQ(c.program[5], 0xFFF);
  EXPECT_EQ(c.config, 0xFFF);
  EXPECT_EQ(PortLatch, 0xFF);
  expect_clean_log();
}

TEST_F(DeviceOpsTest, BlankCheck) {
  const struct {
    const char* options;
    std::int16_t device;
    int word;  // the only used word, -1 none
    const char* text;
  } cases[] = {{"", Pic12C508, -1, "Device is blank"},
               {"", Pic12C508, 0, "Device not blank"},
               {"", Pic12C508, 0x1FD, "Device not blank"},
               {"", Pic12C508, 0x1FE, "Device is blank"},
               {"", Pic12C508, 0x1FF, "Device is blank"},
               {"chip=12c509", Pic12C509, 0x1FF, "Device not blank"},
               {"chip=12c509", Pic12C509, 0x3FD, "Device not blank"},
               {"chip=12c509", Pic12C509, 0x3FE, "Device is blank"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.options << " word " << c.word);
    start();
    chip(c.options, c.device);
    if (c.word >= 0) device_chip().program[c.word] = 0x000;
    // A calibration word that is no MOVLW is said first, in a notice.
    bool mistuned = c.word == 0x1FF && c.device == Pic12C508;
    if (mistuned) term_push_keys({KeyEnter});
    run_until_key(1);
    EXPECT_EQ(screen_text(6, 36, static_cast<int>(std::strlen(c.text))), c.text);
    // Good news in green, a chip in use in red.
    EXPECT_EQ(attr_at(6, 36), c.text[7] == 'i' ? NoticeAttr : ErrorAttr);
    device_teardown();
  }
}

// A PIC12C508 in the socket with the 12C509 selected: Blank check and Read
// say so before their own result, as Program's refusal does.
TEST_F(DeviceOpsTest, BlankCheckAndReadNameAWrongDevice) {
  for (int item : {1, 2}) {
    SCOPED_TRACE(item);
    start();
    chip("chip=12c508", Pic12C509);
    run_until_key(item);
    const std::string text =
        "Chip looks like a PIC12C508 (a calibration MOVLW at 1FF, none at 3FF)";
    EXPECT_EQ(screen_text(13, 6, static_cast<int>(text.size())), text) << screen_dump(10, 6);
    EXPECT_EQ(attr_at(13, 6), WarningAttr);
    device_teardown();
  }
}

TEST_F(DeviceOpsTest, ReadDeviceFillsTheImageAndShowsIt) {
  chip("chip=12c508");
  SimChip& c = device_chip();
  c.program[0] = 0x025;
  c.config = 0xFEA;
  c.ids = {0x012, 0x003, 0xFF4, 0xFFF};
  for (int a = 512; a < 2048; ++a) CodeBuffer[a] = 0x555;
  run_program_item(2);
  EXPECT_EQ(CodeBuffer[0], 0x025);
  EXPECT_EQ(CodeBuffer[511], 0xC80);
  EXPECT_EQ(CodeBuffer[512], 0x555);
  EXPECT_EQ(ConfigWord, 0x00A);
  EXPECT_EQ(UserCode[0], 2);
  EXPECT_EQ(UserCode[1], 3);
  EXPECT_EQ(UserCode[2], 4);
  EXPECT_EQ(UserCode[3], 0xF);
  EXPECT_NE(MemoryView, NoWindow);
  EXPECT_EQ(screen_text(5, 33, 11), "READ 12c508") << screen_dump(5, 3);
  expect_clean_log();
}

TEST_F(DeviceOpsTest, ReadDeviceOfA12C509ReadsAllItsWordsAndSaysSo) {
  chip("chip=12c509", Pic12C509);
  SimChip& c = device_chip();
  c.program[0x200] = 0x0AB;
  c.config = 0xFFB;
  c.ids = {0x001, 0x002, 0x003, 0x004};
  run_program_item(2);
  EXPECT_EQ(CodeBuffer[0x200], 0x0AB);
  EXPECT_EQ(CodeBuffer[0x3FF], 0xC80);
  EXPECT_EQ(UserCode[0], 1);
  EXPECT_EQ(UserCode[3], 4);
  EXPECT_EQ(ConfigWord, 0x01B);
  EXPECT_EQ(screen_text(5, 33, 11), "READ 12c509") << screen_dump(5, 3);
  expect_clean_log();
}

// The windows are on the terminal when the slow work starts, not only at
// the first key the operation waits for.
TEST_F(DeviceOpsTest, ProgrammingAndVerifyingWindowsAreShownBeforeTheChipIsRead) {
  for (auto [item, row, title] :
       {std::tuple{3, 5, "PROGRAMMING"}, std::tuple{4, 10, "VERIFYING"}}) {
    SCOPED_TRACE(title);
    start();
    chip("");
    show_memory_view("test", 0);
    record_what_is_shown();
    static int title_row;
    static std::string seen;
    title_row = row;
    seen.clear();
    // The first read of the status register in programming mode is the
    // first read of the chip.
    ports_test_observe([](const PortAccess& a, unsigned) {
      if (!a.out && (PortLatch & BoxVppOff) == 0 && seen.empty()) seen = shown_text(title_row);
    });
    run_until_key(item);
    ports_test_observe(nullptr);
    EXPECT_NE(seen.find(title), std::string::npos) << seen;
    device_teardown();
  }
}

TEST_F(DeviceOpsTest, ProgramAndVerifyNeedDataInTheBuffer) {
  chip("");
  for (int item : {3, 4}) {
    SCOPED_TRACE(item);
    run_until_key(item);
    EXPECT_EQ(screen_text(6, 31, 17), "No data in buffer");
    start();
  }
  // The box was looked for, and the chip never put in programming mode.
  for (std::uint8_t b : device_lpt_writes())
    EXPECT_TRUE(b & BoxVppOff) << hex_bytes(device_lpt_writes());
}

TEST_F(DeviceOpsTest, NoBoxShowsTheMissingProgrammerWindowAndDoesNothingElse) {
  for (int item = 1; item <= 4; ++item) {
    SCOPED_TRACE(item);
    start();
    chip("sense=low");
    show_memory_view("test", 0);
    term_push_keys({KeyEnter});
    run_program_item(item);
    EXPECT_EQ(term_keys_left(), 0u);
    EXPECT_EQ(CodeBuffer[0], ErasedWord);
    EXPECT_EQ(PortLatch, 0xFF);
    device_teardown();
  }
}

}  // namespace
