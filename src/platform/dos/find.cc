#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/ascii.h"
#include "platform/dos/dos_internal.h"

// "*" and "?" over the whole name, without regard to case.
static bool wildcard_match(const char* pattern, const char* name) {
  for (; *pattern != '\0'; ++pattern, ++name) {
    if (*pattern == '*') {
      while (pattern[1] == '*') ++pattern;
      if (pattern[1] == '\0') return true;
      for (const char* rest = name; *rest != '\0'; ++rest)
        if (wildcard_match(pattern + 1, rest)) return true;
      return false;
    }
    if (*name == '\0') return false;
    if (*pattern != '?' && ascii_upper(*pattern) != ascii_upper(*name)) return false;
  }
  return *name == '\0';
}

// On DOS a pattern without an extension matches names without one; "*" with
// the directory attribute lists every directory, whatever its name.
static bool pattern_matches(const std::string& pattern, const std::string& name, bool directory) {
  bool pattern_has_dot = pattern.find('.') != std::string::npos;
  if (directory && pattern == "*") return true;
  if (!pattern_has_dot && name.find('.') != std::string::npos && name != "." && name != "..")
    return false;
  return wildcard_match(pattern.c_str(), name.c_str());
}

static bool name_before(const std::string& a, const std::string& b) {
  auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
  if (rank(a) != rank(b)) return rank(a) < rank(b);
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return ascii_upper(a[i]) < ascii_upper(b[i]);
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

static int take_next(DosFind* find) {
  if (find->next >= find->entries.size()) {
    find->name.clear();
    find->directory = false;
    return dos_fail_again(0);  // DOS's "no more files", an ordinary answer
  }
  const DosEntry& entry = find->entries[find->next];
  try {
    find->name = entry.name;
  } catch (const std::bad_alloc&) {
    return dos_fail(ENOMEM);
  }
  find->directory = entry.directory;
  ++find->next;
  return 0;
}

// Every match in the directory, unsorted; 0, or the errno that ended the
// reading. readdir leaves errno alone at the end of the directory, so it must
// be clear before every call: a stat that failed for a dangling link would
// otherwise be taken for a directory that could not be read.
static int read_entries(DIR* d, const std::string& dir, const char* pattern, int attributes,
                        std::vector<DosEntry>* entries) {
  bool at_root = dir == "/" || dir == dos_current_root();
  bool want_dirs = (attributes & FindDirectories) != 0;
  for (;;) {
    errno = 0;
    dirent* e = readdir(d);
    if (e == nullptr) return errno;
    std::string name = e->d_name;
    if (name[0] == '.' && name != "." && name != "..") continue;
    // A DOS root directory has neither "." nor "..".
    if ((name == "." || name == "..") && at_root) continue;
    // stat follows links: a link to a file lists as that file.
    struct stat st;
    std::string path = dir == "/" ? "/" + name : dir + "/" + name;
    if (stat(path.c_str(), &st) != 0) continue;
    bool directory = S_ISDIR(st.st_mode);
    if (!directory && !S_ISREG(st.st_mode)) continue;
    if (directory && !want_dirs) continue;
    if (!pattern_matches(pattern, name, directory)) continue;
    entries->push_back(DosEntry{name, directory});
  }
}

int dos_find_first(const char* pattern, int attributes, DosFind* find) {
  *find = DosFind{};
  if (int err = dos_call_start(DosFindFirst)) return dos_fail(err);
  std::string dir = dos_resolve("");
  if (dir.empty()) return dos_fail(ENXIO);
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return dos_fail(errno);
  int err = 0;
  try {
    err = read_entries(d, dir, pattern, attributes, &find->entries);
    std::sort(find->entries.begin(), find->entries.end(),
              [](const DosEntry& a, const DosEntry& b) { return name_before(a.name, b.name); });
  } catch (const std::bad_alloc&) {
    err = ENOMEM;
  }
  closedir(d);
  if (err != 0) {
    *find = DosFind{};
    return dos_fail(err);
  }
  return take_next(find);
}

int dos_find_next(DosFind* find) {
  if (int err = dos_call_start(DosFindNext)) return dos_fail(err);
  return take_next(find);
}
