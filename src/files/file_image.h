#pragma once
#include <cstdint>

#include "files/file_problem.h"
#include "model/device_image.h"

// What a program file holds, read into a record of its own. The readers fill
// one of these and never touch the live image: only a load that succeeds
// hands it to use_file_image, so a refused file changes nothing. The writers
// take one too, made from the live image by take_live_image.
struct FileImage {
  std::uint16_t words[CodeBufferSize];  // erased (0x0FFF) where the file gave nothing
  std::uint16_t config;                 // the low five bits, as ConfigWord holds them
  bool has_config;                      // the file had a configuration byte
  std::uint16_t user_code[4];           // one nibble each, as UserCode holds them
  bool has_user_code;                   // the file had user ID words
  // A HEX file made for the PIC12C509: it has used program words past the
  // place of the PIC12C508's user IDs (words 0x204-0x3FF), or user IDs at the
  // PIC12C509's place. It is read as for the 12C509 whichever device is
  // selected, so that its words 0x200-0x203 stay program words; a caller
  // with the 12C508 selected can warn that the file does not fit.
  bool made_for_12c509;
};

// Fills image with an erased image: every word 0x0FFF, no configuration
// byte, no user IDs.
void clear_file_image(FileImage* image);

// The highest of the image's first `words` words that is not erased, or -1
// when all are: the last word a save writes, or how far a file reaches.
int last_used_file_word(const FileImage& image, int words);

// Replaces CodeBuffer with the file's words, and ConfigWord and UserCode when
// the file had them. Redrawing the status line is the caller's.
void use_file_image(const FileImage& image);

// Fills image with the live image, for a save: CodeBuffer, ConfigWord and
// UserCode, the configuration and the user IDs always present.
void take_live_image(FileImage* image);
