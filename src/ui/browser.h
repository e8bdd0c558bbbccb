#pragma once
#include <cstddef>
#include <string>

// Lists the names in the current directory that match a pattern ("*.HEX",
// "*.OBJ", "*") in a paged pop-up titled with the directory, and lets the user
// pick one.
constexpr int BrowseFiles = 0;           // regular files only
constexpr int BrowseSubdirectories = 1;  // directories, and files matching the pattern

// 0 with *name set to the chosen entry's real name (whatever its length), or
// -1 for nothing: Esc, no match, or a failure the browser has already shown.
int browse_directory(const char* pattern, std::string* name, int mode);

// A name cut to width characters for a list row or a title: the start of the
// name, "~" and its extension, so that the user still sees the file's type.
std::string short_name(const std::string& name, std::size_t width);
// A path cut to width characters from the left, "..." marking the cut, so that
// the directory the user is in stays visible.
std::string short_path(const std::string& path, std::size_t width);
