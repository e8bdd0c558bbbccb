#pragma once
#include <string>

#include "platform/window/window.h"

// The current file name: the full path of the loaded file, or the name typed
// in Save As. Empty at start.
extern std::string CurrentFile;

// The File items: Load, Save, Save As, Chdir, Chdrive (Exit is the command
// loop's).
void load_command();
void save_command();
void save_as_command();
void chdir_command();
void chdrive_command();

// The file-type pop-up (" *.OBJ " value 1, " *.HEX " value 0) and the
// patterns its values index.
extern PopupMenu FileTypePopup;
extern const char* const FilePatterns[2];
// Built by choose_drive, one row per existing drive.
extern PopupMenu DrivePopup;

// Load: 0 with *name set to the loaded file's bare name (and *shown_name,
// when given, to its row as the list showed it), or -1 (abandoned, or failed
// after its message).
int load_image(std::string* name, std::string* shown_name = nullptr);
// 0 when the file was written, -1 otherwise (after its message, if any).
int save_image(const std::string& name);
// Save As's name window: 0 after replacing CurrentFile, -1 when the name was
// refused.
int enter_file_name();
// "*.HEX", "*.OBJ", or nullptr for Esc.
const char* choose_file_type();
// The chosen drive's number (3 = C:), or 0 for Esc.
int choose_drive();
