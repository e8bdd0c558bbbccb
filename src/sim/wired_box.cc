#include "sim/wired_box.h"

namespace {

// The classic circuit's data register: a signal is active while its bit is 0.
constexpr std::uint8_t DriveBit = 0x01;
constexpr std::uint8_t ClockBit = 0x02;
constexpr std::uint8_t VppBit = 0x04;
constexpr std::uint8_t VddBit = 0x08;
constexpr std::uint8_t DataOutBit = 0x10;
constexpr std::uint8_t SenseStatus = 0x20;
constexpr std::uint8_t DataStatus = 0x80;

bool is_active(const BoxDefinition& box, BoxSignal s,
               const std::function<bool(const BoxLine&)>& pin_high) {
  const BoxLine& line = box.line(s);
  return pin_high(line) != line.active_low;
}

}  // namespace

std::uint8_t sim_wired_data(const BoxDefinition& box,
                            const std::function<bool(const BoxLine&)>& pin_high) {
  std::uint8_t data = 0xFF;
  auto set_active = [&data](std::uint8_t bit) { data = static_cast<std::uint8_t>(data & ~bit); };
  if (is_active(box, BoxSignal::Vdd, pin_high)) set_active(VddBit);
  if (is_active(box, BoxSignal::Vpp, pin_high)) set_active(VppBit);
  if (is_active(box, BoxSignal::Clock, pin_high)) set_active(ClockBit);
  bool out = is_active(box, BoxSignal::DataOut, pin_high);
  if (box.line(BoxSignal::DataDrive).port == BoxPort::None) {
    // An open-collector driver: it pulls the data pin low for a 0 and lets
    // it go for a 1.
    if (!out) set_active(DriveBit);
  } else {
    if (is_active(box, BoxSignal::DataDrive, pin_high)) set_active(DriveBit);
    if (out) set_active(DataOutBit);
  }
  return data;
}

void sim_wired_inputs(const BoxDefinition& box, std::uint8_t classic_status,
                      const std::function<void(const BoxLine&, bool)>& set_pin) {
  const BoxLine& sense = box.line(BoxSignal::Sense);
  const BoxLine& data_in = box.line(BoxSignal::DataIn);
  set_pin(sense, ((classic_status & SenseStatus) != 0) != sense.active_low);
  set_pin(data_in, ((classic_status & DataStatus) != 0) != data_in.active_low);
}

bool sim_port_pin_high(const BoxLine& line, std::uint8_t data, std::uint8_t control) {
  unsigned bit = (line.port == BoxPort::Control ? control : data) >> line.number & 1u;
  bool inverted_by_port =
      line.port == BoxPort::Control && (line.number == 0 || line.number == 1 || line.number == 3);
  return (bit != 0) != inverted_by_port;
}

std::uint8_t sim_port_status(const BoxDefinition& box, std::uint8_t classic_status) {
  std::uint8_t pins = 0xFF;
  sim_wired_inputs(box, classic_status, [&pins](const BoxLine& line, bool high) {
    if (line.port != BoxPort::Status) return;
    std::uint8_t mask = static_cast<std::uint8_t>(1u << line.number);
    pins = static_cast<std::uint8_t>(high ? pins | mask : pins & ~mask);
  });
  return static_cast<std::uint8_t>(pins ^ 0x80);  // BUSY
}
