#include "app/critical_error.h"

#include "model/device_image.h"

void critical_error_handler(int code) {
  CriticalErrorCode = static_cast<std::uint16_t>(code);
  CriticalErrorPending = 1;
}
