#include "programmer/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/checksum.h"
#include "model/device_image.h"
#include "platform/ports/ports_test_hooks.h"
#include "programmer/latch.h"
#include "programmer/link.h"
#include "sim/box.h"
#include "sim/chip.h"
#include "support/device_support.h"
#include "support/late_vpp.h"

namespace {

// A front end that answers every question as told and remembers what it
// heard, in order.
class TestFace : public DeviceProgress {
 public:
  bool yes = true;
  bool protect = true;  // the answer to code protection
  // Tests compare the whole list, so an unexpected extra message fails them just as a missing or
  // misplaced one does.
  std::vector<std::string> heard;
  // Called once the box answered: a test can pull the supply from there.
  void (*on_begin)() = nullptr;

  bool begin(DeviceOp) override {
    if (on_begin) on_begin();
    return true;
  }
  void no_box() override { heard.push_back("no box"); }
  void supply_lost() override { heard.push_back("supply lost"); }
  void vpp_late(std::uint64_t ns) override {
    heard.push_back("vpp late");
    late_ns = ns;
  }
  std::uint64_t late_ns = 0;
  void warn(DeviceWarning w, const ChipJudgement&) override {
    static const char* const Names[] = {"warn empty", "warn 12c508", "warn 12c509 or empty",
                                        "warn mistuned", "warn protected"};
    heard.push_back(Names[static_cast<int>(w)]);
  }
  bool ask(DeviceQuestion q, const ChipJudgement&) override {
    static const char* const Names[] = {"ask empty", "ask not blank", "ask protect"};
    heard.push_back(Names[static_cast<int>(q)]);
    return q == DeviceQuestion::BurnProtection ? protect : yes;
  }
  void refused(DeviceRefusal r, const ChipJudgement&) override {
    static const char* const Names[] = {"refused protected", "refused device", "refused impossible",
                                        "refused not wanted", "refused not movlw"};
    heard.push_back(Names[static_cast<int>(r)]);
  }
};

// An image of its own, as the command line keeps one.
struct Image {
  std::uint16_t words[CodeBufferSize];
  // Bit 3 is set in 0x00A (binary 01010), so code protection is off by default; the tests that
  // want it on use 0x002, where that bit is 0.
  std::uint16_t config = 0x00A;
  std::uint16_t ids[4] = {1, 2, 3, 4};
  Image() {
    for (auto& w : words) w = ErasedWord;
  }
};

class EngineTest : public ::testing::Test {
 protected:
  void TearDown() override { device_teardown(); }

  DeviceResult run(DeviceOp op, Image& image, TestFace& face, int device = Pic12C508) {
    return run_on(op, image, face, device_facts(device));
  }
  DeviceResult run_on(DeviceOp op, Image& image, TestFace& face, const DeviceFacts& device) {
    DeviceJob job;
    job.op = op;
    job.device = &device;
    job.port = Lpt1Base;
    job.words = image.words;
    job.config = &image.config;
    job.user_code = image.ids;
    job.whole_blank_check = true;
    return run_device_job(job, face);
  }
  // Programs image into the chip, answering yes: how a used chip is made.
  void burn(Image& image, int device = Pic12C508) {
    TestFace face;
    ASSERT_EQ(run(DeviceOp::Program, image, face, device).outcome, DeviceOutcome::Ok);
  }
  bool box_off() const { return (PortLatch & (BoxVppOff | BoxVddOff)) == (BoxVppOff | BoxVddOff); }
};

using Heard = std::vector<std::string>;

TEST_F(EngineTest, ABlankChipIsProgrammedWithoutAQuestion) {
  device_setup("");
  Image image;
  image.words[0] = 0x025;
  // Differs from the 0xC80 the simulated chip starts with, so the checks below can tell a kept
  // calibration word from an overwritten one.
  image.words[0x1FF] = 0xC24;  // another chip's calibration
  TestFace face;
  DeviceResult r = run(DeviceOp::Program, image, face);
  EXPECT_EQ(r.outcome, DeviceOutcome::Ok);
  EXPECT_EQ(face.heard, Heard{});
  EXPECT_EQ(device_chip().program[0x1FF], 0xC80);
  EXPECT_TRUE(r.calibration_kept);
  EXPECT_EQ(device_chip().program[0], 0x025);
  // A word that takes its value at the first pulse counts as 3, because the count includes the
  // over-programming pulses.
  EXPECT_EQ(r.largest_pulses, 3);
  EXPECT_TRUE(box_off());
}

// The chip is judged as a whole before any pulse. Word 5 could be burnt on its own, yet it must
// stay erased because word 0 rules out the image.
TEST_F(EngineTest, AChipThatCantTakeTheFileGetsNoPulse) {
  device_setup("");
  Image first;
  first.words[0] = 0x0F0;
  first.words[0xA3] = 0x123;
  burn(first);
  // A copy, not a reference: device_chip returns the live chip, and comparing that with itself
  // would hide any change.
  SimChip before = device_chip();

  Image second;
  second.words[0] = 0x00F;     // wants ones where 0x0F0 has zeros
  second.words[0xA3] = 0x123;  // equal
  second.words[5] = 0x555;     // burnable
  TestFace face;
  DeviceResult r = run(DeviceOp::Program, second, face);
  EXPECT_EQ(r.outcome, DeviceOutcome::Refused);
  // Guards the indexing below; the list may hold further entries, but the impossible word 0 must
  // come first.
  ASSERT_GE(r.locations.size(), 1u);
  EXPECT_EQ(r.locations[0].kind, ChipLocation::Kind::Word);
  EXPECT_EQ(r.locations[0].index, 0);
  EXPECT_EQ(r.locations[0].chip, 0x0F0);
  EXPECT_EQ(r.locations[0].image, 0x00F);
  EXPECT_EQ(face.heard, Heard{"refused impossible"});
  EXPECT_EQ(device_chip().program, before.program);
  EXPECT_EQ(device_chip().ids, before.ids);
  EXPECT_TRUE(box_off());
}

TEST_F(EngineTest, AChipThatOnlyNeedsBitsClearedIsAskedAbout) {
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    device_setup("");
    Image first;
    first.words[0] = 0x0F0;
    burn(first);
    Image more = first;
    more.words[1] = 0x111;
    more.words[2] = 0x222;
    TestFace face;
    face.yes = yes;
    DeviceResult r = run(DeviceOp::Program, more, face);
    EXPECT_EQ(r.outcome, yes ? DeviceOutcome::Ok : DeviceOutcome::Refused);
    // Only words 1 and 2 count. Word 0, the user IDs and the configuration word were copied from
    // the first image and already match the chip.
    EXPECT_EQ(r.judgement.to_add, 2);
    Heard expected = yes ? Heard{"ask not blank"} : Heard{"ask not blank", "refused not wanted"};
    EXPECT_EQ(face.heard, expected);
    EXPECT_EQ(device_chip().program[1], yes ? 0x111 : ErasedWord);
    device_teardown();
  }
}

// The same file a second time: the chip already holds it, so it is
// verified and given no pulse, with no question asked. A chip that differs
// in one location to add is still asked about.
TEST_F(EngineTest, AChipThatAlreadyHoldsTheImageIsVerifiedAndNotBurned) {
  device_setup("");
  Image first;
  first.words[0] = 0x0F0;
  first.words[7] = 0x123;
  first.words[0x1FF] = 0xC24;  // another chip's calibration: the chip keeps its own
  burn(first);
  TestFace face;
  DeviceResult r = run(DeviceOp::Program, first, face);
  EXPECT_EQ(r.outcome, DeviceOutcome::Ok);
  EXPECT_TRUE(r.unchanged);
  EXPECT_EQ(face.heard, Heard{});
  EXPECT_EQ(r.largest_pulses, 0) << "a pulse was given";
  EXPECT_TRUE(r.locations.empty());
  EXPECT_TRUE(device_rule_log().empty()) << device_rule_log_text();
  EXPECT_TRUE(box_off());

  Image other = first;
  other.ids[3] = 0;  // one location to add
  r = run(DeviceOp::Program, other, face);
  EXPECT_FALSE(r.unchanged);
  EXPECT_EQ(r.judgement.to_add, 1);
  EXPECT_EQ(face.heard, Heard{"ask not blank"});
}

TEST_F(EngineTest, ACodeProtectedChipIsRefused) {
  device_setup("");
  Image first;
  first.words[0] = 0x025;
  first.config = 0x002;  // code protection on
  burn(first);
  TestFace face;
  DeviceResult r = run(DeviceOp::Program, first, face);
  EXPECT_EQ(r.outcome, DeviceOutcome::Refused);
  EXPECT_EQ(face.heard, Heard{"refused protected"});
  // Its calibration word reads 0 because of the protection: no word of a
  // mistuned oscillator on Blank check or Read.
  for (DeviceOp op : {DeviceOp::Blank, DeviceOp::Read}) {
    TestFace looked;
    run(op, first, looked);
    EXPECT_EQ(std::find(looked.heard.begin(), looked.heard.end(), "warn mistuned"),
              looked.heard.end());
  }
}

// Read of a protected chip: the A and CE parts give their calibration word,
// the 12C508 and 12C509 a 0 that is not called mistuned.
TEST_F(EngineTest, AnAPartReadUnderProtectionKeepsItsCalibrationWord) {
  const struct {
    const char* part;
    int last;
    std::uint16_t read;
  } cases[] = {{"12c508", 0x1FF, 0x000}, {"12c508a", 0x1FF, 0xC40}, {"12ce518", 0x1FF, 0xC40},
               {"12c509", 0x3FF, 0x000}, {"12c509a", 0x3FF, 0xC40}, {"12ce519", 0x3FF, 0xC40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    const char* why = "";
    const DeviceFacts& device = *find_device(c.part, &why);
    device_setup(std::string("chip=") + c.part + ",cal=C40");
    device_chip().program[0] = 0x025;
    device_chip().program[0x40] = 0x026;
    device_chip().config = 0x012;  // protected
    Image image;
    TestFace face;
    DeviceResult r = run_on(DeviceOp::Read, image, face, device);
    EXPECT_EQ(r.outcome, DeviceOutcome::Ok);
    EXPECT_EQ(image.words[0], 0x025);
    EXPECT_EQ(image.words[0x40], 0x000);
    EXPECT_EQ(image.words[c.last], c.read);
    EXPECT_EQ(r.judgement.calibration_hidden, c.read == 0);
    EXPECT_EQ(face.heard, Heard{"warn protected"});
    // Verify of the same image: the calibration word is never compared.
    TestFace verify;
    EXPECT_EQ(run_on(DeviceOp::Verify, image, verify, device).outcome, DeviceOutcome::Ok);
    device_teardown();
  }
}

// An erased calibration cell takes only a MOVLW: any other word of the file
// there is refused before the first pulse; a MOVLW that does not read back
// fails the chip.
TEST_F(EngineTest, TheCalibrationCellTakesOnlyAMovlw) {
  device_setup("cal=FFF");
  Image image;
  image.words[0] = 0x025;
  image.words[0x1FF] = 0x123;
  TestFace face;
  DeviceResult r = run(DeviceOp::Program, image, face);
  EXPECT_EQ(r.outcome, DeviceOutcome::Refused);
  EXPECT_EQ(r.judgement.calibration_wanted, 0x123);
  EXPECT_EQ(face.heard, (Heard{"warn empty", "refused not movlw"}));
  EXPECT_EQ(device_chip().program[0], SimErased) << "no pulse at all";
  EXPECT_EQ(device_chip().program[0x1FF], SimErased);
  device_teardown();

  // The chip keeps its own calibration word: the file's is not looked at.
  device_setup("cal=C40");
  TestFace kept;
  r = run(DeviceOp::Program, image, kept);
  EXPECT_EQ(r.outcome, DeviceOutcome::Ok);
  EXPECT_TRUE(r.calibration_kept);
  EXPECT_EQ(device_chip().program[0x1FF], 0xC40);
  device_teardown();

  device_setup("cal=FFF,stuck=1FF");
  image.words[0x1FF] = 0xC40;
  TestFace stuck;
  r = run(DeviceOp::Program, image, stuck);
  EXPECT_EQ(r.outcome, DeviceOutcome::Mismatch);
  ASSERT_EQ(r.unprogrammed.size(), 1u);
  EXPECT_EQ(r.unprogrammed[0].index, 0x1FF);
  EXPECT_EQ(r.unprogrammed[0].image, 0xC40);
}

TEST_F(EngineTest, WhatTheChipSaysAboutTheSocketAndTheDevice) {
  // Each case runs with the answer no. A warning alone does not stop a job, so the cal=123 chip
  // still ends Ok, while the cases that reach a question end Refused. Selecting a 12C509 for a
  // 12C508 chip is refused without asking.
  const struct {
    const char* options;
    int device;
    DeviceOutcome outcome;
    Heard heard;
  } cases[] = {
      {"nochip",
       Pic12C508,
       DeviceOutcome::Refused,
       {"warn empty", "ask empty", "refused not wanted"}},
      {"cal=FFF",
       Pic12C508,
       DeviceOutcome::Refused,
       {"warn empty", "ask empty", "refused not wanted"}},
      {"chip=12c508", Pic12C509, DeviceOutcome::Refused, {"warn 12c508", "refused device"}},
      // A PIC12C509 in the socket while a 12C508 is selected: its words
      // 0x1FF-0x203 read erased where a 12C508 has its calibration and IDs.
      {"chip=12c509",
       Pic12C508,
       DeviceOutcome::Refused,
       {"warn empty", "ask empty", "refused not wanted"}},
      {"cal=123", Pic12C508, DeviceOutcome::Ok, {"warn mistuned"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    device_setup(c.options);
    Image image;
    image.words[0] = 0x025;
    TestFace face;
    face.yes = false;
    DeviceResult r = run(DeviceOp::Program, image, face, c.device);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(face.heard, c.heard);
    device_teardown();
  }
  // A 12C508 selected and 0x1FF erased in a chip that holds a program.
  device_setup("cal=FFF");
  // Written straight into the simulated chip, which gives a used chip whose calibration word is
  // still erased. The value equals the image's word 0, so nothing impossible is asked of it.
  device_chip().program[0] = 0x025;
  Image image;
  image.words[0] = 0x025;
  TestFace face;
  EXPECT_EQ(run(DeviceOp::Program, image, face).outcome, DeviceOutcome::Ok);
  // The used word 0 turns "warn empty" into the less certain warning and "ask empty" into "ask not
  // blank". The extra parentheses keep the macro from splitting its arguments at the comma inside
  // the braces.
  EXPECT_EQ(face.heard, (Heard{"warn 12c509 or empty", "ask not blank"}));
}

TEST_F(EngineTest, ProtectionIsBurnedOnlyAfterEveryWordChecked) {
  device_setup("stuck=7");
  Image image;
  image.words[7] = 0x123;
  image.config = 0x002;  // code protection on
  TestFace face;
  DeviceResult r = run(DeviceOp::Program, image, face);
  EXPECT_EQ(r.outcome, DeviceOutcome::Mismatch);
  // Two separate lists: unprogrammed holds words that did not take their value while being burnt,
  // locations holds what the comparison afterwards found. Word 7 appears in both.
  ASSERT_EQ(r.unprogrammed.size(), 1u);
  EXPECT_EQ(r.unprogrammed[0].index, 7);
  ASSERT_EQ(r.locations.size(), 1u);
  EXPECT_EQ(r.locations[0].index, 7);
  // The chip is left unprotected, its configuration word erased.
  EXPECT_EQ(device_chip().config, SimErased);
  EXPECT_EQ(face.heard, Heard{});

  device_teardown();
  device_setup("");
  // The same image on a chip without the stuck word does reach the protection question, so its
  // absence above comes from the failed word and not from the image.
  TestFace asked;
  r = run(DeviceOp::Program, image, asked);
  EXPECT_EQ(r.outcome, DeviceOutcome::Ok);
  EXPECT_EQ(asked.heard, Heard{"ask protect"});
  EXPECT_EQ(device_chip().config & 0x1F, 0x002);
}

// No to code protection: the words and user IDs stay burned and are
// verified, the configuration word is left erased, and the run does not end
// as a success.
TEST_F(EngineTest, DecliningProtectionVerifiesWhatWasBurnedAndLeavesTheConfigurationWord) {
  device_setup("");
  Image image;
  image.words[5] = 0x123;
  image.config = 0x002;
  TestFace face;
  face.protect = false;
  DeviceResult r = run(DeviceOp::Program, image, face);
  EXPECT_EQ(r.outcome, DeviceOutcome::Declined);
  EXPECT_TRUE(r.config_not_burned);
  EXPECT_EQ(r.config_left, SimErased);
  EXPECT_EQ(face.heard, Heard{"ask protect"});
  EXPECT_EQ(r.compared_words, 511);  // Verify ran over every word
  EXPECT_TRUE(r.locations.empty());
  EXPECT_EQ(device_chip().program[5], 0x123);
  EXPECT_EQ(device_chip().ids[3], 4);
  EXPECT_EQ(device_chip().config, SimErased);

  // A chip whose configuration word was burned before keeps it, and Verify
  // compares with what it keeps.
  device_teardown();
  device_setup("");
  device_chip().program[5] = 0x123;
  device_chip().config = 0x01D;
  image.config = 0x015;
  TestFace again;
  again.protect = false;
  r = run(DeviceOp::Program, image, again);
  EXPECT_EQ(r.outcome, DeviceOutcome::Declined);
  EXPECT_EQ(r.config_left, 0x01D);
  EXPECT_TRUE(r.locations.empty());
  EXPECT_EQ(again.heard, (Heard{"ask not blank", "ask protect"}));
  EXPECT_EQ(device_chip().config, 0x01D);
}

TEST_F(EngineTest, AWordThatDidNotProgramFailsEvenWhenVerifyCannotSeeIt) {
  // Code protection hides 0x040 on from Verify: the word that never took
  // its value still fails Program.
  device_setup("stuck=100");
  Image image;
  image.words[0x100] = 0x123;
  TestFace face;
  DeviceResult r = run(DeviceOp::Program, image, face);
  EXPECT_EQ(r.outcome, DeviceOutcome::Mismatch);
  ASSERT_EQ(r.unprogrammed.size(), 1u);
  // The simulator reads the option's number as hexadecimal, so stuck=100 means word 0x100, not
  // word 100.
  EXPECT_EQ(r.unprogrammed[0].index, 0x100);
}

// Each case marks one location as used and leaves the others erased; 0xFFB, for example, clears
// only bit 2 of the configuration word.
TEST_F(EngineTest, WholeBlankCheckNamesTheFirstUsedLocation) {
  const struct {
    const char* name;
    int word;  // -1: none
    std::uint16_t config;
    std::uint16_t id0;
    ChipLocation::Kind kind;
  } cases[] = {
      {"a word", 0x1FE, 0xFFF, 0xFFF, ChipLocation::Kind::Word},
      {"a user ID", -1, 0xFFF, 0x005, ChipLocation::Kind::UserId},
      {"the configuration word", -1, 0xFFB, 0xFFF, ChipLocation::Kind::Config},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device_setup("");
    if (c.word >= 0) device_chip().program[static_cast<std::size_t>(c.word)] = 0x000;
    device_chip().config = c.config;
    device_chip().ids[0] = c.id0;
    Image image;
    TestFace face;
    DeviceResult r = run(DeviceOp::Blank, image, face);
    EXPECT_EQ(r.outcome, DeviceOutcome::Mismatch);
    // Exactly one entry also shows that the factory calibration 0xC80 in word 0x1FF is not
    // reported as used.
    ASSERT_EQ(r.locations.size(), 1u);
    EXPECT_EQ(r.locations[0].kind, c.kind);
    device_teardown();
  }
}

TEST_F(EngineTest, ALostSupplyEndsTheOperationWithTheBoxOff) {
  for (DeviceOp op : {DeviceOp::Blank, DeviceOp::Read, DeviceOp::Program, DeviceOp::Verify}) {
    SCOPED_TRACE(static_cast<int>(op));
    device_setup("");
    Image image;
    image.words[0] = 0x025;
    // Word 0 holds 0x025 rather than the erased value, so a Read that stored erased words from the
    // dead chip would show up in the comparison with this copy.
    Image before = image;
    TestFace face;
    // The box answered; then its supply goes.
    face.on_begin = [] { ports_test_attach_sim(1, "sense=low"); };
    DeviceResult r = run(op, image, face);
    EXPECT_EQ(r.outcome, DeviceOutcome::SupplyLost);
    EXPECT_EQ(face.heard, Heard{"supply lost"});
    EXPECT_TRUE(box_off());
    // A read from an unpowered chip changes nothing.
    EXPECT_EQ(std::vector<std::uint16_t>(image.words, image.words + 512),
              std::vector<std::uint16_t>(before.words, before.words + 512));
    device_teardown();
  }
}

// VPP that rose too late after VDD: that entry sends nothing and is made
// again; on time at the next try the job goes on, late every time it ends.
TEST_F(EngineTest, AnEntryWithVppLateSendsNothingAndIsMadeAgain) {
  device_setup("");
  stall_vdd_to_vpp(1);
  Image image;
  image.words[0] = 0x025;
  TestFace face;
  DeviceResult r = run(DeviceOp::Program, image, face);
  EXPECT_EQ(r.outcome, DeviceOutcome::Ok);
  EXPECT_EQ(face.heard, Heard{});
  EXPECT_EQ(device_chip().program[0], 0x025);
  std::vector<VppEntry> entries = vpp_entries();
  ASSERT_GE(entries.size(), 2u);
  EXPECT_GT(entries[0].vdd_to_vpp_ns, VddToVppWithinNs);
  EXPECT_TRUE(entries[0].left_at_once);
  for (std::size_t k = 1; k < entries.size(); ++k)
    EXPECT_LE(entries[k].vdd_to_vpp_ns, VddToVppWithinNs) << k;
  EXPECT_TRUE(box_off());
}

TEST_F(EngineTest, VppLateOnEveryTryEndsTheJobWithNoPulseAndTheBoxOff) {
  device_setup("");
  stall_vdd_to_vpp(1000);
  Image image;
  image.words[0] = 0x025;
  TestFace face;
  DeviceResult r = run(DeviceOp::Program, image, face);
  EXPECT_EQ(r.outcome, DeviceOutcome::VppLate);
  EXPECT_EQ(face.heard, Heard{"vpp late"});
  EXPECT_GE(face.late_ns, StallNs);
  EXPECT_EQ(device_chip().program[0], ErasedWord);
  std::vector<VppEntry> entries = vpp_entries();
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(VppLateTries));
  for (const VppEntry& e : entries) {
    EXPECT_GT(e.vdd_to_vpp_ns, VddToVppWithinNs);
    EXPECT_TRUE(e.left_at_once);
  }
  EXPECT_TRUE(box_off());
  EXPECT_EQ(vpp_late_text(12345678), "VPP rose 12.4 ms after VDD, past the chip's 9 ms, 3 times");
}

TEST_F(EngineTest, NoBoxDoesNothing) {
  device_setup_none();
  Image image;
  TestFace face;
  EXPECT_EQ(run(DeviceOp::Program, image, face).outcome, DeviceOutcome::NoBox);
  EXPECT_EQ(face.heard, Heard{"no box"});
}

TEST_F(EngineTest, TheEngineDrivesItsOwnPortNotTheScreens) {
  device_setup("", 2);
  LptBase = Lpt1Base;  // the screen's setting names the other port
  Image image;
  image.words[0] = 0x025;
  TestFace face;
  // Built by hand because run always names the first port. The job's port must decide where the
  // pulses go, and LptBase must hold its old value afterwards.
  DeviceJob job;
  job.op = DeviceOp::Program;
  job.device = &device_facts(Pic12C508);
  job.port = Lpt2Base;
  job.words = image.words;
  job.config = &image.config;
  job.user_code = image.ids;
  EXPECT_EQ(run_device_job(job, face).outcome, DeviceOutcome::Ok);
  EXPECT_EQ(ports_test_sim(2)->chip().program[0], 0x025);
  EXPECT_EQ(LptBase, Lpt1Base);
}

int WatchedDelays = 0;
void count_begin(LinkDelayKind) {}
void count_end(LinkDelayKind, std::uint32_t) { ++WatchedDelays; }
const LinkDelayWatch CountingWatch = {count_begin, count_end};

// The job's link is its own, and every part of it goes back when the job
// ends, on every path: the port, the slowdown, the delay watch and the
// system control port 0x61 (which a bell may have left with the speaker on
// and the gate of channel 2 closed), whether the job programmed a chip,
// found no box, or was stopped by a key left unanswered.
TEST_F(EngineTest, EveryJobSetsTheLinkUpAndGivesItAllBack) {
  const struct {
    const char* what;
    const char* sim;  // nullptr: nothing attached
    bool throws;
    DeviceOutcome outcome;
  } cases[] = {{"programmed", "", false, DeviceOutcome::Ok},
               {"no box", nullptr, false, DeviceOutcome::NoBox},
               {"an exception from the face", "", true, DeviceOutcome::Ok}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.sim)
      device_setup(c.sim);
    else
      device_setup_none();
    for (std::uint8_t port61 : {std::uint8_t{0x00}, std::uint8_t{0x02}, std::uint8_t{0xFE}}) {
      ports_test_set_port61(port61);
      Image image;
      image.words[0] = 0x025;
      TestFace face;
      if (c.throws) face.on_begin = [] { throw std::runtime_error("stop"); };
      DeviceJob job;
      job.op = DeviceOp::Blank;
      job.device = &device_facts(Pic12C508);
      job.port = Lpt1Base;
      job.slowdown = 2;
      job.watch = &CountingWatch;
      job.words = image.words;
      job.config = &image.config;
      job.user_code = image.ids;
      WatchedDelays = 0;
      if (c.throws) {
        EXPECT_THROW(run_device_job(job, face), std::runtime_error);
      } else {
        EXPECT_EQ(run_device_job(job, face).outcome, c.outcome);
      }
      EXPECT_GT(WatchedDelays, 0) << "the job's delays were watched";
      EXPECT_EQ(ports_test_port61(), port61);
      EXPECT_EQ(link_port(), 0);
      // Outside the job nothing is watched, and the link drives no box.
      int watched = WatchedDelays;
      device_clear_writes();
      power_off();
      EXPECT_EQ(WatchedDelays, watched);
      EXPECT_TRUE(device_lpt_writes().empty());
      EXPECT_TRUE(box_off());
    }
    device_teardown();
  }
}

// Sums worked out by hand.
TEST(ChecksumTest, SumsAsTheMakersToolsShowThem) {
  std::uint16_t words[CodeBufferSize];
  for (auto& w : words) w = ErasedWord;
  std::uint16_t ids[4] = {0xF, 0xF, 0xF, 0xF};
  // The last word is left out of the sum, hence 511 and 1023 words below. With protection off the
  // user IDs do not enter it either: 0xEE01 + 0x0A is already the full 0xEE0B.
  const DeviceFacts& c508 = device_facts(Pic12C508);
  const DeviceFacts& c509 = device_facts(Pic12C509);
  // Erased: 511 x 0xFFF = 0x1FEE01, 16 bits 0xEE01, plus config 0x0A.
  EXPECT_EQ(image_checksum(words, 0x00A, ids, c508), 0xEE0B);
  // 1023 x 0xFFF = 0x3FEC01 -> 0xEC01; plus 0x1F.
  EXPECT_EQ(image_checksum(words, 0x01F, ids, c509), 0xEC20);
  // The calibration word is left out.
  words[0x1FF] = 0xC80;
  EXPECT_EQ(image_checksum(words, 0x00A, ids, c508), 0xEE0B);
  // Word 0 from 0xFFF to 0x025: 0xEE0B - 0xFDA = 0xDE31.
  words[0] = 0x025;
  EXPECT_EQ(image_checksum(words, 0x00A, ids, c508), 0xDE31);
  // Protected: 0x025 + 63 x 0xFFF (0x3EFC1) = 0x3EFE6 -> 0xEFE6; IDs 1234
  // as 0x1234; config 0x002: 0xEFE6 + 0x1234 + 2 = 0x1021C -> 0x021C.
  std::uint16_t id1234[4] = {1, 2, 3, 4};
  // With protection on only words 0 to 0x3F count, 64 in all, and the four IDs join as one hex
  // digit each, the first one highest.
  EXPECT_EQ(image_checksum(words, 0x002, id1234, c508), 0x021C);
}

// Every fact of a part comes from its row: its names, its sizes and where
// it stands among the layouts.
TEST(DeviceTableTest, EveryPartIsOneRow) {
  std::string names;
  const char* why = "";
  for (const DeviceFacts& d : Devices) {
    SCOPED_TRACE(d.name);
    names += (names.empty() ? "" : "|") + std::string(d.cli_name);
    EXPECT_EQ(find_device(d.cli_name, &why), &d);
    EXPECT_EQ(std::string("PIC") + short_name(d), d.name);
    const DeviceFacts& layout = device_facts(d.type);
    EXPECT_TRUE(is_layout_row(layout));
    EXPECT_EQ(d.words, layout.words);
    EXPECT_EQ(d.user_id_address, layout.user_id_address);
    EXPECT_EQ(d.calibration_address, d.words - 1);
    EXPECT_EQ(d.hex_user_id_byte, 2 * d.user_id_address);
    EXPECT_LE(d.words, MaxDeviceWords);
  }
  EXPECT_EQ(device_cli_names(), names);
  EXPECT_EQ(MaxDeviceWords, 1024);
  const DeviceFacts& c508 = device_facts(Pic12C508);
  const DeviceFacts& c509 = device_facts(Pic12C509);
  EXPECT_EQ(layout_holding(0x1FF), &c508);
  EXPECT_EQ(layout_holding(0x200), &c509);
  EXPECT_EQ(layout_holding(0x400), nullptr);
  EXPECT_EQ(smaller_layout(c509), &c508);
  EXPECT_EQ(smaller_layout(*find_device("12ce519", &why)), &c508);
  EXPECT_EQ(smaller_layout(c508), nullptr);
  EXPECT_EQ(larger_layout(c508), &c509);
  EXPECT_EQ(larger_layout(c509), nullptr);
}

// Names match in either case, with or without the "pic" prefix. A refused name gives a null
// pointer and its reason in why, and the reason tells a known but unsupported part from an unknown
// one.
TEST(DeviceTableTest, FamilyNamesAndRefusals) {
  const char* why = "";
  EXPECT_EQ(find_device("12C509", &why)->type, Pic12C509);
  EXPECT_STREQ(find_device("pic12ce518", &why)->name, "PIC12CE518");
  EXPECT_EQ(find_device("12c508a", &why)->words, 512);
  EXPECT_EQ(find_device("12ce519", &why)->words, 1024);
  EXPECT_EQ(find_device("12cr509a", &why), nullptr);
  EXPECT_NE(std::string(why).find("mask ROM"), std::string::npos);
  for (const char* other : {"12f508", "12f509", "16f505", "16c505"}) {
    EXPECT_EQ(find_device(other, &why), nullptr) << other;
    EXPECT_NE(std::string(why).find("another programming algorithm"), std::string::npos);
  }
  EXPECT_EQ(find_device("12c510", &why), nullptr);
  EXPECT_STREQ(why, "unknown device");
}

}  // namespace
