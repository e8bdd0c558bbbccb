#include "startup_support.h"

#include <cstdlib>

#include "app/app_test_hooks.h"
#include "app/command_loop.h"
#include "model/device_image.h"
#include "model/model_test_hooks.h"
#include "platform/ports/ports_test_hooks.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "ui/memory_view.h"

static void set_or_remove(const char* name, const char* value) {
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

void fresh_program(const char* lpt1, const char* lpt2, const char* trace) {
  reset_device_image();
  MemoryView = NoWindow;
  reset_menus();
  ports_test_reset();
  ports_test_use_virtual_clock();
  set_or_remove("PIC8PROG_LPT1", lpt1);
  set_or_remove("PIC8PROG_LPT2", lpt2);
  set_or_remove("PIC8PROG_TRACE", trace);
}

int run_loop_until_keys_end(const std::vector<KeyCode>& script) {
  term_push_keys(script);
  try {
    while (command_loop() == 0) {
    }
  } catch (const KeysExhausted&) {
    return 0;
  }
  return 1;
}
