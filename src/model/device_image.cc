#include "model/device_image.h"

std::uint16_t CodeBuffer[CodeBufferSize];
std::uint16_t ConfigWord = 0x000A;
std::uint16_t UserCode[4] = {0xF, 0xF, 0xF, 0xF};
std::int16_t DeviceType = Pic12C508;
std::uint16_t LptBase = Lpt1Base;
int ScreenSlowdown = 1;
std::uint8_t PortLatch = 0xFF;
std::uint16_t CriticalErrorCode = 0;
std::uint16_t CriticalErrorPending = 0;
int StartDrive = 3;

int last_used_word(int words) {
  int last = words - 1;
  while (last >= 0 && CodeBuffer[last] == ErasedWord) --last;
  return last;
}

int lpt_number() { return LptBase == Lpt2Base ? 2 : 1; }
