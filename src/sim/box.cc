#include "sim/box.h"

#include <cstdio>

#include "sim/chip.h"
#include "sim/disk.h"
#include "sim/options.h"
#include "sim/rule_log.h"
#include "sim/store.h"

namespace {

// Data register bits, as the box's wiring gives them meaning.
constexpr std::uint8_t DataDriveOff = 0x01;  // 1: the data pin is released
constexpr std::uint8_t ClockInv = 0x02;      // device clock = inverse
constexpr std::uint8_t VppOff = 0x04;
constexpr std::uint8_t VddOff = 0x08;
constexpr std::uint8_t DataOutInv = 0x10;  // device data pin = inverse
// Status register bits.
constexpr std::uint8_t StatusSense = 0x20;
constexpr std::uint8_t StatusData = 0x80;
constexpr std::uint8_t StatusUnused = 0x5F;  // not connected: read 1

bool vdd_on(std::uint8_t data) { return (data & VddOff) == 0; }
bool vpp_on(std::uint8_t data) { return (data & VppOff) == 0; }
int clock_level(std::uint8_t data) { return (data & ClockInv) ? 0 : 1; }
bool host_drives(std::uint8_t data) { return (data & DataDriveOff) == 0; }

void log_broken_hold(SimRuleLog* log, const char* what, std::uint64_t since_ns,
                     std::uint64_t t_ns) {
  char text[120];
  std::snprintf(text, sizeof text, "%s %s after VPP rose, less than 5 us", what,
                sim_format_us(since_ns).c_str());
  sim_log_rule(log, t_ns, text);
}

}  // namespace

struct SimBox::State {
  explicit State(const SimOptions& o) : options(o), chip(o) {}
  SimOptions options;
  SimChip chip;
  SimRuleLog log;
  // The box is found switched off: that is what the host's first write
  // (0xFF) confirms, and what every exit leaves behind.
  std::uint8_t data = 0xFF;
  bool contention = false;
  std::uint64_t accesses = 0;
  // The box's own supply is gone (sense-drop): nothing the host writes
  // reaches the chip any more, and the sense line and the pull-up of the
  // data pin are dead.
  bool supply_lost = false;
  // The chip entered programming mode at vpp_rise_ns and its clock and data
  // have been held low since: hold_open until SimVppHoldNs have passed.
  bool hold_open = false;
  std::uint64_t vpp_rise_ns = 0;
  std::uint64_t vdd_rise_ns = 0;  // the latest time VDD went on
  // When VPP last went off with VDD on; vpp_fell is false until it has in this visit.
  bool vpp_fell = false;
  std::uint64_t vpp_fall_ns = 0;
  SimStore store;
  std::string open_error;
  // The level on the device's data pin: the box's driver when it is on, else
  // the chip's output while reading, else the pull-up.
  int data_level() const {
    if (host_drives(data)) return (data & DataOutInv) ? 0 : 1;
    if (chip.drive >= 0 && vdd_on(data)) return chip.drive;
    return 1;
  }
};

SimBox::SimBox(const SimOptions& options, std::unique_ptr<SimDisk> disk)
    : state_(std::make_unique<State>(options)) {
  State& s = *state_;
  s.store.open(options, std::move(disk), &s.chip, &s.open_error);
}

// A box taken away with its port still leaves its file and log complete.
SimBox::~SimBox() {
  State& s = *state_;
  s.store.end_visit(s.chip, s.log);
}

// The host still counts this access as its own; the next one finds the box
// without its supply.
void SimBox::count_access(std::uint64_t t_ns) {
  State& s = *state_;
  s.accesses++;
  if (s.supply_lost || s.accesses != s.options.sense_drop) return;
  s.supply_lost = true;
  // The chip loses power with the box: a pulse under way programs nothing,
  // and programming mode ends. No rule is the host's to break from here on.
  s.chip.pulse_on = false;
  sim_chip_leave_programming(&s.chip, t_ns, &s.log);
  s.hold_open = false;
  s.contention = false;
  end_visit();
}

void SimBox::write_data(std::uint8_t value, std::uint64_t t_ns) {
  State& s = *state_;
  if (s.supply_lost) {
    s.data = value;
    count_access(t_ns);
    return;
  }
  std::uint8_t old = s.data;
  int old_data_level = s.data_level();
  s.data = value;
  bool chip_present = !s.options.no_chip;

  // The chip takes clock and data as VPP reaches its high level and needs
  // them held low for 5 us after; a change sooner is logged once.
  if (s.hold_open) {
    std::uint64_t since = t_ns - s.vpp_rise_ns;
    if (since >= SimVppHoldNs || !s.chip.programming) {
      s.hold_open = false;
    } else if (clock_level(old) != clock_level(value)) {
      log_broken_hold(&s.log, "clock edge", since, t_ns);
      s.hold_open = false;
    } else if (old_data_level != s.data_level()) {
      log_broken_hold(&s.log, host_drives(value) ? "data driven high" : "data released", since,
                      t_ns);
      s.hold_open = false;
    }
  }

  // The rules guard the chip: an empty socket takes any lines, as a user
  // measuring them at the socket makes them.
  if (chip_present && clock_level(old) != clock_level(value) && !vdd_on(value))
    sim_log_rule(&s.log, t_ns, "clock edge while the chip is unpowered");

  if (!vdd_on(old) && vdd_on(value)) s.vdd_rise_ns = t_ns;
  if (chip_present && !vpp_on(old) && vpp_on(value)) {
    bool good = true;
    if (!vdd_on(old)) {
      sim_log_rule(&s.log, t_ns, "VPP raised while VDD is off");
      good = false;
    } else if (s.options.algorithm == SimAlgorithm::Maker &&
               t_ns - s.vdd_rise_ns > SimMakerVppWithinNs) {
      // A running oscillator may have moved the program counter by then.
      sim_log_rule(
          &s.log, t_ns,
          "VPP raised " + sim_format_us(t_ns - s.vdd_rise_ns) + " after VDD, later than 9 ms");
    }
    // Both before and after the write: a level that changes with VPP races it.
    if (clock_level(old) || clock_level(value)) {
      sim_log_rule(&s.log, t_ns, "VPP raised with the clock high");
      good = false;
    }
    if (old_data_level || s.data_level()) {
      sim_log_rule(&s.log, t_ns, "VPP raised with the data line high");
      good = false;
    }
    if (good) {
      sim_chip_enter_programming(&s.chip);
      s.hold_open = true;
      s.vpp_rise_ns = t_ns;
    }
  }

  if (chip_present && vdd_on(old) && !vdd_on(value) && vpp_on(old))
    sim_log_rule(&s.log, t_ns, "VDD switched off while VPP is on");
  if (vpp_on(old) && !vpp_on(value) && vdd_on(value)) {
    s.vpp_fell = true;
    s.vpp_fall_ns = t_ns;
  }
  if (chip_present && vdd_on(old) && !vdd_on(value) && !vpp_on(old) && s.vpp_fell &&
      t_ns - s.vpp_fall_ns < SimVppToVddNs)
    sim_log_rule(&s.log, t_ns,
                 "VDD switched off " + sim_format_us(t_ns - s.vpp_fall_ns) +
                     " after VPP, less than 100 timer ticks (83.8 us)");
  if (!vdd_on(value)) s.vpp_fell = false;

  if (!vpp_on(value) || !vdd_on(value)) sim_chip_leave_programming(&s.chip, t_ns, &s.log);

  if (s.chip.programming && clock_level(old) != clock_level(value)) {
    if (clock_level(value))
      sim_chip_clock_rise(&s.chip, t_ns, &s.log);
    else
      sim_chip_clock_fall(&s.chip, s.data_level(), t_ns, &s.log);
  }

  bool contention = host_drives(value) && s.chip.drive >= 0;
  if (contention && !s.contention)
    sim_log_rule(&s.log, t_ns, "the box drives the data pin while the chip drives it");
  s.contention = contention;

  if (s.chip.changed) s.store.write_through(&s.chip);
  if (vdd_on(old) && !vdd_on(value)) end_visit();
  count_access(t_ns);
}

// The chip is unpowered: its file and the rule log are brought up to date.
void SimBox::end_visit() {
  State& s = *state_;
  s.store.end_visit(s.chip, s.log);
}

std::uint8_t SimBox::read_status(std::uint64_t t_ns) {
  std::uint8_t status = status_now();
  count_access(t_ns);
  return status;
}

std::uint8_t SimBox::status_now() const {
  const State& s = *state_;
  if (s.supply_lost) return StatusUnused;
  bool sense = vdd_on(s.data);
  if (s.options.sense == SimSense::StuckHigh) sense = true;
  if (s.options.sense == SimSense::StuckLow) sense = false;
  std::uint8_t status = StatusUnused;
  if (sense) status |= StatusSense;
  if (s.data_level()) status |= StatusData;
  return status;
}

std::uint64_t SimBox::accesses() const { return state_->accesses; }

const std::vector<std::string>& SimBox::rule_log() const { return state_->log.lines; }

int SimBox::save(std::string* error) {
  State& s = *state_;
  if (!s.open_error.empty()) {
    if (s.options.file.empty()) return 0;
    *error = s.open_error;
    return -1;
  }
  return s.store.save(s.chip, s.log, error);
}

SimChip& SimBox::chip() { return state_->chip; }

int SimBox::next_chip(const std::string& file, std::string* error) {
  State& s = *state_;
  if (save(error) != 0) return -1;
  s.hold_open = false;
  s.contention = false;
  s.options.file = file;
  s.chip = SimChip(s.options);
  if (file.empty()) return 0;
  if (s.store.take_next_chip(file, &s.chip, error) != 0) {
    s.open_error = *error;
    return -1;
  }
  return 0;
}

const std::string& SimBox::open_error() const { return state_->open_error; }

const std::string& SimBox::write_error() const { return state_->store.write_error(); }

const std::string& SimBox::log_error() const { return state_->store.log_error(); }

std::unique_ptr<SimBox> sim_box_open(const SimOptions& options, std::unique_ptr<SimDisk> disk,
                                     std::string* error) {
  auto box = std::make_unique<SimBox>(options, std::move(disk));
  if (!box->open_error().empty()) {
    *error = box->open_error();
    return nullptr;
  }
  return box;
}
