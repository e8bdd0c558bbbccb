#include "support/program_support.h"

#include "platform/window/window.h"
#include "ui/status.h"

void open_status_line() { StatusLine = wn_make(WindowPlain, 49, 0, 80, 1, 0x47, 0x40); }
