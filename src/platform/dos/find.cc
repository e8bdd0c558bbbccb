#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <numeric>

#include "platform/dos/dos_internal.h"

static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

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
    if (*pattern != '?' && upper(*pattern) != upper(*name)) return false;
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
    if (upper(a[i]) != upper(b[i])) return upper(a[i]) < upper(b[i]);
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

static int take_next(DosFind* find) {
  if (find->next >= find->names.size()) {
    find->name.clear();
    find->directory = false;
    return -1;
  }
  find->name = find->names[find->next];
  find->directory = find->directories[find->next];
  ++find->next;
  return 0;
}

int dos_find_first(const char* pattern, int attributes, DosFind* find) {
  *find = DosFind{};
  if (int err = dos_take_injected(DosFindFirst)) return dos_fail(err);
  std::string dir = dos_resolve("");
  if (dir.empty()) return dos_fail(ENXIO);
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return dos_fail(errno);
  bool at_root = dir == "/" || dir == dos_current_root();
  bool want_dirs = (attributes & FindDirectories) != 0;
  std::vector<std::string> names;
  std::vector<bool> directories;
  // readdir leaves errno alone at the end of the directory, so it must be
  // clear before every call: a stat that failed for a dangling link would
  // otherwise be taken for a directory that could not be read.
  for (;;) {
    errno = 0;
    dirent* e = readdir(d);
    if (e == nullptr) break;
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
    names.push_back(name);
    directories.push_back(directory);
  }
  int read_error = errno;
  closedir(d);
  if (read_error != 0) return dos_fail(read_error);

  std::vector<std::size_t> order(names.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return name_before(names[a], names[b]); });
  for (std::size_t i : order) {
    find->names.push_back(names[i]);
    find->directories.push_back(directories[i]);
  }
  if (find->names.empty()) {
    find->name.clear();
    return -1;  // DOS's "no more files", an ordinary answer
  }
  return take_next(find);
}

int dos_find_next(DosFind* find) { return take_next(find); }
