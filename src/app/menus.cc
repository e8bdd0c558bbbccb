#include "app/menus.h"

// clang-format off
static BarItem MenuBarItems[] = {
    {0, 0, " File ", 'F', 1, 'A', 1},
    {0, 7, " Edit ", 'E', 1, 'A', 2},
    {0, 15, " Setup ", 'S', 1, 'A', 3},
    {0, 24, " Program ", 'P', 1, 'A', 4},
    {99, 99, "", ' ', 0, 'A', 99},
};
// clang-format on

// The separators are nine 0xC4, the single-line frame character.
#define SEPARATOR "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"

// clang-format off
static BarItem FileMenuItems[] = {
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
// clang-format on

// clang-format off
static BarItem EditMenuItems[] = {
    {0, 0, " Program Memory ", 'P', 1, 'A', 1},
    {1, 0, " Configuration  ", 'C', 1, 'A', 2},
    {2, 0, " User Code      ", 'U', 1, 'A', 3},
    {99, 99, "", ' ', 0, 'A', 99},
};
// clang-format on

// clang-format off
static BarItem SetupMenuItems[] = {
    {0, 0, " Device Type   ", 'D', 1, 'A', 1},
    {1, 0, " Parallel Port ", 'P', 1, 'A', 2},
    {99, 99, "", ' ', 0, 'A', 99},
};
// clang-format on

// clang-format off
static BarItem ProgramMenuItems[] = {
    {0, 0, " Blank check ", 'B', 1, 'A', 1},
    {1, 0, " Read device ", 'R', 1, 'A', 2},
    {2, 0, " Program     ", 'P', 1, 'A', 3},
    {3, 0, " Verify      ", 'V', 1, 'A', 4},
    {99, 99, "", ' ', 0, 'A', 99},
};
// clang-format on

BarMenu MenuBar = {NoWindow, 0, 0, 0, 0, 0, 0, 3, MenuBarItems};
BarMenu FileMenu = {NoWindow, 0, 0, 0, 0, 0, 0, 7, FileMenuItems};
BarMenu EditMenu = {NoWindow, 0, 0, 0, 0, 0, 0, 2, EditMenuItems};
BarMenu SetupMenu = {NoWindow, 0, 0, 0, 0, 0, 0, 1, SetupMenuItems};
BarMenu ProgramMenu = {NoWindow, 0, 0, 0, 0, 0, 0, 3, ProgramMenuItems};

// clang-format off
const PullDown PullDowns[4] = {
    {&FileMenu, 1, 0, 9, 8},
    {&EditMenu, 1, 7, 16, 3},
    {&SetupMenu, 1, 15, 15, 2},
    {&ProgramMenu, 1, 24, 13, 4},
};
// clang-format on
