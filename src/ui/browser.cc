#include "ui/browser.h"

#include <algorithm>
#include <new>
#include <vector>

#include "ui/attributes.h"
#include "model/device_image.h"
#include "platform/dos/dos.h"
#include "platform/window/window.h"
#include "ui/message_box.h"

constexpr std::size_t SlotCount = 20;
constexpr std::size_t SlotWidth = 12;   // what a list row holds
constexpr std::size_t TitleWidth = 43;  // what a title row may take
constexpr int PageStep = 15;
static const char* const MoreText = " more";

std::string short_name(const std::string& name, std::size_t width) {
  if (name.size() <= width) return name;
  std::size_t dot = name.rfind('.');
  std::string extension;
  if (dot != std::string::npos && dot > 0 && name.size() - dot <= 4 && name.size() - dot + 1 < width)
    extension = name.substr(dot);
  return name.substr(0, width - extension.size() - 1) + "~" + extension;
}

std::string short_path(const std::string& path, std::size_t width) {
  if (path.size() <= width) return path;
  if (width <= 3) return path.substr(path.size() - width);
  return "..." + path.substr(path.size() - (width - 3));
}

// Reads every match into names. 0, or -1 after the message for an empty
// search, a search that failed, or a list that could not grow.
static int read_names(const char* pattern, int mode, std::vector<std::string>* names) {
  DosFind find;
  int attributes = mode == BrowseFiles ? FindFiles : FindDirectories;
  if (dos_find_first(pattern, attributes, &find) != 0) {
    // A search that met a device fault explains the fault, not an empty list.
    if (CriticalErrorPending != 0) {
      disk_error_box(10, 10);
    } else {
      error_box(10, 13, mode == BrowseFiles ? "NO FILES FOUND" : "NO SUBDIRECTORIES FOUND");
    }
    return -1;
  }
  do {
    try {
      names->push_back(find.name);
    } catch (const std::bad_alloc&) {
      bool first = names->empty();
      names->clear();
      names->shrink_to_fit();
      error_box(9, first ? 12 : 10, "NOT ENOUGH MEMORY");
      return -1;
    }
  } while (dos_find_next(&find) == 0);
  return 0;
}

int browse_directory(const char* pattern, std::string* name, int mode) {
  WindowHandle wait = wn_make(WindowFramed, 9, 10, 12, 1, DialogAttr, DialogBorderAttr);
  wn_puts(wait, 0, 0, "Reading disk");
  std::string directory;
  if (dos_get_dir(&directory) != 0) {
    disk_error_box(10, 10);
    wn_close(wait);
    return -1;
  }
  std::vector<std::string> names;
  int read = read_names(pattern, mode, &names);
  wn_close(wait);
  if (read != 0) return -1;

  std::string title = short_path(directory, TitleWidth);
  int width = std::max<int>(static_cast<int>(title.size()), 14);
  std::size_t count = names.size();
  std::size_t top = 0;
  std::string slots[SlotCount];
  PopupItem items[SlotCount + 2];
  PopupMenu menu{};
  for (;;) {
    std::size_t filled = 0;
    for (; filled < SlotCount && top + filled < count; ++filled)
      slots[filled] = short_name(names[top + filled], SlotWidth);
    // A full page gives its last row to the way on; the name there heads the
    // next page, which starts 15 names on.
    bool more_after = filled == SlotCount;
    bool more_before = top > 0;
    if (more_after) slots[SlotCount - 1] = MoreText;
    if (more_before) slots[0] = MoreText;

    items[0] = {0, 0, title.c_str(), 0};
    for (std::size_t k = 0; k < filled; ++k)
      items[k + 1] = {static_cast<std::int16_t>(k + 2), 1, slots[k].c_str(), static_cast<std::int16_t>(k)};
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
      return 0;
    }
    wn_close(menu.window);
    menu.window = NoWindow;
    menu.open = 0;
  }
}
