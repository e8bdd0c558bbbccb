#pragma once

// Test access to the shell's records; pic8prog does not link it.

// Puts every menu record back to closed.
void reset_menus();

// Runs the File item whose value is `value` (1 Load, 2 Save, 3 Save As,
// 4 Chdir, 5 Chdrive, 6 Exit) through the menu's own table, as choosing it
// does.
void file_command(int value);
