#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Lists the names in the current directory that match a pattern ("*.HEX",
// "*.OBJ", "*") in a paged pop-up titled with the directory, and lets the user
// pick one.
constexpr int BrowseFiles = 0;           // regular files only
constexpr int BrowseSubdirectories = 1;  // directories, and files matching the pattern

// 0 with *name set to the chosen entry's real name (whatever its length), and
// *shown_name, when given, to its row as the list showed it (in the screen's
// characters, a long name as its 8.3 form); or -1 for nothing: Esc, no match,
// or a failure the browser has already shown. A current directory that
// cannot be listed is said; a list of subdirectories then still offers "..".
int browse_directory(const char* pattern, std::string* name, int mode,
                     std::string* shown_name = nullptr);

// The message for a directory that cannot be listed, at (10, 10).
extern const char* const UnreadableDirectoryText;

// The rows a list shows for names in list order (names in the screen's
// characters, one byte each): a name of up to 12
// characters as it is, a longer one as a DOS 8.3 name numbered among those
// that shorten alike (firmwa~1.hex, firmwa~2.hex).
std::vector<std::string> listed_names(const std::vector<std::string>& names);

// A name cut to width characters for a title: the start of the name, "~" and
// its extension, so that the user still sees the file's type.
std::string short_name(const std::string& name, std::size_t width);
// A path cut to width characters from the left, "..." marking the cut, so that
// the directory the user is in stays visible.
std::string short_path(const std::string& path, std::size_t width);
