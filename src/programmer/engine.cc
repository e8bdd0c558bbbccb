#include "programmer/engine.h"

#include "platform/ports/trace.h"
#include "platform/timing/realtime.h"
#include "programmer/device_ops.h"
#include "programmer/link.h"

namespace {

// Dereferences job.config, so that pointer must be set before Program or Verify builds a view.
ImageView view_of(const DeviceJob& job) { return {job.words, *job.config, job.user_code}; }

// The five bits of the configuration word.
constexpr std::uint16_t ConfigBits = 0x1F;

// Collects what a front end is told and the engine also needs: the
// locations that did not program, the differences of Verify, the pulses.
class Recorder : public DeviceProgress {
 public:
  // Owns none of the three: job, front end and result must outlive the recorder.
  Recorder(const DeviceJob& job, DeviceProgress& face, DeviceResult* result)
      : job_(job), face_(face), result_(result) {}

  bool begin(DeviceOp op) override { return face_.begin(op); }
  void no_box() override { face_.no_box(); }
  void no_supply() override { face_.no_supply(); }
  void supply_lost() override { face_.supply_lost(); }
  void vpp_late(std::uint64_t ns) override { face_.vpp_late(ns); }
  void phase(DevicePhase p, int total) override { face_.phase(p, total); }
  void warn(DeviceWarning w, const ChipJudgement& j) override { face_.warn(w, j); }
  bool ask(DeviceQuestion q, const ChipJudgement& j) override { return face_.ask(q, j); }
  void refused(DeviceRefusal r, const ChipJudgement& j) override { face_.refused(r, j); }
  bool stop_now() override { return face_.stop_now(); }
  void word_read(int address) override { face_.word_read(address); }

  void word_programmed(int address, int count, bool matched) override {
    programmed(ChipLocation::Kind::Word, address, count, matched);
    face_.word_programmed(address, count, matched);
  }
  void id_programmed(int index, int count, bool matched) override {
    programmed(ChipLocation::Kind::UserId, index, count, matched);
    face_.id_programmed(index, count, matched);
  }
  void config_programmed(int count, bool matched) override {
    programmed(ChipLocation::Kind::Config, 0, count, matched);
    face_.config_programmed(count, matched);
  }

  void config_compared(std::uint16_t chip, std::uint16_t image) override {
    if (chip != image) result_->locations.push_back({ChipLocation::Kind::Config, 0, chip, image});
    face_.config_compared(chip, image);
  }
  bool word_compared(int address, Word result, std::uint16_t chip, std::uint16_t image) override {
    // A protected word is neither counted as compared nor listed as a difference, so a protected
    // chip can end with no locations although part of it was not checked.
    if (result == Word::Protected) result_->protected_chip = true;
    if (result != Word::Protected) ++result_->compared_words;
    if (result == Word::Different)
      result_->locations.push_back({ChipLocation::Kind::Word, address, chip, image});
    return face_.word_compared(address, result, chip, image);
  }
  bool id_compared(int index, std::uint16_t chip, std::uint16_t image) override {
    if (chip != image)
      result_->locations.push_back({ChipLocation::Kind::UserId, index, chip, image});
    return face_.id_compared(index, chip, image);
  }

 private:
  void programmed(ChipLocation::Kind kind, int index, int count, bool matched) {
    if (!matched)
      result_->unprogrammed.push_back({kind, index, read_back(kind), wanted(kind, index)});
    if (count > result_->largest_pulses) result_->largest_pulses = count;
    if (count > 0) {
      if (result_->pulse_counts.size() <= static_cast<std::size_t>(count))
        result_->pulse_counts.resize(static_cast<std::size_t>(count) + 1);
      ++result_->pulse_counts[static_cast<std::size_t>(count)];
    }
  }
  // What a location that did not program read back, on the bits that
  // location has.
  static std::uint16_t read_back(ChipLocation::Kind kind) {
    std::uint16_t word = last_read_back();
    if (kind == ChipLocation::Kind::Config) return static_cast<std::uint16_t>(word & 0x1F);
    return word;
  }
  // The word Program tried to give a location.
  std::uint16_t wanted(ChipLocation::Kind kind, int index) const {
    switch (kind) {
      case ChipLocation::Kind::Word: return job_.words[index];
      case ChipLocation::Kind::UserId: return job_.user_code[index];
      case ChipLocation::Kind::Config: break;
    }
    return *job_.config;
  }
  const DeviceJob& job_;
  DeviceProgress& face_;
  DeviceResult* result_;
};

DeviceOutcome visit_outcome(int end, DeviceProgress& progress) {
  if (end == VisitSupplyLost) {
    progress.supply_lost();
    return DeviceOutcome::SupplyLost;
  }
  if (end == VisitVppLate) {
    progress.vpp_late(vpp_late_ns());
    return DeviceOutcome::VppLate;
  }
  return end == VisitStopped ? DeviceOutcome::Stopped : DeviceOutcome::Ok;
}

// Two warnings give way to a more definite one: an empty socket silences the 12C509-or-empty
// warning, and a 12C508 silences the mistuned one. The others are independent, so one chip can
// raise several.
void warn_about(const ChipJudgement& j, DeviceProgress& progress) {
  if (j.empty) progress.warn(DeviceWarning::EmptySocket, j);
  if (j.looks_12c508) progress.warn(DeviceWarning::Looks12C508, j);
  if (j.looks_12c509_or_empty && !j.empty) progress.warn(DeviceWarning::Looks12C509OrEmpty, j);
  if (j.mistuned && !j.looks_12c508) progress.warn(DeviceWarning::Mistuned, j);
}

// One visit that reads the whole chip, announced as phase.
DeviceOutcome read_whole_chip(const DeviceJob& job, DevicePhase phase, DeviceProgress& progress,
                              ChipContents* chip) {
  progress.phase(phase, job.device->words);
  return visit_outcome(read_chip(*job.device, chip, progress), progress);
}

DeviceOutcome run_blank(const DeviceJob& job, DeviceProgress& progress, DeviceResult* result) {
  const DeviceFacts& device = *job.device;
  ChipContents chip;
  DeviceOutcome read = read_whole_chip(job, DevicePhase::Checking, progress, &chip);
  if (read != DeviceOutcome::Ok) return read;
  // Stored before the blank test, so the judgement is filled in for a Mismatch as well as for Ok.
  result->judgement = survey_chip(chip, device);
  // What the chip says about the socket and the device, as Program says it.
  warn_about(result->judgement, progress);
  ChipLocation where;
  if (job.whole_blank_check) {
    if (!first_used_location(chip, device, &where)) return DeviceOutcome::Ok;
    result->locations.push_back(where);
    return DeviceOutcome::Mismatch;
  }
  // The screen's Blank check: words 0 to N-3, as it always was.
  for (int a = 0; a <= device.words - 3; ++a) {
    if (chip.words[a] != ErasedWord) {
      // The loop ends at the first used word, so one entry is added at most. With 512 words it
      // tests 0 to 509; 0x123 at address 5 gives address 5, chip 0x123, image ErasedWord.
      result->locations.push_back({ChipLocation::Kind::Word, a, chip.words[a], ErasedWord});
      return DeviceOutcome::Mismatch;
    }
  }
  return DeviceOutcome::Ok;
}

DeviceOutcome run_read(const DeviceJob& job, DeviceProgress& progress, DeviceResult* result) {
  const DeviceFacts& device = *job.device;
  ChipContents chip;
  // A read that lost the supply leaves the image as it was: what came from
  // an unpowered chip is not the chip's.
  DeviceOutcome read = read_whole_chip(job, DevicePhase::Reading, progress, &chip);
  if (read != DeviceOutcome::Ok) return read;
  *job.config = chip.config & 0x1F;
  for (int a = 0; a < device.words; ++a) job.words[a] = chip.words[a];
  // Only the low four bits of a user ID location belong to the image: 0xFF3 is stored as 3.
  for (int k = 0; k < 4; ++k) job.user_code[k] = chip.ids[k] & 0xF;
  result->judgement = survey_chip(chip, device);
  warn_about(result->judgement, progress);
  // Protection does not fail a read: the image has already been filled and the outcome stays Ok,
  // with one more warning.
  if (result->judgement.code_protected)
    progress.warn(DeviceWarning::CodeProtected, result->judgement);
  return DeviceOutcome::Ok;
}

// Ok means only that the comparison ran to its end. Differences arrive through the Recorder's
// callbacks in result->locations, which the caller must test afterwards.
DeviceOutcome verify(const DeviceJob& job, DeviceProgress& progress) {
  progress.phase(DevicePhase::Verifying, job.device->words - 1);
  int end = compare_device(*job.device, view_of(job), progress);
  return visit_outcome(end, progress);
}

DeviceOutcome refuse(DeviceRefusal why, const ChipJudgement& j, DeviceProgress& progress) {
  progress.refused(why, j);
  return DeviceOutcome::Refused;
}

// Program's read before the first pulse, and what follows from it: a chip
// that can't take the file, or that should not, gets no pulse at all.
DeviceOutcome judge_before_burning(const DeviceJob& job, DeviceProgress& progress,
                                   DeviceResult* result) {
  const DeviceFacts& device = *job.device;
  ChipContents chip;
  DeviceOutcome read = read_whole_chip(job, DevicePhase::Judging, progress, &chip);
  if (read != DeviceOutcome::Ok) return read;
  ChipJudgement& j = result->judgement;
  j = judge_chip(chip, view_of(job), device);
  if (j.code_protected) return refuse(DeviceRefusal::CodeProtected, j, progress);
  warn_about(j, progress);
  if (j.looks_12c508) return refuse(DeviceRefusal::WrongDevice, j, progress);
  if (!j.impossible.empty()) {
    result->locations = j.impossible;
    return refuse(DeviceRefusal::Impossible, j, progress);
  }
  // An erased calibration cell takes the file's word, and the oscillator
  // trims itself with it as a MOVLW at start-up: anything else would burn a
  // chip that can never run its internal oscillator right.
  if (j.calibration == ErasedWord && j.calibration_wanted != ErasedWord &&
      !is_movlw(j.calibration_wanted))
    return refuse(DeviceRefusal::NotMovlw, j, progress);
  // The same file a second time: nothing to burn, only to verify.
  if (!j.blank && j.to_add == 0) {
    result->unchanged = true;
    return DeviceOutcome::Ok;
  }
  if (j.empty && !progress.ask(DeviceQuestion::EmptySocket, j))
    return refuse(DeviceRefusal::NotWanted, j, progress);
  if (!j.blank && !progress.ask(DeviceQuestion::NotBlank, j))
    return refuse(DeviceRefusal::NotWanted, j, progress);
  return DeviceOutcome::Ok;
}

// With code protection on, the chip hides from 0x040 on once the
// configuration word is burned, so every word and user ID is compared with a
// full read first; a chip that differs is left unprotected.
DeviceOutcome check_before_protecting(const DeviceJob& job, DeviceProgress& progress,
                                      DeviceResult* result) {
  const DeviceFacts& device = *job.device;
  ChipContents chip;
  DeviceOutcome read = read_whole_chip(job, DevicePhase::ProtectionCheck, progress, &chip);
  if (read != DeviceOutcome::Ok) return read;
  for (int a = 0; a < device.words - 1; ++a)
    if (chip.words[a] != job.words[a])
      result->locations.push_back({ChipLocation::Kind::Word, a, chip.words[a], job.words[a]});
  for (int k = 0; k < 4; ++k)
    if ((chip.ids[k] & 0xF) != job.user_code[k])
      result->locations.push_back({ChipLocation::Kind::UserId, k, chip.ids[k], job.user_code[k]});
  if (!result->locations.empty()) return DeviceOutcome::Mismatch;
  if (!progress.ask(DeviceQuestion::BurnProtection, result->judgement)) {
    result->config_not_burned = true;
    result->config_left = chip.config;
    return DeviceOutcome::Declined;
  }
  return DeviceOutcome::Ok;
}

// Code protection was declined after the words and user IDs were burned:
// what was programmed is verified, against the configuration word the chip
// still holds. The run ends Declined unless a location differs.
DeviceOutcome verify_without_config(const DeviceJob& job, DeviceProgress& progress,
                                    DeviceResult* result) {
  DeviceJob programmed = job;
  std::uint16_t left = static_cast<std::uint16_t>(result->config_left & ConfigBits);
  programmed.config = &left;
  DeviceOutcome outcome = verify(programmed, progress);
  if (outcome != DeviceOutcome::Ok) return outcome;
  if (!result->unprogrammed.empty() || !result->locations.empty()) return DeviceOutcome::Mismatch;
  return DeviceOutcome::Declined;
}

DeviceOutcome run_program(const DeviceJob& job, DeviceProgress& progress, DeviceResult* result) {
  const DeviceFacts& device = *job.device;
  DeviceOutcome outcome = judge_before_burning(job, progress, result);
  if (outcome != DeviceOutcome::Ok) return outcome;
  if (result->unchanged) {
    outcome = verify(job, progress);
    if (outcome == DeviceOutcome::Ok && !result->locations.empty())
      outcome = DeviceOutcome::Mismatch;
    return outcome;
  }

  progress.phase(DevicePhase::Programming, device.words);
  int end = program_memory(device, view_of(job), job.rules, progress, &result->calibration_kept);
  if (end != VisitOk) return visit_outcome(end, progress);

  if ((*job.config & ConfigCpOff) == 0) {
    outcome = check_before_protecting(job, progress, result);
    if (outcome == DeviceOutcome::Declined) return verify_without_config(job, progress, result);
    if (outcome != DeviceOutcome::Ok) return outcome;
  }
  progress.phase(DevicePhase::Config, 1);
  end = program_config(*job.config, job.rules, progress);
  if (end != VisitOk) return visit_outcome(end, progress);

  outcome = verify(job, progress);
  if (outcome != DeviceOutcome::Ok) return outcome;
  // A location that never took its word failed, whatever Verify could see
  // of it (a protected chip hides every word from 0x040 on).
  if (!result->unprogrammed.empty() || !result->locations.empty()) return DeviceOutcome::Mismatch;
  return DeviceOutcome::Ok;
}

DeviceOutcome run_job(const DeviceJob& job, DeviceProgress& progress, DeviceResult* result) {
  // The box off first, with the timer just set up.
  power_off();
  bool no_supply = false;
  if (detect_programmer(&no_supply) != 0) {
    if (no_supply)
      progress.no_supply();
    else
      progress.no_box();
    return DeviceOutcome::NoBox;
  }
  if (!progress.begin(job.op)) return DeviceOutcome::Declined;
  switch (job.op) {
    case DeviceOp::Blank: return run_blank(job, progress, result);
    case DeviceOp::Read: return run_read(job, progress, result);
    case DeviceOp::Program: return run_program(job, progress, result);
    case DeviceOp::Verify: {
      DeviceOutcome outcome = verify(job, progress);
      if (outcome == DeviceOutcome::Ok && !result->locations.empty())
        outcome = DeviceOutcome::Mismatch;
      return outcome;
    }
  }
  return DeviceOutcome::Declined;
}

}  // namespace

DeviceResult run_device_job(const DeviceJob& job, DeviceProgress& progress) {
  DeviceResult result;
  result.rules = job.rules;
  {
    RealtimeScope realtime;
    LinkScope link({job.port, job.slowdown, job.watch});
    Recorder recorder(job, progress, &result);
    result.outcome = run_job(job, recorder, &result);
  }
  // A trace that had to stop did not stop the operation; it is said once,
  // after it.
  result.trace_notice = trace_take_notice();
  return result;
}

std::string vpp_late_text(std::uint64_t vdd_to_vpp_ns) {
  const std::uint64_t tenths = (vdd_to_vpp_ns + 99999) / 100000;
  return "VPP rose " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
         " ms after VDD, past the chip's " + std::to_string(VddToVppWithinNs / 1000000) + " ms, " +
         std::to_string(VppLateTries) + " times";
}

bool box_answers(const LinkSettings& link) {
  LinkScope scope(link);
  power_off();
  return detect_programmer() == 0;
}

bool box_present(const LinkSettings& link) {
  LinkScope scope(link);
  return detect_programmer() == 0;
}

bool change_port(const LinkSettings& link) {
  LinkScope scope(link);
  if (detect_programmer() != 0) return false;
  power_off();
  return true;
}

void switch_box_off(const LinkSettings& link) {
  LinkScope scope(link);
  power_off();
}
