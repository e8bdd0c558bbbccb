#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// DOS services on Linux: drives (C: is /, D: onward the mounted removable
// media), a current directory per drive, directory search, directories and
// files, and the critical-error hook.
//
// Names given to these calls are relative to the current directory of the
// current drive unless they start with "/" or a drive letter ("D:"); a
// backslash is taken as a path separator, as a DOS user types it.
// Every call returns 0 (or a value) on success and -1 on failure.

// Drive numbers: 1 = A, 2 = B, 3 = C, ...
int dos_get_drive();
// 0 on success, -1 when the drive does not exist (the current drive is kept).
// Selecting a drive never touches its medium, as on DOS: a drive whose
// directory has gone can be made current, and the next call that uses it
// fails.
int dos_set_drive(int drive);

// The current directory of the current drive as its real path
// ("/home/user/pic", "/" at the root). Fails when the directory cannot be
// listed (gone, not a directory, no read permission, medium missing); *text
// is then still the path, so that the user can be told where they are.
int dos_get_dir(std::string* text);
// The directory where a drive is rooted ("/" for C:), or empty for no drive.
std::string dos_drive_root(int drive);
// Finds the machine's drives anew (C: at the directory the process is in, D:
// onward the mounted media) and makes C: current. The first call of the
// layer does this by itself.
void dos_use_system_drives();

int dos_make_dir(const char* name);
int dos_remove_dir(const char* name);
// Changes the current directory of the current drive (or of the drive the
// name starts with). ".." at a drive's root fails, and so does a directory
// that cannot be listed (EACCES for one with search but no read
// permission): on DOS every directory one can enter can be listed.
int dos_change_dir(const char* name);

// Directory search. Patterns take "*" and "?" and compare without regard to
// case. A pattern without a dot matches only names without a dot, except that
// every directory matches "*". Attribute 0 lists regular files; 16 lists
// directories as well. Names starting with a dot are skipped except "." and
// ".."; neither of these two is listed at a drive's root, as on DOS. Names
// come in name order with "." and ".." first.
constexpr int FindFiles = 0;
constexpr int FindDirectories = 16;
struct DosEntry {
  std::string name;  // the entry's full real name
  bool directory = false;
};
struct DosFind {
  std::string name;  // the entry found
  bool directory = false;
  std::vector<DosEntry> entries;  // everything the search found, in order
  std::size_t next = 0;
};
// 0 with find->name set, or -1 when nothing matches or the directory cannot be
// read (a critical error then went through the hook). A directory too large
// for the memory left fails with ENOMEM, as DOS says "insufficient memory".
int dos_find_first(const char* pattern, int attributes, DosFind* find);
// 0 with the next entry, or -1 at the end (dos_last_error() 0) or when memory
// ran out (ENOMEM).
int dos_find_next(DosFind* find);

// File names compare without regard to case, as on DOS: when nothing has
// exactly the name given, an entry in the same directory whose name differs
// from it only in letter case is the file meant (the first in name order if
// there are several). dos_exists, dos_open_read and dos_create take names so.
// The name as it will be used: the last component replaced by the entry it
// matches, or the name itself when nothing else matches.
std::string dos_match_case(const char* name);

// True when something of that name exists (file or directory).
bool dos_exists(const char* name);
// True when name (as dos_match_case takes it) is a symbolic link whose
// target does not exist.
bool dos_dangling_link(const char* name);
// True when the two names are one file: the same file on disk, or, for a
// file not made yet, the same path once resolved.
bool dos_same_file(const char* a, const char* b);

// Files. At most DosMaxFiles are open at once; a handle is 0 or more.
constexpr int DosMaxFiles = 8;
// Opens a regular file for reading as raw bytes.
int dos_open_read(const char* name);
// Bytes read (0 at the end), or -1.
int dos_read(int handle, char* buffer, int size);
// Starts a safe save of name: the content goes to a temporary file in the
// same directory and replaces name only when dos_close succeeds. A link is
// followed to the file it names, which is replaced in its own directory, so
// the link stays. Fails with nothing touched when name exists and is not
// writable (a file without any write permission bit counts as read only even
// for root, as the DOS read-only attribute does), is no regular file, or its
// directory does not exist or may not be written; dos_save_problem() tells
// which.
int dos_create(const char* name);
// size, or -1; a failure is also remembered and makes dos_close fail.
int dos_write(int handle, const char* data, int size);
// Closes a file. For a save: flushes the content to the disk, gives it the
// old file's permissions (or the default ones for a new file) and renames it
// over the target; on any failure the temporary file is removed, the old file
// stays as it was and -1 is returned.
int dos_close(int handle);
// Abandons a save: the temporary file is removed, the old file stays.
void dos_discard(int handle);
// Closes every open file, abandoning the saves among them: for a command
// that ended half way (out of memory), since every file is closed before a
// command returns.
void dos_discard_open_files();

// Why the last failed dos_create, dos_write or dos_close of a save failed, in
// the terms a user can act on.
enum DosSaveProblem {
  DosSaveOk,
  DosSaveNoDirectory,   // the directory does not exist
  DosSaveNoPermission,  // the directory may not be written
  DosSaveNotRegular,    // the name is a directory, a FIFO or a device
  DosSaveReadOnly,      // the file may not be written
  DosSaveDiskFull,      // no space or quota left, or over the file size limit
  DosSaveDeviceFault,   // a critical error, reported through the hook
  DosSaveFailed,        // anything else
};
DosSaveProblem dos_save_problem();
// The same classification for the errno of any file or directory call.
DosSaveProblem dos_save_problem_of(int err);

// Removes the temporary files of the saves under way. Async-signal-safe (only
// unlink(2) on names kept ready in static storage): the exit path calls it
// from its signal handler, so a save cut short by SIGTERM leaves no hidden
// file behind. It also runs at exit.
void dos_remove_temporary_files();

// Called synchronously inside a failing file or directory call with the DOS
// critical-error code (0 write-protected, 2 not ready, 12 general failure).
// The call then fails.
using CriticalHook = void (*)(int code);
void dos_set_critical_hook(CriticalHook hook);
// The DOS code for an errno: EROFS 0, ENOMEDIUM, ENXIO and ENODEV 2, EIO 12;
// -1 for errors that are ordinary failures of the call.
int dos_critical_code(int err);
// The text a DOS program shows for a critical-error code ("Disk is write
// protected", ...).
const char* dos_critical_text(int code);
// The errno of the last failed call.
int dos_last_error();

// Character 7 to standard output: the console bell.
void dos_bell();
