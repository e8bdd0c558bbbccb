#include "platform/box/box_wiring.h"

#include "platform/box/box_bits.h"

namespace {

// The link's data byte: each output signal is active while its bit is 0.
struct LatchBit {
  BoxSignal signal;
  std::uint8_t mask;
};
constexpr LatchBit LatchBits[] = {{BoxSignal::DataDrive, BoxDataRelease},
                                  {BoxSignal::Clock, BoxClock},
                                  {BoxSignal::Vpp, BoxVppOff},
                                  {BoxSignal::Vdd, BoxVddOff},
                                  {BoxSignal::DataOut, BoxDataOutInv}};

constexpr BoxSignal Outputs[] = {BoxSignal::Vdd, BoxSignal::Vpp, BoxSignal::Clock,
                                 BoxSignal::DataOut, BoxSignal::DataDrive};

bool active(BoxLevels levels, BoxSignal s) { return (levels & box_bit(s)) != 0; }

// A box without a drive line has an open-collector data driver: it releases
// the data pin by sending a 1.
BoxLevels as_wired(const BoxDefinition& box, BoxLevels outputs) {
  if (box.line(BoxSignal::DataDrive).port == BoxPort::None &&
      !active(outputs, BoxSignal::DataDrive))
    outputs |= box_bit(BoxSignal::DataOut);
  return outputs;
}

// The pin level that a signal's state puts on its line.
bool pin_level(const BoxLine& line, bool is_active) { return is_active != line.active_low; }

std::uint8_t with_bit(std::uint8_t value, unsigned bit, bool set) {
  std::uint8_t mask = static_cast<std::uint8_t>(1u << bit);
  return static_cast<std::uint8_t>(set ? value | mask : value & ~mask);
}

}  // namespace

BoxLevels box_levels_from_latch(std::uint8_t latch) {
  BoxLevels levels = 0;
  for (const LatchBit& b : LatchBits)
    if ((latch & b.mask) == 0) levels |= box_bit(b.signal);
  return levels;
}

std::uint8_t box_latch_status(BoxLevels inputs, std::uint8_t other_bits) {
  std::uint8_t status = static_cast<std::uint8_t>(other_bits & ~(BoxSense | BoxDataIn));
  if (active(inputs, BoxSignal::Sense)) status |= BoxSense;
  if (active(inputs, BoxSignal::DataIn)) status |= BoxDataIn;
  return status;
}

std::uint8_t box_data_register(const BoxDefinition& box, BoxLevels outputs) {
  outputs = as_wired(box, outputs);
  std::uint8_t data = box.off_data;
  for (BoxSignal s : Outputs) {
    const BoxLine& line = box.line(s);
    if (line.port == BoxPort::Data)
      data = with_bit(data, line.number, pin_level(line, active(outputs, s)));
  }
  return data;
}

std::uint8_t box_control_register(const BoxDefinition& box, BoxLevels outputs) {
  outputs = as_wired(box, outputs);
  std::uint8_t pins = ControlPinBits;  // unused pins high; bits 4-7 (irq, direction) 0
  for (BoxSignal s : Outputs) {
    const BoxLine& line = box.line(s);
    if (line.port == BoxPort::Control)
      pins = with_bit(pins, line.number, pin_level(line, active(outputs, s)));
  }
  return static_cast<std::uint8_t>(pins ^ ControlInvertedBits);
}

std::uint8_t box_link_status(const BoxDefinition& box, std::uint8_t status_register) {
  std::uint8_t pins = static_cast<std::uint8_t>(status_register ^ StatusInvertedBits);
  BoxLevels inputs = 0;
  for (BoxSignal s : {BoxSignal::Sense, BoxSignal::DataIn}) {
    const BoxLine& line = box.line(s);
    if (line.port != BoxPort::Status) continue;
    bool high = (pins >> line.number) & 1u;
    if (high != line.active_low) inputs |= box_bit(s);
  }
  return box_latch_status(inputs, status_register);
}

BoxGpioLines box_gpio_lines(const BoxDefinition& box) {
  BoxGpioLines lines;
  for (int i = 0; i < BoxSignalCount; ++i) {
    BoxSignal s = static_cast<BoxSignal>(i);
    const BoxLine& line = box.line(s);
    if (line.port != BoxPort::Gpio) continue;
    lines.signal[lines.count] = s;
    lines.offset[lines.count] = line.number;
    std::uint64_t bit = 1ull << lines.count;
    if (box_signal_is_input(s))
      lines.inputs |= bit;
    else
      lines.outputs |= bit;
    ++lines.count;
  }
  return lines;
}

std::uint64_t box_gpio_values(const BoxDefinition& box, const BoxGpioLines& lines,
                              BoxLevels outputs) {
  outputs = as_wired(box, outputs);
  std::uint64_t values = 0;
  for (unsigned i = 0; i < lines.count; ++i) {
    BoxSignal s = lines.signal[i];
    if (box_signal_is_input(s)) continue;
    if (pin_level(box.line(s), active(outputs, s))) values |= 1ull << i;
  }
  return values;
}

std::uint8_t box_gpio_link_status(const BoxDefinition& box, const BoxGpioLines& lines,
                                  std::uint64_t values) {
  BoxLevels inputs = 0;
  for (unsigned i = 0; i < lines.count; ++i) {
    BoxSignal s = lines.signal[i];
    if (!box_signal_is_input(s)) continue;
    bool high = (values >> i) & 1u;
    if (high != box.line(s).active_low) inputs |= box_bit(s);
  }
  // The lines a GPIO box has not read 1, as the classic box's unconnected
  // status pins do.
  return box_latch_status(inputs, 0xFF);
}
