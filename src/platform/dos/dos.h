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
// read (gone, not a directory, no permission, medium missing).
int dos_get_dir(std::string* text);
// The directory where a drive is rooted ("/" for C:), or empty for no drive.
std::string dos_drive_root(int drive);

int dos_make_dir(const char* name);
int dos_remove_dir(const char* name);
// Changes the current directory of the current drive (or of the drive the
// name starts with). ".." at a drive's root fails.
int dos_change_dir(const char* name);

// Directory search. Patterns take "*" and "?" and compare without regard to
// case. A pattern without a dot matches only names without a dot, except that
// every directory matches "*". Attribute 0 lists regular files; 16 lists
// directories as well. Names starting with a dot are skipped except "." and
// ".."; neither of these two is listed at a drive's root, as on DOS. Names come in name order with
// "." and ".." first.
constexpr int FindFiles = 0;
constexpr int FindDirectories = 16;
struct DosFind {
  std::string name;       // the entry found, its full real name
  bool directory = false;
  std::vector<std::string> names;  // what the search still holds
  std::vector<bool> directories;
  std::size_t next = 0;
};
// 0 with find->name set, or -1 when nothing matches or the directory cannot be
// read (a critical error then went through the hook).
int dos_find_first(const char* pattern, int attributes, DosFind* find);
int dos_find_next(DosFind* find);

// True when something of that name exists (file or directory).
bool dos_exists(const char* name);

// Files. At most DosMaxFiles are open at once; a handle is 0 or more.
constexpr int DosMaxFiles = 8;
// Opens a regular file for reading as raw bytes.
int dos_open_read(const char* name);
// Bytes read (0 at the end), or -1.
int dos_read(int handle, char* buffer, int size);
// Starts a safe save of name: the content goes to a temporary file in the
// same directory and replaces name only when dos_close succeeds. Fails with
// nothing touched when name exists and is not writable (a file without any
// write permission bit counts as read only even for root, as the DOS
// read-only attribute does) or its directory does not exist.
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

// Called synchronously inside a failing file or directory call with the DOS
// critical-error code (0 write-protected, 2 not ready, 12 general failure).
// The call then fails.
using CriticalHook = void (*)(int code);
void dos_set_critical_hook(CriticalHook hook);
// The DOS code for an errno: EROFS 0, ENOMEDIUM, ENXIO and ENODEV 2, EIO 12;
// -1 for errors that are ordinary failures of the call.
int dos_critical_code(int err);
// The errno of the last failed call.
int dos_last_error();

// Character 7 to standard output: the console bell.
void dos_bell();

// --- for tests ---
struct DosDrive {
  int number;        // 3 = C:
  std::string root;  // an existing directory
};
// Replaces the drives with this table. Each drive's current directory is its
// root; the first drive becomes current.
void dos_use_drive_table(const std::vector<DosDrive>& drives);
// Back to the machine's drives, C: at the directory the process is in.
void dos_use_system_drives();
// The next call of this kind fails with err, as if the system had reported it.
enum DosCall {
  DosAnyCall,
  DosGetDir,
  DosChangeDir,
  DosMakeDir,
  DosRemoveDir,
  DosFindFirst,
  DosExists,
  DosOpenRead,
  DosRead,
  DosCreate,
  DosWrite,
  DosFlush,   // the fsync of a save
  DosRename,  // the rename that puts a save in place
  DosClose,
};
void dos_inject_error(int err, DosCall call = DosAnyCall);
// Forgets an injected error that no call has taken yet.
void dos_clear_injected_error();
