#pragma once
#include <cstdint>
#include <vector>

#include "model/device_image.h"
#include "model/devices.h"

// One location of a chip: a program word, a user ID or the configuration
// word, with what the chip holds there and what the image wants.
struct ChipLocation {
  enum class Kind { Word, UserId, Config };
  Kind kind = Kind::Word;
  int index = 0;  // the program address, or the user ID's number 0-3
  std::uint16_t chip = 0;
  std::uint16_t image = 0;
};

// Everything a chip holds, read in one visit: the configuration word as
// read (12 bits), every program word, the four user ID locations as whole
// words.
struct ChipContents {
  std::uint16_t config = ErasedWord;
  std::uint16_t words[CodeBufferSize];
  std::uint16_t ids[4] = {ErasedWord, ErasedWord, ErasedWord, ErasedWord};
};

// What Program would do to the chip: for each location that the image
// writes, equal, burnable (programming only clears bits that are still 1:
// image & ~chip == 0), or impossible (the image wants a 1 where the chip has
// a 0). The calibration word keeps its own rule (it is programmed only into
// an erased cell) and is judged only for the warnings.
struct ChipJudgement {
  bool blank = false;           // erased everywhere but the calibration word
  bool empty = false;           // erased everywhere, calibration word included
  bool code_protected = false;  // the configuration word reads protected
  // The chip looks like the next smaller part (12C508 with the 12C509
  // selected): a MOVLW at its calibration address, none at the selected
  // part's. Or, with a larger part in the table (12C509 with the 12C508
  // selected), the selected part's calibration word reads erased: that
  // part, or an empty socket. looks_like names the other part.
  bool looks_12c508 = false;
  bool looks_12c509_or_empty = false;
  const DeviceFacts* looks_like = nullptr;
  bool mistuned = false;  // calibration neither erased nor a MOVLW
  std::uint16_t calibration = ErasedWord;
  int calibration_address = 0;
  // The calibration word reads 0 under code protection (12C508, 12C509):
  // what the chip holds there is not known.
  bool calibration_hidden = false;
  std::uint16_t calibration_wanted = ErasedWord;  // the image's word there (judge_chip)
  // Locations that differ but can be burned (the calibration word among
  // them when it reads erased and the image has one), and those that can't.
  // A chip that is not blank with none of either already holds the image.
  int to_add = 0;
  // The same by kind: program words (the calibration word among them), user
  // IDs, and whether the configuration word is one.
  int words_to_add = 0;
  int ids_to_add = 0;
  bool config_to_add = false;
  std::vector<ChipLocation> impossible;
};

// The image Program writes: words 0..N-1, the configuration word's five bits,
// the user ID nibbles.
struct ImageView {
  const std::uint16_t* words;
  std::uint16_t config;
  const std::uint16_t* user_code;
};

ChipJudgement judge_chip(const ChipContents& chip, const ImageView& image,
                         const DeviceFacts& device);
// What the chip alone says (blank, empty, protected, the device, the
// calibration word), without an image to judge it against: Blank check and
// Read.
ChipJudgement survey_chip(const ChipContents& chip, const DeviceFacts& device);

// The first location that is not erased in a chip read whole: program words
// 0 to N-2 (the calibration word is the factory's), the user IDs, the
// configuration word. false when there is none.
bool first_used_location(const ChipContents& chip, const DeviceFacts& device, ChipLocation* where);
