// Placeholder until this command is built: it does nothing yet.
#include "ui/memory_view.h"

WindowHandle show_memory_view(const char*, int) { return NoWindow; }
void edit_program_memory() {}
