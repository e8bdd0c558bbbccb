#include "ui/browser.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <new>
#include <set>
#include <vector>

#include "model/device_image.h"
#include "platform/ascii.h"
#include "platform/dos/dos.h"
#include "platform/window/cell_text.h"
#include "platform/window/window.h"
#include "ui/attributes.h"
#include "ui/message_box.h"

constexpr std::size_t SlotCount = 20;
constexpr std::size_t SlotWidth = 12;   // what a list row holds
constexpr std::size_t TitleWidth = 43;  // what a title row may take
constexpr int PageStep = 15;
static const char* const MoreText = " more";
static const char* const NoMemoryText = "NOT ENOUGH MEMORY";
const char* const UnreadableDirectoryText = "Can't read directory";

std::string short_name(const std::string& name, std::size_t width) {
  if (name.size() <= width) return name;
  std::size_t dot = name.rfind('.');
  std::string extension;
  if (dot != std::string::npos && dot > 0 && name.size() - dot <= 4 &&
      name.size() - dot + 1 < width)
    extension = name.substr(dot);
  return name.substr(0, width - extension.size() - 1) + "~" + extension;
}

static std::string upper_text(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = ascii_upper(c);
  return out;
}

// A long name becomes a DOS 8.3 name: the start of the name, "~" and a
// number, then the extension when it has three letters or fewer. The number
// counts the names that share the first six letters and the extension (any
// case), in list order, and skips a short form that is already taken.
std::vector<std::string> listed_names(const std::vector<std::string>& names) {
  std::set<std::string> taken;
  for (const auto& name : names)
    if (name.size() <= SlotWidth) taken.insert(upper_text(name));
  std::map<std::string, int> next_number;
  std::vector<std::string> shown;
  shown.reserve(names.size());
  for (const auto& name : names) {
    if (name.size() <= SlotWidth) {
      shown.push_back(name);
      continue;
    }
    std::size_t dot = name.rfind('.');
    bool has_extension = dot != std::string::npos && dot > 0 && name.size() - dot <= 4;
    std::string extension = has_extension ? name.substr(dot) : "";
    std::string stem = has_extension ? name.substr(0, dot) : name;
    std::string basis = upper_text(stem.substr(0, 6)) + upper_text(extension);
    int& number = next_number[basis];
    std::string candidate;
    do {
      std::string tail = "~" + std::to_string(++number);
      candidate = stem.substr(0, 8 - std::min<std::size_t>(tail.size(), 7)) + tail + extension;
    } while (!taken.insert(upper_text(candidate)).second);
    shown.push_back(candidate);
  }
  return shown;
}

std::string short_path(const std::string& path, std::size_t width) {
  if (path.size() <= width) return path;
  if (width <= 3) return path.substr(path.size() - width);
  return "..." + path.substr(path.size() - (width - 3));
}

// Reads every match into names. 0, or -1 after the message for an empty
// search, a search that failed, or a search that ran out of memory; a list
// that cannot grow throws std::bad_alloc.
static int read_names(const char* pattern, int mode, std::vector<std::string>* names) {
  DosFind find;
  int attributes = mode == BrowseFiles ? FindFiles : FindDirectories;
  if (dos_find_first(pattern, attributes, &find) != 0) {
    int err = dos_last_error();
    // A search that met a device fault explains the fault, not an empty list.
    if (CriticalErrorPending != 0) {
      disk_error_box(10, 10);
    } else if (err == ENOMEM) {
      error_box(9, 12, NoMemoryText);
    } else if (err != 0) {
      error_box(10, 10, UnreadableDirectoryText);
    } else {
      error_box(10, 13, mode == BrowseFiles ? "NO FILES FOUND" : "NO SUBDIRECTORIES FOUND");
    }
    return -1;
  }
  do {
    names->push_back(find.name);
  } while (dos_find_next(&find) == 0);
  if (dos_last_error() == ENOMEM) {
    find = DosFind{};
    error_box(9, 10, NoMemoryText);
    return -1;
  }
  return 0;
}

// The current directory cannot be listed (no read permission, gone): the
// user is told, and a list of subdirectories keeps ".." as the way out.
static int unreadable_directory(const std::string& directory, int mode,
                                std::vector<std::string>* names) {
  if (disk_error_box(10, 10) == 0) error_box(10, 10, UnreadableDirectoryText);
  if (mode != BrowseSubdirectories || directory.empty()) return -1;
  if (directory == dos_drive_root(dos_get_drive())) return -1;
  names->push_back("..");
  return 0;
}

int browse_directory(const char* pattern, std::string* name, int mode, std::string* shown_name) {
  WindowHandle wait = wn_make(WindowFramed, 9, 10, 12, 1, DialogAttr, DialogBorderAttr);
  wn_puts(wait, 0, 0, "Reading disk");
  // The medium may be slow: the window is seen while the directory is read.
  wn_refresh();
  std::string directory;
  std::vector<std::string> names;
  std::vector<std::string> shown;
  int read;
  // Out of memory anywhere in the listing: said where the list stopped, on
  // its first entry or a later one.
  try {
    read = dos_get_dir(&directory) == 0 ? read_names(pattern, mode, &names)
                                        : unreadable_directory(directory, mode, &names);
    // The rows show each name in the screen's characters, counted as they
    // are shown.
    if (read == 0) {
      shown.reserve(names.size());
      for (const auto& n : names) shown.push_back(wn_cell_text(n));
      shown = listed_names(shown);
    }
  } catch (const std::bad_alloc&) {
    bool first = names.empty();
    names = std::vector<std::string>{};
    shown = std::vector<std::string>{};
    error_box(9, first ? 12 : 10, NoMemoryText);
    read = -1;
  }
  wn_close(wait);
  if (read != 0) return -1;

  std::string title = short_path(wn_cell_text(directory), TitleWidth);
  int width = std::max<int>(static_cast<int>(title.size()), 14);
  std::size_t count = names.size();
  std::size_t top = 0;
  const char* slots[SlotCount];
  PopupItem items[SlotCount + 2];
  PopupMenu menu{};
  for (;;) {
    std::size_t filled = 0;
    for (; filled < SlotCount && top + filled < count; ++filled)
      slots[filled] = shown[top + filled].c_str();
    // A full page gives its last row to the way on; the name there heads the
    // next page, which starts 15 names on.
    bool more_after = filled == SlotCount;
    bool more_before = top > 0;
    if (more_after) slots[SlotCount - 1] = MoreText;
    if (more_before) slots[0] = MoreText;

    items[0] = {0, 0, title.c_str(), 0};
    for (std::size_t k = 0; k < filled; ++k)
      items[k + 1] = {static_cast<std::int16_t>(k + 2), 1, slots[k], static_cast<std::int16_t>(k)};
    items[filled + 1] = {99, 99, "", 99};
    menu = PopupMenu{NoWindow, 0, 1, 1, static_cast<std::int16_t>(filled), items};

    int value = wn_pick(WindowFramed, 10, 9, width, static_cast<int>(filled) + 2, DialogAttr,
                        DialogBorderAttr, &menu, 0);
    if (value == PickEsc) return -1;
    if (value == 0 && more_before) {
      top = top >= PageStep ? top - PageStep : 0;
    } else if (value == static_cast<int>(SlotCount) - 1 && more_after) {
      top += PageStep;
      if (top >= count) top -= PageStep;
    } else {
      wn_close(menu.window);
      *name = names[top + static_cast<std::size_t>(value)];
      if (shown_name) *shown_name = shown[top + static_cast<std::size_t>(value)];
      return 0;
    }
    wn_close(menu.window);
    menu.window = NoWindow;
    menu.open = 0;
  }
}
