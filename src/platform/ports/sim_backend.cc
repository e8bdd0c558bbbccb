#include "platform/ports/sim_backend.h"

#include "platform/ports/sim_notify.h"
#include "sim/box.h"
#include "sim/chip.h"
#include "sim/options.h"

namespace {

class SimBackend : public LptBackend {
 public:
  SimBackend(std::unique_ptr<SimBox> box, std::string notice, const SimOptions& options)
      : box_(std::move(box)),
        notice_(std::move(notice)),
        notify_fd_(options.notify_fd),
        notify_at_(options.notify_at) {}

  std::string notice() const override { return notice_; }
  void write_data(std::uint8_t value, std::uint64_t t_ns) override {
    box_->write_data(value, t_ns);
    notify_when_reached();
  }
  std::uint8_t read_status(std::uint64_t t_ns) override { return box_->read_status(t_ns); }
  bool in_use() const override { return true; }
  // The simulated box dies with the process; its code is not safe to run in
  // a signal handler, and there is no real supply to switch off. The trace
  // still shows the last 0xFF, as it would for a real port.
  bool emergency_off() noexcept override { return true; }
  std::string close() override {
    std::string error;
    if (box_->save(&error) != 0) return "the simulated chip was not saved: " + error;
    return "";
  }
  SimBox* box() { return box_.get(); }

 private:
  // Once, as the first programming pulse at the notify location begins.
  void notify_when_reached() {
    if (notify_fd_ < 0) return;
    const SimChip& chip = box_->chip();
    if (!chip.programming || !chip.pulse_on || chip.address != notify_at_) return;
    sim_notify_and_hold(notify_fd_, chip.address);
    notify_fd_ = -1;
  }

  std::unique_ptr<SimBox> box_;
  std::string notice_;
  int notify_fd_;
  int notify_at_;
};

}  // namespace

std::unique_ptr<LptBackend> sim_backend(const std::string& options_text) {
  SimOptions options;
  std::string error;
  if (sim_parse_options(options_text, &options, &error) != 0)
    return lpt_none_backend("sim: " + error);
  if (options.notify_fd >= 0) {
    std::string problem = sim_notify_problem(options.notify_fd);
    if (!problem.empty()) return lpt_none_backend("sim: " + problem);
  }
  std::unique_ptr<SimBox> box = sim_box_open(options, &error);
  if (!box) return lpt_none_backend("sim: " + error);
  std::string notice = "simulated programmer box (";
  notice += sim_device_name(options.device, SimNameCase::Upper);
  notice += ")";
  if (options.no_chip) notice += ", socket empty";
  return std::make_unique<SimBackend>(std::move(box), notice, options);
}

SimBox* sim_backend_box(LptBackend& backend) {
  auto* sim = dynamic_cast<SimBackend*>(&backend);
  return sim ? sim->box() : nullptr;
}
