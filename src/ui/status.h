#pragma once
#include "platform/window/window.h"

// The one-line status window on row 49.
extern WindowHandle StatusLine;

// Redraws the status line from DeviceType and ConfigWord.
void show_status();
