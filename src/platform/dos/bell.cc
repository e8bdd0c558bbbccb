#include "platform/dos/dos.h"
#include "platform/terminal/terminal.h"

void dos_bell() { term_bell(); }
