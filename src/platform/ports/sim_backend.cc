#include "platform/ports/sim_backend.h"

#include "sim/box.h"
#include "sim/options.h"

namespace {

class SimBackend : public LptBackend {
 public:
  SimBackend(std::unique_ptr<SimBox> box, std::string notice)
      : box_(std::move(box)), notice_(std::move(notice)) {}

  std::string notice() const override { return notice_; }
  void write_data(std::uint8_t value, std::uint64_t t_ns) override {
    box_->write_data(value, t_ns);
  }
  std::uint8_t read_status(std::uint64_t t_ns) override { return box_->read_status(t_ns); }
  bool in_use() const override { return true; }
  // The simulated box dies with the process; its code is not safe to run in
  // a signal handler, and there is no real supply to switch off. The trace
  // still shows the writes, as it would for a real port.
  bool emergency_write(std::uint8_t) noexcept override { return true; }
  std::string close() override {
    std::string error;
    if (box_->save(&error) != 0) return "the simulated chip was not saved: " + error;
    return "";
  }
  SimBox* box() { return box_.get(); }

 private:
  std::unique_ptr<SimBox> box_;
  std::string notice_;
};

}  // namespace

std::unique_ptr<LptBackend> sim_backend(const std::string& options_text) {
  SimOptions options;
  std::string error;
  if (sim_parse_options(options_text, &options, &error) != 0)
    return lpt_none_backend("sim: " + error);
  std::unique_ptr<SimBox> box = sim_box_open(options, &error);
  if (!box) return lpt_none_backend("sim: " + error);
  std::string notice = "simulated programmer box (";
  notice += sim_device_name(options.device, SimNameCase::Upper);
  notice += ")";
  if (options.no_chip) notice += ", socket empty";
  return std::make_unique<SimBackend>(std::move(box), notice);
}

SimBox* sim_backend_box(LptBackend& backend) {
  auto* sim = dynamic_cast<SimBackend*>(&backend);
  return sim ? sim->box() : nullptr;
}
