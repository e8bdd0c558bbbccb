#include "platform/box/box_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/read_fd.h"

#ifndef PIC8PROG_BOX_DIR
#define PIC8PROG_BOX_DIR "/usr/share/pic8prog/boxes"
#endif

namespace {

// A definition is a few lines; anything much longer is some other file.
constexpr off_t LongestDefinition = 64 * 1024;

// The examples beside the program: PREFIX/bin/pic8prog finds PREFIX/share.
std::string beside_program() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string exe(path, static_cast<std::size_t>(n));
  std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return "";
  return exe.substr(0, slash) + "/../share/pic8prog/boxes";
}

std::vector<std::string> dirs() {
  std::vector<std::string> list;
  std::string beside = beside_program();
  if (!beside.empty()) list.push_back(beside);
  if (list.empty() || list[0] != PIC8PROG_BOX_DIR) list.push_back(PIC8PROG_BOX_DIR);
  return list;
}

// 0 with the file's text, or -1 with errno's reason.
int read_text(const std::string& path, std::string* text, std::string* why) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = errno == ENOENT ? "no such file" : strerror(errno);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > LongestDefinition) {
    *why = S_ISDIR(st.st_mode) ? "a directory, not a box definition" : "not a box definition file";
    close(fd);
    return -1;
  }
  int err = read_fd_text(fd, static_cast<std::size_t>(LongestDefinition), text);
  close(fd);
  if (err) *why = strerror(err);
  return err ? -1 : 0;
}

bool names_a_file(const std::string& name) {
  return name.find('/') != std::string::npos ||
         (name.size() > 4 && name.compare(name.size() - 4, 4, ".box") == 0);
}

}  // namespace

std::string box_examples_dirs() {
  std::string text;
  for (const std::string& d : dirs()) text += (text.empty() ? "" : ", ") + d;
  return text;
}

int box_definition_load(const std::string& name, BoxDefinition* out, std::string* error) {
  if (name.empty()) {
    *error = "the box is named by nothing (classic, an example's name, or a definition file)";
    return -1;
  }
  if (name == "classic") {
    *out = box_classic();
    return 0;
  }
  std::string text;
  std::string why;
  if (names_a_file(name)) {
    if (read_text(name, &text, &why) != 0) {
      *error = name + ": " + why;
      return -1;
    }
    return box_definition_parse(text, name, out, error);
  }
  for (const std::string& dir : dirs()) {
    std::string path = dir + "/" + name + ".box";
    if (read_text(path, &text, &why) == 0) return box_definition_parse(text, path, out, error);
  }
  *error = "no box named " + name + " (classic, an example in " + box_examples_dirs() +
           ", or a definition file such as ./" + name + ".box)";
  return -1;
}
