#include "model/model_test_hooks.h"

#include "model/device_image.h"

void reset_device_image() {
  for (auto& w : CodeBuffer) w = ErasedWord;
  ConfigWord = 0x000A;
  for (auto& u : UserCode) u = 0xF;
  DeviceType = Pic12C508;
  LptBase = Lpt1Base;
  ScreenSlowdown = 1;
  PortLatch = 0xFF;
  CriticalErrorCode = 0;
  CriticalErrorPending = 0;
  StartDrive = 3;
}
