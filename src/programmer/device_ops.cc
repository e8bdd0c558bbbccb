// Placeholder until this command is built: it does nothing yet.
#include "programmer/device_ops.h"

int blank_check() { return -1; }
void read_device() {}
int program_word(std::uint16_t) { return 0; }
int program_config_word(std::uint16_t) { return 0; }
int program_memory(WindowHandle) { return 0; }
int compare_device(WindowHandle) { return 0; }
void verify_device() {}
void run_program_item(int) {}
