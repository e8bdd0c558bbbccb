#pragma once
#include <string>

// The current file name: the full path of the loaded file, or the name typed
// in Save As. Empty at start.
extern std::string CurrentFile;

// File items 1 Load, 2 Save, 3 Save As, 4 Chdir, 5 Chdrive, 6 Exit.
void file_command(int item);
