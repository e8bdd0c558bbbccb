#include "platform/ports/rehearsal_backend.h"

#include <memory>

#include "platform/box/box_bits.h"
#include "platform/ports/lpt.h"
#include "platform/simulated/sim_backend.h"
#include "sim/box.h"
#include "sim/chip.h"

namespace {

class RehearsalBackend : public LptBackend {
 public:
  RehearsalBackend(std::unique_ptr<LptBackend> real, std::unique_ptr<LptBackend> sim)
      : real_(std::move(real)), sim_(std::move(sim)) {}

  std::string notice() const override { return real_->notice(); }
  // The wires first, VPP off whatever the program asked: they are what
  // reaches the chip in the socket.
  void write_data(std::uint8_t value, std::uint64_t t_ns) override {
    real_->write_data(static_cast<std::uint8_t>(value | BoxVppOff), t_ns);
    sim_->write_data(value, t_ns);
  }
  // The real port is read as a real run reads it, for its time and its sense
  // line; the program gets the simulated box's answer.
  std::uint8_t read_status(std::uint64_t t_ns) override {
    std::uint8_t real = real_->read_status(t_ns);
    std::uint8_t sim = sim_->read_status(t_ns);
    ++report_.status_reads;
    if ((real & BoxSense) != (sim & BoxSense)) ++report_.sense_disagreed;
    return sim;
  }
  bool in_use() const override { return real_->in_use(); }
  bool nothing_attached() const override { return real_->nothing_attached(); }
  bool emergency_write(std::uint8_t value) noexcept override {
    return real_->emergency_write(static_cast<std::uint8_t>(value | BoxVppOff));
  }
  // The simulated chip lives in memory only: what there is to keep is the
  // real backend's (a simulated box standing in for a real one).
  std::string save() override { return real_->save(); }
  std::string close() override { return real_->close(); }

  RehearsalPortReport report() const {
    RehearsalPortReport report = report_;
    report.rehearsing = true;
    if (SimBox* box = sim_backend_box(*sim_)) {
      report.broken_rules = box->rule_log();
      report.longest_pulse_ns = box->chip().longest_pulse_ns;
    }
    return report;
  }

 private:
  std::unique_ptr<LptBackend> real_;
  std::unique_ptr<LptBackend> sim_;
  RehearsalPortReport report_;
};

RehearsalBackend* rehearsal_on(int index) {
  return dynamic_cast<RehearsalBackend*>(LptPorts[index].backend.get());
}

}  // namespace

int ports_rehearse(int lpt, const std::string& sim_options, std::string* error) {
  int index = lpt - 1;
  if (rehearsal_on(index)) {
    *error = "a rehearsal is on the port already";
    return -1;
  }
  std::unique_ptr<LptBackend> sim = sim_backend(sim_options);
  if (!sim_backend_box(*sim)) {
    *error = sim->notice();
    return -1;
  }
  LptPort& port = LptPorts[index];
  // A signal handler must not see the backend while it moves.
  port.live = nullptr;
  std::unique_ptr<LptBackend> real = std::move(port.backend);
  lpt_attach(index, std::make_unique<RehearsalBackend>(std::move(real), std::move(sim)));
  return 0;
}

RehearsalPortReport ports_rehearsal_report(int lpt) {
  RehearsalBackend* rehearsal = rehearsal_on(lpt - 1);
  return rehearsal ? rehearsal->report() : RehearsalPortReport{};
}
