#include "ui/attributes.h"

// Start-up composes these once with wn_colour; the initial values are the
// same, so dialogs drawn by tests before any start-up look the same too.
int DialogAttr = 0x70;
int DialogBorderAttr = 0x70;
int MenuHotAttr = 0x7F;
