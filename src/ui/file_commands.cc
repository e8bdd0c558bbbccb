#include "ui/file_commands.h"

#include <cerrno>
#include <cstdio>

#include "files/load_file.h"
#include "files/save_file.h"
#include "model/device_image.h"
#include "model/devices.h"
#include "platform/ascii.h"
#include "platform/dos/dos.h"
#include "platform/window/cell_text.h"
#include "ui/attributes.h"
#include "ui/browser.h"
#include "ui/file_problems.h"
#include "ui/memory_view.h"
#include "ui/message_box.h"
#include "ui/status.h"

std::string CurrentFile;

// clang-format off
static constexpr PopupItem FileTypeItems[] = {
    {0, 0, " *.OBJ ", 1},
    {1, 0, " *.HEX ", 0},
    {99, 99, "", 99},
};
// clang-format on
PopupMenu FileTypePopup = {NoWindow, 0, 0, 0, last_item(FileTypeItems), FileTypeItems};
const char* const FilePatterns[2] = {"*.HEX", "*.OBJ"};

constexpr int DriveRows = 19;  // A: to S:
static char DriveTexts[DriveRows][5];
static PopupItem DriveItems[DriveRows + 1];
PopupMenu DrivePopup = {NoWindow, 0, 0, 0, 0, DriveItems};

constexpr std::size_t ViewTitleWidth = 19;     // what the memory view's title holds
constexpr std::size_t QuestionNameWidth = 54;  // "Write over %s?" at column 10

// A device fault met by a call whose failure is answered by a message of its
// own, or ignored, must not surface later under an unrelated failure.
static void discard_critical_error() { CriticalErrorPending = 0; }

static std::size_t last_component(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

// The directory text joined with a name, one slash between them.
static std::string join_path(const std::string& dir, const std::string& name) {
  return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A listed name is one of the current directory's own, even when it looks
// like a drive letter ("a:b.hex") to the DOS layer.
static std::string in_current_directory(const std::string& name) { return "./" + name; }

const char* choose_file_type() {
  int value = wn_pick(WindowFramed, 6, 6, 7, 2, DialogAttr, DialogBorderAttr, &FileTypePopup, 1);
  if (value == PickEsc || value < 0 || value > 1) return nullptr;
  return FilePatterns[value];
}

int load_image(std::string* name, std::string* shown_name) {
  const char* pattern = choose_file_type();
  if (pattern == nullptr) return -1;
  std::string directory;
  if (dos_get_dir(&directory) != 0) {
    if (disk_error_box(10, 10) == 0) error_box(10, 10, UnreadableDirectoryText);
    return -1;
  }
  std::string chosen;
  std::string listed;
  if (browse_directory(pattern, &chosen, BrowseFiles, &listed) != 0) return -1;
  // The file is read into an image of its own: a refused file leaves the
  // image, the view, the status line and CurrentFile as they were.
  FileImage image;
  FileProblem problem;
  ImageFormat format = pattern == FilePatterns[0] ? ImageFormat::Hex : ImageFormat::Obj;
  if (read_image_file_as(in_current_directory(chosen).c_str(), format, DeviceType, &image,
                         &problem) != 0) {
    show_file_problem(problem);
    return -1;
  }
  // Only the close can have met a device fault here, after every byte was
  // read; it must not surface later under an unrelated failure.
  discard_critical_error();
  use_file_image(image);
  if (image.has_config) show_status();
  *name = chosen;
  if (shown_name) *shown_name = listed;
  return 0;
}

// The memory view's title for a file: its bare name in the screen's
// characters, cut to what the title holds.
static std::string view_title(const std::string& path) {
  return short_name(wn_cell_text(path.substr(last_component(path))), ViewTitleWidth);
}

void load_command() {
  std::string name;
  std::string listed;
  if (load_image(&name, &listed) != 0) return;
  std::string directory;
  if (dos_get_dir(&directory) == 0) {
    CurrentFile = join_path(directory, name);
  } else {
    discard_critical_error();
    CurrentFile = name;  // still names the file in the current directory
  }
  // The title is the name as the list showed it.
  MemoryView = show_memory_view(short_name(listed, ViewTitleWidth).c_str(), 0);
  // A file for the larger chip loaded with the smaller selected: the image
  // keeps every word, and the user is told before Program would cut it.
  int highest = last_used_word(CodeBufferSize);
  if (highest >= device_facts(DeviceType).words) {
    char text[64];
    const DeviceFacts* holding = layout_holding(highest);
    if (holding)
      std::snprintf(text, sizeof text, "File holds words up to %03X: choose %s",
                    static_cast<unsigned>(highest), holding->name);
    else
      std::snprintf(text, sizeof text, "File holds words up to %03X, past the chip",
                    static_cast<unsigned>(highest));
    warning_box(12, 12, text);
  }
}

// The question before a save writes over an existing file. The screen shows
// no closed question while the disk works.
static bool may_write_over(const std::string& name) {
  std::string question = "Write over " + short_path(wn_cell_text(name), QuestionNameWidth) + "?";
  if (!is_yes(error_box(10, 10, question.c_str()))) return false;
  wn_refresh();
  return true;
}

int save_image(const std::string& name) {
  if (name.empty()) {
    error_box(10, 10, "File not specified");
    return -1;
  }
  if (device_facts(DeviceType).type != DeviceType) return -1;  // no device of the table
  // The screen shows no closed question (Save As's name) while the disk
  // works.
  wn_refresh();
  FileImage image;
  take_live_image(&image);
  FileProblem problem;
  if (save_image_file(name, image, DeviceType, may_write_over, &problem) == 0) return 0;
  show_file_problem(problem);
  return -1;
}

int enter_file_name() {
  WindowHandle w = wn_make(WindowFramed, 10, 10, 30, 1, DialogAttr, DialogBorderAttr);
  wn_puts(w, 0, 0, "Enter file name:              ");
  wn_locate(w, 0, 17);
  // Far longer than the field shows: a path typed into it is kept whole.
  char buffer[256];
  wn_gets(w, buffer, sizeof buffer, GetsAny, nullptr);
  wn_close(w);
  std::string text = buffer;
  // DOS names are upper case. Only the file's own name is turned: on Linux
  // the directories typed before it must keep their case to be found.
  for (std::size_t i = last_component(text); i < text.size(); ++i) text[i] = ascii_upper(text[i]);
  std::size_t dot = text.find('.');
  if (dot == std::string::npos ||
      !(ascii_same_text(text.substr(dot), ".HEX") || ascii_same_text(text.substr(dot), ".OBJ"))) {
    error_box(11, 11, "File must be .HEX or .OBJ");
    return -1;
  }
  CurrentFile = text;
  return 0;
}

void chdir_command() {
  std::string name;
  while (browse_directory("*", &name, BrowseSubdirectories) == 0) {
    // A file of the list leaves the directory as it is and the list comes
    // back. So does a directory that cannot be entered or listed, but that
    // is said: entering it would leave Load and Chdir with nothing to show.
    if (dos_change_dir(in_current_directory(name).c_str()) == 0) continue;
    int err = dos_last_error();
    if (disk_error_box(10, 10) != 0 || err == ENOTDIR) continue;
    error_box(10, 10, err == ENOENT ? "No such directory" : UnreadableDirectoryText);
  }
}

int choose_drive() {
  int remembered = dos_get_drive();
  int rows = 0;
  for (int drive = 1; drive <= DriveRows; ++drive) {
    if (dos_set_drive(drive) != 0) continue;
    std::snprintf(DriveTexts[rows], sizeof DriveTexts[rows], " %c: ", 'A' + drive - 1);
    DriveItems[rows] = {static_cast<std::int16_t>(rows), 0, DriveTexts[rows],
                        static_cast<std::int16_t>(drive)};
    ++rows;
  }
  DriveItems[rows] = {99, 99, "", 99};
  DrivePopup = {NoWindow, 0, 0, 0, static_cast<std::int16_t>(rows > 0 ? rows - 1 : 0), DriveItems};
  int value = wn_pick(WindowFramed, 6, 8, 4, rows, DialogAttr, DialogBorderAttr, &DrivePopup, 1);
  dos_set_drive(remembered);
  return value == PickEsc ? 0 : value;
}

void chdrive_command() {
  int start = dos_get_drive();
  int drive = choose_drive();
  if (drive == 0) return;
  dos_set_drive(drive);
  std::string directory;
  if (dos_get_dir(&directory) == 0) return;
  dos_set_drive(start);
  discard_critical_error();
  char text[48];
  std::snprintf(text, sizeof text, "Disk error, current drive is still %c:", 'A' + start - 1);
  error_box(12, 12, text);
}

void save_command() { save_image(CurrentFile); }

// A saved image now belongs to the new name, and the view's title says so.
void save_as_command() {
  if (enter_file_name() != 0) return;
  if (save_image(CurrentFile) == 0 && MemoryView != NoWindow)
    show_memory_view(view_title(CurrentFile).c_str(), 0);
}
