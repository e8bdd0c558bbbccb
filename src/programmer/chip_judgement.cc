#include "programmer/chip_judgement.h"

namespace {

constexpr std::uint16_t ConfigBits = 0x1F;
constexpr std::uint16_t IdBits = 0xFFF;  // an ID location is written as a whole word

bool burnable(std::uint16_t image, std::uint16_t chip) { return (image & ~chip) == 0; }

// One location: counted as added, or listed as impossible.
void judge(ChipJudgement* j, ChipLocation::Kind kind, int index, std::uint16_t chip,
           std::uint16_t image) {
  if (chip == image) return;
  if (burnable(image, chip)) {
    ++j->to_add;
    switch (kind) {
      case ChipLocation::Kind::Word: ++j->words_to_add; break;
      case ChipLocation::Kind::UserId: ++j->ids_to_add; break;
      case ChipLocation::Kind::Config: j->config_to_add = true; break;
    }
    return;
  }
  j->impossible.push_back({kind, index, chip, image});
}

}  // namespace

ChipJudgement survey_chip(const ChipContents& chip, const DeviceFacts& device) {
  ChipJudgement j;
  const int n = device.words;
  j.calibration_address = device.calibration_address;
  j.calibration = chip.words[n - 1];
  j.code_protected = (chip.config & ConfigCpOff) == 0;

  ChipLocation first;
  j.blank = !first_used_location(chip, device, &first);
  j.empty = j.blank && j.calibration == ErasedWord;
  if (const DeviceFacts* smaller = smaller_layout(device)) {
    j.looks_12c508 = is_movlw(chip.words[smaller->calibration_address]) &&
                     !is_movlw(chip.words[device.calibration_address]);
    if (j.looks_12c508) j.looks_like = smaller;
  } else if (const DeviceFacts* larger = larger_layout(device)) {
    j.looks_12c509_or_empty = chip.words[device.calibration_address] == ErasedWord;
    if (j.looks_12c509_or_empty) j.looks_like = larger;
  }
  j.calibration_hidden = j.code_protected && !device.calibration_readable;
  j.mistuned = !j.calibration_hidden && j.calibration != ErasedWord && !is_movlw(j.calibration);
  return j;
}

ChipJudgement judge_chip(const ChipContents& chip, const ImageView& image,
                         const DeviceFacts& device) {
  ChipJudgement j = survey_chip(chip, device);
  const int n = device.words;
  j.calibration_wanted = image.words[n - 1];
  for (int a = 0; a < n - 1; ++a)
    judge(&j, ChipLocation::Kind::Word, a, chip.words[a], image.words[a]);
  for (int k = 0; k < 4; ++k)
    judge(&j, ChipLocation::Kind::UserId, k, chip.ids[k] & IdBits, image.user_code[k] & 0xF);
  judge(&j, ChipLocation::Kind::Config, 0, chip.config & ConfigBits, image.config & ConfigBits);
  // The image's calibration word goes only into an erased cell: one more
  // location to burn.
  if (j.calibration == ErasedWord && image.words[n - 1] != ErasedWord) {
    ++j.to_add;
    ++j.words_to_add;
  }
  return j;
}

bool first_used_location(const ChipContents& chip, const DeviceFacts& device, ChipLocation* where) {
  for (int a = 0; a < device.words - 1; ++a) {
    if (chip.words[a] != ErasedWord) {
      *where = {ChipLocation::Kind::Word, a, chip.words[a], ErasedWord};
      return true;
    }
  }
  for (int k = 0; k < 4; ++k) {
    if (chip.ids[k] != ErasedWord) {
      *where = {ChipLocation::Kind::UserId, k, chip.ids[k], ErasedWord};
      return true;
    }
  }
  if ((chip.config & ConfigBits) != ConfigBits) {
    *where = {ChipLocation::Kind::Config, 0, chip.config, ErasedWord};
    return true;
  }
  return false;
}
