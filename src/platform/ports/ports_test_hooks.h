#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SimBox;

// Test access to the port layer: the clock, what is attached to each LPT,
// a recorder of every port access, and the emulated system control port.
// lpt is 1 or 2 throughout.

// Virtual clock: time moves access_ns (1 us unless told) per port access and
// starts at 0; a shorter access stands for a faster port. Both calls also put
// the timer back to its power-up state (0x61 reads 0).
void ports_test_use_virtual_clock(std::uint64_t access_ns = 1000);
void ports_test_use_monotonic_clock();
std::uint64_t ports_test_now_ns();

// A simulated box with these options (the text after "sim:"); 0, or -1 when
// the options are refused (the port then has nothing attached).
int ports_test_attach_sim(int lpt, const std::string& options);
// The box on that port, or null when none is attached.
SimBox* ports_test_sim(int lpt);
void ports_test_attach_none(int lpt);
// A box whose status register is status(last byte written to the data
// register); for sense lines that do not follow VDD.
void ports_test_attach_fake(int lpt, std::function<std::uint8_t(std::uint8_t)> status);

struct PortAccess {
  std::uint16_t port;
  std::uint8_t value;
  bool out;
  std::uint64_t t_ns;  // clock time of the access
};
constexpr unsigned RecordLpt = 1;    // data and status registers of LPT1, LPT2
constexpr unsigned RecordTimer = 2;  // 0x42, 0x43, 0x61
constexpr unsigned RecordAll = RecordLpt | RecordTimer;
// Starts recording the given kinds of access (0 stops), clearing the record.
void ports_test_record(unsigned what);
const std::vector<PortAccess>& ports_test_accesses();
void ports_test_clear_accesses();
// The values written to a data register, in order, from the record.
std::vector<std::uint8_t> ports_test_data_writes(std::uint16_t data_port);

// The emulated port 0x61 and a timer gate stuck closed.
std::uint8_t ports_test_port61();
void ports_test_set_port61(std::uint8_t value);
void ports_test_freeze_timer(bool frozen);

// Opens the access trace as PIC8PROG_TRACE would; 0 or -1.
int ports_test_open_trace(const std::string& path);

// Nothing attached, no trace, no recording, monotonic clock, timer reset.
void ports_test_reset();
