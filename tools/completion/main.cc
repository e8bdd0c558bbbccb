// pic8prog-completions SHELL: writes the completion of pic8prog for bash, zsh
// or fish to standard output, made from the command line's table of options.
// The build runs it; what it writes is installed.
#include <cstdio>
#include <string>

#include "cli/options/cli_completion.h"

int main(int argc, char** argv) {
  std::string text = argc == 2 ? cli_completion(argv[1]) : "";
  if (text.empty()) {
    std::fprintf(stderr, "usage: pic8prog-completions bash|zsh|fish\n");
    return 2;
  }
  return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}
