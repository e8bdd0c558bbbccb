#include "platform/ports/sim_backend.h"

#include "platform/ports/clock.h"
#include "platform/ports/sim_disk.h"
#include "sim/box.h"
#include "sim/options.h"

namespace {

class SimBackend : public LptBackend {
 public:
  SimBackend(std::unique_ptr<SimBox> box, std::string notice, std::uint64_t latency_ns)
      : box_(std::move(box)), notice_(std::move(notice)), latency_ns_(latency_ns) {}

  std::string notice() const override { return notice_; }
  // The box sees an access when it starts; a slow port returns later.
  void write_data(std::uint8_t value, std::uint64_t t_ns) override {
    box_->write_data(value, t_ns);
    if (latency_ns_) clock_hold_access(t_ns, latency_ns_);
  }
  std::uint8_t read_status(std::uint64_t t_ns) override {
    std::uint8_t status = box_->read_status(t_ns);
    if (latency_ns_) clock_hold_access(t_ns, latency_ns_);
    return status;
  }
  bool in_use() const override { return true; }
  // The simulated box dies with the process; its code is not safe to run in
  // a signal handler, and there is no real supply to switch off. The trace
  // still shows the last 0xFF, as it would for a real port.
  bool emergency_off() noexcept override { return true; }
  std::string save() override {
    std::string error;
    std::string problem;
    if (box_->save(&error) != 0) problem = "the simulated chip was not saved: " + error;
    return tell_once(problem, &told_save_);
  }
  // The rule log is the user's record, not the chip: its end is a note.
  std::string close() override {
    std::string problem = save();
    std::string log = box_->log_error();
    if (!log.empty()) log = "the rule log stopped: " + log;
    log = tell_once(log, &told_log_);
    if (!problem.empty() && !log.empty()) problem += "; ";
    return problem + log;
  }
  SimBox* box() { return box_.get(); }

 private:
  static std::string tell_once(const std::string& problem, std::string* told) {
    if (problem == *told) return "";
    *told = problem;
    return problem;
  }

  std::unique_ptr<SimBox> box_;
  std::string notice_;
  std::uint64_t latency_ns_;
  std::string told_save_;
  std::string told_log_;
};

}  // namespace

std::unique_ptr<LptBackend> sim_backend(const std::string& options_text) {
  SimOptions options;
  std::string error;
  if (sim_parse_options(options_text, &options, &error) != 0)
    return lpt_none_backend("sim: " + error);
  std::unique_ptr<SimBox> box = sim_box_open(options, sim_posix_disk(), &error);
  if (!box) return lpt_none_backend("sim: " + error);
  std::string notice = "simulated programmer box (";
  notice += sim_device_name(options.device, SimNameCase::Upper);
  notice += ")";
  if (options.no_chip) notice += ", socket empty";
  std::uint64_t latency_ns = static_cast<std::uint64_t>(options.latency_us) * 1000;
  return std::make_unique<SimBackend>(std::move(box), notice, latency_ns);
}

SimBox* sim_backend_box(LptBackend& backend) {
  auto* sim = dynamic_cast<SimBackend*>(&backend);
  return sim ? sim->box() : nullptr;
}
