#include "ui/status.h"

#include "model/device_image.h"
#include "model/devices.h"
#include "ui/memory_view.h"

WindowHandle StatusLine = NoWindow;

// Each group's texts have one length, so a redraw always overwrites the
// previous values completely: columns 1-78 are rewritten every time.
void show_status() {
  static const char* const Oscillators[4] = {"Low Power     ", "Crystal       ", "Internal RC   ",
                                             "External RC   "};
  wn_locate(StatusLine, 0, 1);
  wn_printf(StatusLine, "Device:");
  wn_printf(StatusLine, "%-8s", short_name(device_facts(DeviceType)));
  wn_printf(StatusLine, "Osc:");
  wn_printf(StatusLine, "%s", Oscillators[ConfigWord & ConfigOscMask]);
  wn_printf(StatusLine, "WDT:");
  wn_printf(StatusLine, "%s", (ConfigWord & ConfigWdte) ? "Enabled   " : "Disabled  ");
  wn_printf(StatusLine, "Code Protect:");
  wn_printf(StatusLine, "%s", (ConfigWord & ConfigCpOff) ? "OFF  " : "ON   ");
  wn_printf(StatusLine, "MCLR:");
  wn_printf(StatusLine, "%s", (ConfigWord & ConfigMclre) ? "Pin 4   " : "Internal");
  // The device and the configuration word are in the image's checksum.
  show_image_checksum();
}
