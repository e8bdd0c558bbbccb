#include "ui/dialogs.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "model/device_image.h"
#include "model/devices.h"
#include "platform/window/window.h"
#include "programmer/engine.h"
#include "ui/attributes.h"
#include "ui/device_screen.h"
#include "ui/file_commands.h"
#include "ui/screen_link.h"
#include "ui/status.h"

// Every item text begins with a blank, so no letter key picks an item.
struct DeviceItemText {
  char text[16];
};
static DeviceItemText device_item_text(std::int16_t type) {
  DeviceItemText item;
  std::snprintf(item.text, sizeof item.text, " %s ", short_name(device_facts(type)));
  return item;
}
static const DeviceItemText Item12C508 = device_item_text(Pic12C508);
static const DeviceItemText Item12C509 = device_item_text(Pic12C509);
// clang-format off
static const PopupItem DeviceItems[] = {
    {0, 0, Item12C508.text, Pic12C508},
    {1, 0, Item12C509.text, Pic12C509},
    {99, 99, "", 99},
};
// clang-format on
PopupMenu DevicePopup = {NoWindow, 0, 0, 0, last_item(DeviceItems), DeviceItems};

// clang-format off
static constexpr PopupItem PortItems[] = {
    {0, 0, " LPT1 ", 1},
    {1, 0, " LPT2 ", 2},
    {99, 99, "", 99},
};
// clang-format on
PopupMenu PortPopup = {NoWindow, 0, 0, 0, last_item(PortItems), PortItems};

// Listed in the order a user thinks of them, not in the order of the
// oscillator codes; oscillator_code links the two.
// clang-format off
static constexpr PopupItem OscillatorItems[] = {
    {0, 0, " Internal RC ", 1},
    {1, 0, " External RC ", 2},
    {2, 0, " Crystal     ", 3},
    {3, 0, " Low Power   ", 4},
    {99, 99, "", 99},
};
// clang-format on
PopupMenu OscillatorPopup = {NoWindow, 0, 0, 0, last_item(OscillatorItems), OscillatorItems};

// clang-format off
static constexpr PopupItem WatchdogItems[] = {
    {0, 0, " Disable ", 1},
    {1, 0, " Enable  ", 2},
    {99, 99, "", 99},
};
// clang-format on
PopupMenu WatchdogPopup = {NoWindow, 0, 0, 0, last_item(WatchdogItems), WatchdogItems};

// clang-format off
static constexpr PopupItem CodeProtectItems[] = {
    {0, 0, " Unprotect ", 1},
    {1, 0, " Protect   ", 2},
    {99, 99, "", 99},
};
// clang-format on
PopupMenu CodeProtectPopup = {NoWindow, 0, 0, 0, last_item(CodeProtectItems), CodeProtectItems};

// clang-format off
static constexpr PopupItem MclrItems[] = {
    {0, 0, " Internal ", 1},
    {1, 0, " Pin 4    ", 2},
    {99, 99, "", 99},
};
// clang-format on
PopupMenu MclrPopup = {NoWindow, 0, 0, 0, last_item(MclrItems), MclrItems};

constexpr int CloseOnChoice = 1;
constexpr int StayOpen = 0;

// A pop-up with its cursor on the first item (the records are closed between
// uses); 99 after Esc or when the window cannot be opened.
static int pick(int row, int col, int width, PopupMenu* menu) {
  // One row per item.
  int height = menu->last + 1;
  return wn_pick(WindowFramed, row, col, width, height, DialogAttr, DialogBorderAttr, menu,
                 CloseOnChoice);
}

void choose_device_type() {
  int v = pick(5, 23, 8, &DevicePopup);
  if (v == PickEsc) return;
  // Only the device changes: the image keeps every word, so words beyond the
  // 12C508's 512 come back into play when the 12C509 is chosen again.
  DeviceType = static_cast<std::int16_t>(v);
  show_status();
}

void choose_parallel_port() {
  int v = pick(6, 24, 6, &PortPopup);
  if (v == PickEsc) return;
  LptBase = v == 1 ? Lpt1Base : Lpt2Base;
  if (!change_port(screen_link())) show_missing_programmer();
}

static std::uint16_t oscillator_code(int choice) {
  switch (choice) {
    case 1: return 2;   // internal RC
    case 2: return 3;   // external RC
    case 3: return 1;   // XT crystal
    default: return 0;  // LP
  }
}

// Each field command clears bits 5-15 together with its own bits.
void choose_oscillator() {
  int v = pick(6, 20, 13, &OscillatorPopup);
  if (v == PickEsc) return;
  ConfigWord = static_cast<std::uint16_t>((ConfigWord & 0x1C) | oscillator_code(v));
}

// A one-bit field from a two-item pop-up at row: the bit is cleared with
// bits 5-15 and set again when the item set_by was chosen.
static void choose_bit(int row, int width, PopupMenu* menu, std::uint16_t bit, int set_by) {
  int v = pick(row, 20, width, menu);
  if (v == PickEsc) return;
  ConfigWord &= static_cast<std::uint16_t>(0x1F & ~bit);
  if (v == set_by) ConfigWord |= bit;
}

void choose_watchdog() { choose_bit(7, 9, &WatchdogPopup, ConfigWdte, 2); }
void choose_code_protect() { choose_bit(8, 11, &CodeProtectPopup, ConfigCpOff, 1); }
void choose_mclr() { choose_bit(9, 11, &MclrPopup, ConfigMclre, 2); }

constexpr int ConfigLineSize = 30;  // 29 characters and the NUL
constexpr int ConfigValueCol = 17;
constexpr int ConfigValueWidth = 12;

static const char* const OscillatorTexts[4] = {"Low Power   ", "Crystal     ", "Internal RC ",
                                               "External RC "};

// The lines of the configuration dialog: each field's label, the pop-up that
// Enter on it opens and the text of its value (ConfigValueWidth characters).
struct ConfigField {
  const char* label;
  void (*choose)();
  const char* (*value)();
};
// clang-format off
static const ConfigField ConfigFields[] = {
    {" Oscillator                  ", choose_oscillator,
     [] { return OscillatorTexts[ConfigWord & ConfigOscMask]; }},
    {" Watchdog timer              ", choose_watchdog,
     [] { return (ConfigWord & ConfigWdte) ? "Enabled     " : "Disabled    "; }},
    {" Code Protect                ", choose_code_protect,
     [] { return (ConfigWord & ConfigCpOff) ? "Unprotected " : "Protected   "; }},
    {" MCLR                        ", choose_mclr,
     [] { return (ConfigWord & ConfigMclre) ? "Pin 4       " : "Internal    "; }},
};
// clang-format on
constexpr int ConfigFieldCount = static_cast<int>(std::size(ConfigFields));

static void write_config_values(char lines[ConfigFieldCount][ConfigLineSize]) {
  for (int k = 0; k < ConfigFieldCount; ++k)
    std::memcpy(lines[k] + ConfigValueCol, ConfigFields[k].value(), ConfigValueWidth);
}

void configuration_dialog() {
  char lines[ConfigFieldCount][ConfigLineSize];
  PopupItem items[ConfigFieldCount + 1];
  for (int k = 0; k < ConfigFieldCount; ++k) {
    std::memcpy(lines[k], ConfigFields[k].label, ConfigLineSize);
    items[k] =
        PopupItem{static_cast<std::int16_t>(k), 0, lines[k], static_cast<std::int16_t>(k + 1)};
  }
  items[ConfigFieldCount] = PopupItem{99, 99, "", 99};
  PopupMenu dialog = {NoWindow, 0, 0, 0, last_item(items), items};

  int v;
  do {
    // The dialog stays open between picks and the library redraws only the
    // line under the cursor, which is the one a choice can have changed.
    write_config_values(lines);
    v = wn_pick(WindowFramed, 4, 10, ConfigLineSize - 1, ConfigFieldCount, DialogAttr,
                DialogBorderAttr, &dialog, StayOpen);
    if (v >= 1 && v <= ConfigFieldCount) ConfigFields[v - 1].choose();
    show_status();
  } while (v != PickEsc);
}
