#pragma once
#include <cstdint>
#include <string>

// What a box definition is made of (box_definition.h reads one from its
// text, box_wiring.h takes the link's register language to its lines).

// The box's signals, as the chip sees them. Active means: VDD on, VPP on, the
// chip's clock pin high, a 1 sent on the data pin, the box driving the data
// pin from data-out, the data pin reading 1, the box's supply present.
enum class BoxSignal : int { Vdd, Vpp, Clock, DataOut, DataDrive, DataIn, Sense };
constexpr int BoxSignalCount = 7;

// Where a line is: a register of the parallel port, or a GPIO line offset.
// None only for a signal that the box does without (data-drive: a box without
// it drives its data pin open-collector, released while data-out is 1).
enum class BoxPort : int { None, Data, Status, Control, Gpio };

struct BoxLine {
  BoxPort port = BoxPort::None;
  unsigned number = 0;  // register bit 0-7, or the GPIO line offset
  bool active_low = false;
  int source_line = 0;  // the definition's line that named it
};

struct BoxDefinition {
  std::string name;    // "classic", or the file's name without its folder and .box
  std::string source;  // "built-in", or the file as it was named
  BoxLine lines[BoxSignalCount];
  // The data register with the box off. Its bits that carry no signal keep
  // this value whatever the box does.
  std::uint8_t off_data = 0xFF;
  bool gpio = false;          // every line is a GPIO line
  bool uses_control = false;  // some line is a control register line

  const BoxLine& line(BoxSignal s) const { return lines[static_cast<int>(s)]; }
};
// Whether the program reads the signal (data-in, sense) rather than drives it.
constexpr bool box_signal_is_input(BoxSignal signal) {
  return signal == BoxSignal::DataIn || signal == BoxSignal::Sense;
}
