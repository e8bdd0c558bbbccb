#include "platform/simulated/sim_backend.h"

#include "platform/box/box_wiring.h"
#include "platform/box/wired_backend.h"
#include "platform/simulated/sim_disk.h"
#include "platform/simulated/sim_notify.h"
#include "platform/timing/clock.h"
#include "sim/box.h"
#include "sim/chip.h"
#include "sim/options.h"
#include "sim/wired_box.h"

namespace {

class SimBackend : public LptBackend {
 public:
  SimBackend(std::unique_ptr<SimBox> box, std::string notice, const SimOptions& options,
             const BoxDefinition& wiring)
      : box_(std::move(box)),
        notice_(std::move(notice)),
        notify_fd_(options.notify_fd),
        notify_at_(options.notify_at),
        latency_ns_(static_cast<std::uint64_t>(options.latency_us) * 1000),
        file_(options.file),
        chip_(options.no_chip ? "" : sim_device_name(options.device, SimNameCase::Lower)),
        wiring_(wiring),
        wires_(box_wired_as_classic(wiring) ? Wires::Classic
               : wiring.gpio                ? Wires::Gpio
                                            : Wires::Port),
        gpio_(box_gpio_lines(wiring)) {}

  std::string notice() const override { return notice_; }
  // The box sees an access when it starts; a slow port returns later.
  void write_data(std::uint8_t value, std::uint64_t t_ns) override {
    if (wires_ == Wires::Classic) {
      box_->write_data(value, t_ns);
    } else if (wires_ == Wires::Port) {
      data_ = value;
      write_pins(t_ns);
    } else {
      gpio_values_ = box_gpio_values(wiring_, gpio_, box_levels_from_latch(value));
      write_pins(t_ns);
    }
    notify_when_reached();
    if (latency_ns_) clock_hold_access(t_ns, latency_ns_);
  }
  void write_control(std::uint8_t value, std::uint64_t t_ns) override {
    if (wires_ != Wires::Port) return;
    control_ = value;
    write_pins(t_ns);
    if (latency_ns_) clock_hold_access(t_ns, latency_ns_);
  }
  std::uint8_t read_status(std::uint64_t t_ns) override {
    std::uint8_t status = box_->read_status(t_ns);
    if (wires_ == Wires::Port) {
      status = sim_port_status(wiring_, status);
    } else if (wires_ == Wires::Gpio) {
      std::uint64_t values = gpio_values_;
      sim_wired_inputs(wiring_, status, [this, &values](const BoxLine& line, bool high) {
        std::uint64_t bit = 1ull << gpio_index(line);
        values = high ? values | bit : values & ~bit;
      });
      status = box_gpio_link_status(wiring_, gpio_, values);
    }
    if (latency_ns_) clock_hold_access(t_ns, latency_ns_);
    return status;
  }
  bool in_use() const override { return true; }
  bool simulated() const override { return true; }
  // The simulated box dies with the process; its code is not safe to run in
  // a signal handler, and there is no real supply to switch off. The trace
  // still shows the writes, as it would for a real port.
  bool emergency_write(std::uint8_t) noexcept override { return true; }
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
  std::string simulated_chip() const override { return chip_; }
  // A chip kept in one file stays for every chip of the run; otherwise the
  // next is blank, in memory or in its own file.
  std::string next_chip(int number) override {
    if (!file_.empty() && !sim_file_is_pattern(file_)) return "";
    std::string error;
    std::string file = file_.empty() ? "" : sim_chip_file_for(file_, number);
    if (box_->next_chip(file, &error) != 0) return "the next simulated chip: " + error;
    return "";
  }
  SimBox* box() { return box_.get(); }

 private:
  enum class Wires { Classic, Port, Gpio };

  // The classic circuit sees what the wired lines carry now.
  void write_pins(std::uint64_t t_ns) {
    box_->write_data(sim_wired_data(wiring_,
                                    [this](const BoxLine& line) {
                                      if (wires_ == Wires::Gpio)
                                        return ((gpio_values_ >> gpio_index(line)) & 1u) != 0;
                                      return sim_port_pin_high(line, data_, control_);
                                    }),
                     t_ns);
  }

  unsigned gpio_index(const BoxLine& line) const {
    for (unsigned i = 0; i < gpio_.count; ++i)
      if (gpio_.offset[i] == line.number) return i;
    return 0;
  }

  // Once, as the first programming pulse at the notify location begins.
  void notify_when_reached() {
    if (notify_fd_ < 0) return;
    const SimChip& chip = box_->chip();
    if (!chip.programming || !chip.pulse_on || chip.address != notify_at_) return;
    sim_notify_and_hold(notify_fd_, chip.address);
    notify_fd_ = -1;
  }

  static std::string tell_once(const std::string& problem, std::string* told) {
    if (problem == *told) return "";
    *told = problem;
    return problem;
  }

  std::unique_ptr<SimBox> box_;
  std::string notice_;
  int notify_fd_;
  int notify_at_;
  std::uint64_t latency_ns_;
  std::string told_save_;
  std::string told_log_;
  std::string file_;  // file= as given: a pattern gives each chip its file
  std::string chip_;  // the part in the socket, "" when it is empty
  BoxDefinition wiring_;
  Wires wires_;
  BoxGpioLines gpio_;
  std::uint8_t data_ = 0xFF;
  std::uint8_t control_ = ControlIdleRegister;  // as a PC leaves an idle port
  std::uint64_t gpio_values_ = 0;
};

}  // namespace

std::unique_ptr<LptBackend> sim_backend(const std::string& options_text,
                                        const BoxDefinition& wiring) {
  SimOptions options;
  std::string error;
  if (sim_parse_options(options_text, &options, &error) != 0)
    return lpt_none_backend("sim: " + error);
  if (options.notify_fd >= 0) {
    std::string problem = sim_notify_problem(options.notify_fd);
    if (!problem.empty()) return lpt_none_backend("sim: " + problem);
  }
  SimOptions first = options;
  if (sim_file_is_pattern(options.file)) first.file = sim_chip_file_for(options.file, 1);
  std::unique_ptr<SimBox> box = sim_box_open(first, sim_posix_disk(), &error);
  if (!box) return lpt_none_backend("sim: " + error);
  std::string notice = "simulated programmer box (";
  notice += sim_device_name(options.device, SimNameCase::Upper);
  notice += ")";
  if (options.no_chip) notice += ", socket empty";
  if (!box_wired_as_classic(wiring)) notice += ", box " + wiring.name;
  return std::make_unique<SimBackend>(std::move(box), notice, options, wiring);
}

SimBox* sim_backend_box(LptBackend& backend) {
  auto* sim = dynamic_cast<SimBackend*>(&wired_backend_port(backend));
  return sim ? sim->box() : nullptr;
}
