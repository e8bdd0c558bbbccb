#include "platform/box/wired_backend.h"

#include "platform/box/box_wiring.h"

namespace {

bool on(BoxLevels levels, BoxSignal s) { return (levels & box_bit(s)) != 0; }

class WiredBackend : public LptBackend {
 public:
  WiredBackend(std::unique_ptr<LptBackend> port, const BoxDefinition& box)
      : port_(std::move(port)), box_(box) {}

  std::string notice() const override { return port_->notice(); }

  void write_data(std::uint8_t value, std::uint64_t t_ns) override {
    BoxLevels levels = box_levels_from_latch(value);
    std::uint8_t data = box_data_register(box_, levels);
    if (!box_.uses_control) {
      port_->write_data(data, t_ns);
    } else {
      std::uint8_t control = box_control_register(box_, levels);
      bool control_first =
          control_written_ ? control_goes_first(levels) : control_first_at_start(levels);
      if (control_first) write_control_once(control, t_ns);
      port_->write_data(data, t_ns);
      if (!control_first) write_control_once(control, t_ns);
    }
    levels_ = levels;
  }

  std::uint8_t read_status(std::uint64_t t_ns) override {
    return box_link_status(box_, port_->read_status(t_ns));
  }

  bool in_use() const override { return port_->in_use(); }
  bool nothing_attached() const override { return port_->nothing_attached(); }
  bool simulated() const override { return port_->simulated(); }

  // Only ever the way off: VPP's register first.
  bool emergency_write(std::uint8_t value) noexcept override {
    BoxLevels levels = box_levels_from_latch(value);
    bool written = false;
    bool control_first = box_.line(BoxSignal::Vpp).port == BoxPort::Control;
    if (box_.uses_control && control_first)
      written = port_->emergency_write_control(box_control_register(box_, levels));
    written = port_->emergency_write(box_data_register(box_, levels)) || written;
    if (box_.uses_control && !control_first)
      written = port_->emergency_write_control(box_control_register(box_, levels)) || written;
    return written;
  }

  std::string save() override { return port_->save(); }
  std::string close() override { return port_->close(); }

  LptBackend& port() { return *port_; }

 private:
  // The control register goes first when it carries VPP and VPP goes off, or
  // it carries VDD and VDD comes on.
  bool control_goes_first(BoxLevels levels) const {
    bool vpp_off = on(levels_, BoxSignal::Vpp) && !on(levels, BoxSignal::Vpp);
    bool vdd_on = !on(levels_, BoxSignal::Vdd) && on(levels, BoxSignal::Vdd);
    return (vpp_off && box_.line(BoxSignal::Vpp).port == BoxPort::Control) ||
           (vdd_on && box_.line(BoxSignal::Vdd).port == BoxPort::Control);
  }

  // Before the first write the control register's state is not known: a box
  // left on (a run killed, direct port I/O) may have VPP on through it. VPP's
  // register goes first when VPP is to be off, last when it is to be on.
  bool control_first_at_start(BoxLevels levels) const {
    bool vpp_on_control = box_.line(BoxSignal::Vpp).port == BoxPort::Control;
    return vpp_on_control != on(levels, BoxSignal::Vpp);
  }

  // The register is written when it changes, and at the first write: what
  // it held before the program took the port is not known.
  void write_control_once(std::uint8_t control, std::uint64_t t_ns) {
    if (control_written_ && control == control_) return;
    port_->write_control(control, t_ns);
    control_ = control;
    control_written_ = true;
  }

  std::unique_ptr<LptBackend> port_;
  BoxDefinition box_;
  BoxLevels levels_ = 0;  // what the latest write asked for
  std::uint8_t control_ = 0;
  bool control_written_ = false;
};

}  // namespace

std::unique_ptr<LptBackend> wired_backend(std::unique_ptr<LptBackend> port,
                                          const BoxDefinition& box) {
  return std::make_unique<WiredBackend>(std::move(port), box);
}

LptBackend& wired_backend_port(LptBackend& backend) {
  auto* wired = dynamic_cast<WiredBackend*>(&backend);
  return wired ? wired->port() : backend;
}
