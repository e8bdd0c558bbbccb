#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/ascii.h"
#include "platform/dos/dos_internal.h"

// Drives are places in the one Linux file tree. Each keeps its own current
// directory, as on DOS; the process's working directory follows the current
// drive's, but every call resolves names against the drive's directory text
// itself, so a directory that could not be entered never makes a call work
// somewhere else.
DriveState Drives[LastDrive + 1];
int CurrentDrive = 3;
bool DrivesReady = false;

static std::string start_directory() {
  std::string dir = "/";
  if (char* cwd = getcwd(nullptr, 0)) {
    dir = cwd;
    std::free(cwd);
  }
  return dos_normal_path(dir);
}

static std::string user_name() {
  if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') return user;
  if (passwd* pw = getpwuid(getuid())) return pw->pw_name;
  return "";
}

// The mount points directly under base, in name order: a directory whose
// device differs from base's holds a mounted file system.
static std::vector<std::string> mounts_under(const std::string& base) {
  std::vector<std::string> found;
  struct stat base_stat;
  if (stat(base.c_str(), &base_stat) != 0 || !S_ISDIR(base_stat.st_mode)) return found;
  DIR* d = opendir(base.c_str());
  if (d == nullptr) return found;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string path = base + "/" + e->d_name;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev != base_stat.st_dev)
      found.push_back(path);
  }
  closedir(d);
  std::sort(found.begin(), found.end());
  return found;
}

static void clear_drives() {
  for (auto& drive : Drives) drive = DriveState{};
}

void dos_use_system_drives() {
  clear_drives();
  Drives[3] = {"/", start_directory()};
  int next = 4;
  std::string user = user_name();
  std::vector<std::string> bases;
  if (!user.empty()) {
    bases.push_back("/media/" + user);
    bases.push_back("/run/media/" + user);
  }
  bases.push_back("/mnt");
  for (const auto& base : bases)
    for (const auto& mount : mounts_under(base))
      if (next <= LastDrive) {
        Drives[next] = {mount, mount};
        ++next;
      }
  CurrentDrive = 3;
  DrivesReady = true;
}

static void ensure_drives() {
  if (!DrivesReady) dos_use_system_drives();
}

int dos_get_drive() {
  ensure_drives();
  return CurrentDrive;
}

int dos_set_drive(int drive) {
  ensure_drives();
  if (drive < 1 || drive > LastDrive || Drives[drive].root.empty()) return -1;
  CurrentDrive = drive;
  if (chdir(Drives[drive].dir.c_str()) != 0) {
    // Selecting a drive does not touch its medium; see dos.h.
  }
  return 0;
}

std::string dos_drive_root(int drive) {
  ensure_drives();
  if (drive < 1 || drive > LastDrive) return "";
  return Drives[drive].root;
}

std::string dos_current_root() {
  ensure_drives();
  return Drives[CurrentDrive].root;
}

std::string dos_normal_path(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

bool dos_path_within(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// A drive letter at the start picks that drive; the rest is relative to its
// current directory unless it starts with a slash: "D:/X" is X under D:'s
// root, a plain "/X" the Linux path itself. Returns the drive, or 0 for none.
static int split_name(const char* name, std::string* rest, bool* absolute) {
  std::string text = name;
  std::replace(text.begin(), text.end(), '\\', '/');
  int drive = CurrentDrive;
  bool lettered = false;
  if (text.size() >= 2 && text[1] == ':') {
    char letter = ascii_upper(text[0]);
    if (letter >= 'A' && letter <= 'Z') {
      text.erase(0, 2);
      drive = letter - 'A' + 1;
      lettered = true;
    }
  }
  if (drive > LastDrive || Drives[drive].root.empty()) return 0;
  *absolute = !text.empty() && text[0] == '/';
  if (*absolute && lettered && Drives[drive].root != "/") text = Drives[drive].root + text;
  *rest = text;
  return drive;
}

std::string dos_resolve(const char* name) {
  ensure_drives();
  std::string text;
  bool absolute = false;
  int drive = split_name(name, &text, &absolute);
  if (drive == 0) return "";
  if (absolute) return text;
  const std::string& dir = Drives[drive].dir;
  if (text.empty()) return dir;
  return dir == "/" ? "/" + text : dir + "/" + text;
}

static int check_directory(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return dos_fail(errno);
  if (!S_ISDIR(st.st_mode)) return dos_fail(ENOTDIR);
  DIR* d = opendir(path.c_str());
  if (d == nullptr) return dos_fail(errno);
  closedir(d);
  return 0;
}

int dos_get_dir(std::string* text) {
  ensure_drives();
  if (Drives[CurrentDrive].root.empty()) return dos_fail(ENXIO);
  const std::string& dir = Drives[CurrentDrive].dir;
  *text = dir;
  if (int err = dos_call_start(DosGetDir)) return dos_fail(err);
  return check_directory(dir);
}

int dos_change_dir(const char* name) {
  ensure_drives();
  if (int err = dos_call_start(DosChangeDir)) return dos_fail(err);
  std::string text;
  bool absolute = false;
  int drive = split_name(name, &text, &absolute);
  if (drive == 0) return dos_fail(ENOENT);
  const DriveState& state = Drives[drive];
  // Folded by name, as a shell's cd does, so that ".." leads back the way
  // the user came and never above the drive's root.
  std::string target = dos_normal_path(absolute ? text : state.dir + "/" + text);
  if (!dos_path_within(target, state.root)) return dos_fail(ENOENT);
  if (check_directory(target) != 0) return -1;
  if (drive == CurrentDrive && chdir(target.c_str()) != 0) return dos_fail(errno);
  Drives[drive].dir = target;
  return 0;
}
