#pragma once
#include "platform/window/window.h"

constexpr int MemoryViewAttr = 0x30;  // black on cyan
constexpr int EditCursorAttr = 0x4F;  // bright white on red

// The memory view window. It lives from its first use to exit, and its
// existence means "data in buffer": something was loaded, read or edited.
extern WindowHandle MemoryView;

// Draws page 0 or 1 of CodeBuffer under title, creating the view (and so
// MemoryView) on first use. Returns MemoryView.
WindowHandle show_memory_view(const char* title, int page);
// Writes the checksum of the image, as the maker's tools show it, on the
// view's lower frame ("Checksum 1A2B"); nothing before the view exists.
// show_memory_view, the status line and the editor keep it current.
void show_image_checksum();
// Edit -> Program Memory.
void edit_program_memory();
