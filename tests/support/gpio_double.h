#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A double of the kernel's GPIO character device, v2 interface, behind the
// system calls the GPIO backend makes (open, ioctl, close). It keeps the
// rules of drivers/gpio/gpiolib-cdev.c: a line request names 1 to 64 lines,
// its padding is zero and its flags make sense (not input and output at
// once, ...), every offset is below the chip's line count (EINVAL), a line
// another holder has, or one named twice, is EBUSY. The lines are taken in
// the request's order, each output driven to its value at once, so a
// refused request has set up the lines before the refused one, then freed
// them. Values are bitmaps by the request's line index, a zero mask is
// EINVAL and setting an input is EPERM; line info wants zero padding and
// names the holder (consumer) of a used line. Closing a request releases its
// lines, which the double leaves at their levels (the kernel only promises
// that they are no longer the program's). Stricter than the kernel: the
// attributes' reserved padding, and the attributes past num_attrs, must be
// zero too, and the event clock flags, which the program never sets, are
// refused. Calls that break a rule are logged; tests expect the log empty.
//
//   GpioChipDouble& chip = gpio_double_add("/dev/gpiochip0", 28);
//   chip.line[17].holder = "gpio-fan";      // another holder: EBUSY
//   gpio_double_install();
//   ...
//   EXPECT_EQ(chip.line[4].level, 1);
struct GpioLineDouble {
  int level = 0;       // the physical level: driven by the program, or by the box
  std::string holder;  // another holder's consumer name; empty when free
  bool requested = false;
  bool output = false;
  bool active_low = false;
  std::string consumer;  // the program's consumer while it has the line
};

struct GpioChipDouble {
  std::string path;
  std::string label = "pinctrl-bcm2711";
  int open_errno = 0;  // EACCES: no permission
  bool gpio = true;    // false: another driver's node, every ioctl ENOTTY
  std::vector<GpioLineDouble> line;
  // The box on the lines: called after the program set output levels
  // (wrote true) and before it reads (wrote false), to set the inputs.
  std::function<void(GpioChipDouble& chip, bool wrote)> box;
  // "open", "chipinfo", "lineinfo 17", "request 3,2,1,4,0,7,5", "release",
  // "close", and each refused call with its error ("request EBUSY").
  std::vector<std::string> events;
  int sets = 0;  // GPIO_V2_LINE_SET_VALUES calls
  int gets = 0;
  // The output levels the request's defaults gave, by offset, at the moment
  // the lines were handed over.
  std::vector<int> levels_at_request;
};

// A chip of lines lines at path, kept until gpio_double_clear.
GpioChipDouble& gpio_double_add(const std::string& path, unsigned lines);
void gpio_double_clear();
// The GPIO backend's calls go to the double (ports_test_reset puts the real
// ones back).
void gpio_double_install();
const std::vector<std::string>& gpio_double_broken_rules();
// Files open now: chips and line requests.
int gpio_double_open_files();

struct BoxDefinition;  // platform/box/box_definition.h
class SimBox;          // sim/box.h
// Puts the simulated box behind chip, wired by box's GPIO lines: each write
// of the outputs reaches the box at the port clock's time, each read takes
// sense and data-in from it.
void gpio_double_wire_sim(GpioChipDouble& chip, const BoxDefinition& box, SimBox& sim);
