#pragma once
#include "platform/window/window.h"

// Test access to the window library; pic8prog does not link it.

// Forgets every window and menu state and clears the cell screen.
void wn_reset();
// True while w is an open window.
bool wn_valid(WindowHandle w);
