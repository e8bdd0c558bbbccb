#include "ui/ui_test_hooks.h"

#include <initializer_list>

#include "ui/dialogs.h"
#include "ui/file_commands.h"

void reset_dialogs() {
  for (PopupMenu* menu : {&DevicePopup, &PortPopup, &OscillatorPopup, &WatchdogPopup,
                          &CodeProtectPopup, &MclrPopup, &FileTypePopup, &DrivePopup}) {
    menu->window = NoWindow;
    menu->open = 0;
    menu->current = 0;
  }
}
