#include "support/program_support.h"

#include "model/device_image.h"
#include "model/model_test_hooks.h"
#include "platform/window/window.h"
#include "ui/memory_view.h"
#include "ui/status.h"

void open_status_line() { StatusLine = wn_make(WindowPlain, 49, 0, 80, 1, 0x47, 0x40); }

void reset_program_image() {
  reset_device_image();
  MemoryView = NoWindow;
}
