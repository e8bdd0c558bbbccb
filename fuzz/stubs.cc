// Stand-ins for the message box and the status line: the readers call them,
// and under the fuzzer there is no screen to draw on.
#include "ui/status.h"
#include "ui/message_box.h"

WindowHandle StatusLine = NoWindow;

void show_status() {}

KeyCode error_box(int, int, const char*) { return 0x011B; }
