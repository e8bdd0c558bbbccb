#pragma once
#include <string>

// Shell completion for pic8prog, made from the table of its options and
// commands: "bash", "zsh" or "fish"; empty for another shell.
std::string cli_completion(const std::string& shell);
