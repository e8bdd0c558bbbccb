#include "app/menus.h"

#include <iterator>
#include <string_view>

#include "ui/device_screen.h"
#include "ui/dialogs.h"
#include "ui/file_commands.h"
#include "ui/memory_view.h"
#include "ui/user_code.h"

// clang-format off
static constexpr BarItem MenuBarItems[] = {
    {0, 0, " File ", 'F', 1, 'A', 1},
    {0, 7, " Edit ", 'E', 1, 'A', 2},
    {0, 15, " Setup ", 'S', 1, 'A', 3},
    {0, 24, " Program ", 'P', 1, 'A', 4},
    {99, 99, "", ' ', 0, 'A', 99},
};
// clang-format on

// The separators are nine 0xC4, the single-line frame character.
#define SEPARATOR "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"

void exit_command() {}

// clang-format off
static constexpr BarItem FileMenuItems[] = {
    {0, 0, " Load    ", 'L', 1, 'A', 1},
    {1, 0, " Save    ", 'S', 1, 'A', 2},
    {2, 0, " Save As ", 'A', 1, 'A', 3},
    {3, 0, SEPARATOR, ' ', 0, 'A', 0},
    {4, 0, " Chdir   ", 'C', 1, 'A', 4},
    {5, 0, " Chdrive ", 'd', 1, 'A', 5},
    {6, 0, SEPARATOR, ' ', 0, 'A', 0},
    {7, 0, " Exit    ", 'x', 1, 'A', 6},
    {99, 99, "", ' ', 0, 'A', 99},
};
static constexpr MenuCommand FileCommands[] = {
    load_command,
    save_command,
    save_as_command,
    nullptr,
    chdir_command,
    chdrive_command,
    nullptr,
    exit_command,
};
// clang-format on

// clang-format off
static constexpr BarItem EditMenuItems[] = {
    {0, 0, " Program Memory ", 'P', 1, 'A', 1},
    {1, 0, " Configuration  ", 'C', 1, 'A', 2},
    {2, 0, " User Code      ", 'U', 1, 'A', 3},
    {99, 99, "", ' ', 0, 'A', 99},
};
static constexpr MenuCommand EditCommands[] = {
    edit_program_memory,
    configuration_dialog,
    enter_user_code,
};
// clang-format on

// clang-format off
static constexpr BarItem SetupMenuItems[] = {
    {0, 0, " Device Type   ", 'D', 1, 'A', 1},
    {1, 0, " Parallel Port ", 'P', 1, 'A', 2},
    {99, 99, "", ' ', 0, 'A', 99},
};
static constexpr MenuCommand SetupCommands[] = {
    choose_device_type,
    choose_parallel_port,
};
// clang-format on

// Each Program item first checks that the box answers; the item's value is
// the device operation it runs.
static void program_command();

// clang-format off
static constexpr BarItem ProgramMenuItems[] = {
    {0, 0, " Blank check ", 'B', 1, 'A', 1},
    {1, 0, " Read device ", 'R', 1, 'A', 2},
    {2, 0, " Program     ", 'P', 1, 'A', 3},
    {3, 0, " Verify      ", 'V', 1, 'A', 4},
    {99, 99, "", ' ', 0, 'A', 99},
};
static constexpr MenuCommand ProgramCommands[] = {
    program_command,
    program_command,
    program_command,
    program_command,
};
// clang-format on

BarMenu MenuBar = {NoWindow, 0, 0, 0, 0, 0, 0, last_item(MenuBarItems), MenuBarItems};
BarMenu FileMenu = {NoWindow, 0, 0, 0, 0, 0, 0, last_item(FileMenuItems), FileMenuItems};
BarMenu EditMenu = {NoWindow, 0, 0, 0, 0, 0, 0, last_item(EditMenuItems), EditMenuItems};
BarMenu SetupMenu = {NoWindow, 0, 0, 0, 0, 0, 0, last_item(SetupMenuItems), SetupMenuItems};
BarMenu ProgramMenu = {NoWindow, 0, 0, 0, 0, 0, 0, last_item(ProgramMenuItems), ProgramMenuItems};

static void program_command() { run_program_item(ProgramMenu.items[ProgramMenu.current].value); }

// The pull-down of bar item `bar` with its items and one command per item
// (a table of another length does not compile).
template <std::size_t N>
static constexpr PullDown pull_down(int bar, BarMenu* menu, const BarItem (&items)[N],
                                    const MenuCommand (&commands)[N - 1]) {
  int last = last_item(items);
  int width = 0;
  for (int i = 0; i <= last; ++i) {
    int len = static_cast<int>(std::string_view(items[i].text).size());
    if (len > width) width = len;
  }
  int height = items[last].row + 1;
  return PullDown{menu, commands, MenuBarItems[bar].row + 1, MenuBarItems[bar].col, width, height};
}

const PullDown PullDowns[] = {
    pull_down(0, &FileMenu, FileMenuItems, FileCommands),
    pull_down(1, &EditMenu, EditMenuItems, EditCommands),
    pull_down(2, &SetupMenu, SetupMenuItems, SetupCommands),
    pull_down(3, &ProgramMenu, ProgramMenuItems, ProgramCommands),
};
static_assert(std::size(PullDowns) == last_item(MenuBarItems) + 1, "one pull-down per bar item");
