#include "files/file_image.h"

void clear_file_image(FileImage* image) {
  for (auto& word : image->words) word = ErasedWord;
  image->config = 0;
  image->has_config = false;
  for (auto& nibble : image->user_code) nibble = 0xF;
  image->has_user_code = false;
  image->made_for_12c509 = false;
}

void use_file_image(const FileImage& image) {
  for (int i = 0; i < CodeBufferSize; ++i) CodeBuffer[i] = image.words[i];
  if (image.has_config) ConfigWord = image.config;
  if (image.has_user_code) {
    for (int k = 0; k < 4; ++k) UserCode[k] = image.user_code[k];
  }
}

void take_live_image(FileImage* image) {
  for (int i = 0; i < CodeBufferSize; ++i) image->words[i] = CodeBuffer[i];
  image->config = ConfigWord;
  image->has_config = true;
  for (int k = 0; k < 4; ++k) image->user_code[k] = UserCode[k];
  image->has_user_code = true;
  image->made_for_12c509 = false;
}

int last_used_file_word(const FileImage& image, int words) {
  int last = words - 1;
  while (last >= 0 && image.words[last] == ErasedWord) --last;
  return last;
}
