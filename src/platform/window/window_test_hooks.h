#pragma once
#include "platform/window/window.h"

// Test access to the window library.

// Forgets every window and menu state and clears the cell screen.
void wn_reset();
// True while w is an open window.
bool wn_valid(WindowHandle w);
