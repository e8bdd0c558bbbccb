#pragma once
#include <cstdint>

#include "model/device_image.h"

// What a program file holds, read into a record of its own. The readers fill
// one of these and never touch the live image: only a load that succeeds
// hands it to use_file_image, so a refused file changes nothing.
struct FileImage {
  std::uint16_t words[CodeBufferSize];  // erased (0x0FFF) where the file gave nothing
  std::uint16_t config;                 // the low five bits, as ConfigWord holds them
  bool has_config;                      // the file had a configuration byte
  std::uint16_t user_code[4];           // one nibble each, as UserCode holds them
  bool has_user_code;                   // the file had user ID words
};

// Why a file was not read. The text is the program's own message, exactly as
// its box shows it, and row and col place that box's frame corner.
enum class FileProblemKind {
  Content,  // the reader refused what the file holds
  Open,     // the file could not be opened
  Read,     // the file could not be read whole; a DOS critical error behind
            // it is pending for disk_error_box, as for every DOS call
};
struct FileProblem {
  const char* text = "";
  int row = 0;
  int col = 0;
  FileProblemKind kind = FileProblemKind::Content;
  int error = 0;  // errno of the failed open or read, 0 for content
};

// Fills image with an erased image: every word 0x0FFF, no configuration
// byte, no user IDs.
void clear_file_image(FileImage* image);

// Replaces CodeBuffer with the file's words, and ConfigWord and UserCode when
// the file had them. Redrawing the status line is the caller's.
void use_file_image(const FileImage& image);
