#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/box/lpt_backend.h"
#include "platform/ports/port_observer.h"

class SimBox;
struct PpdevCalls;     // platform/ports/ppdev.h
struct DirectIoCalls;  // platform/ports/direct_io.h
struct GpioCalls;      // platform/ports/gpio.h

// Test access to the port layer: the clock, what is attached to each LPT, a
// watch on every port access, the system calls of the real backends and the
// emulated system control port. lpt is 1 or 2 throughout. pic8prog does not
// link them (ports_test_hooks.cc is a library of its own).

// Virtual clock: time moves access_ns (1 us unless told) per port access and
// starts at 0; a shorter access stands for a faster port. Both calls also put
// the timer back to its power-up state (0x61 reads 0).
void ports_test_use_virtual_clock(std::uint64_t access_ns = 1000);
void ports_test_use_monotonic_clock();
std::uint64_t ports_test_now_ns();
// Moves the virtual clock on by ns at once, as a process that was not run
// for that long finds it (nothing on the monotonic clock).
void ports_test_stall_clock(std::uint64_t ns);

// A simulated box with these options (the text after "sim:"); 0, or -1 when
// the options are refused (the port then has nothing attached).
int ports_test_attach_sim(int lpt, const std::string& options);
// The box on that port, or null when none is attached.
SimBox* ports_test_sim(int lpt);
// A backend of the test's own (a box whose status register the test makes).
void ports_test_attach(int lpt, std::unique_ptr<LptBackend> backend);
// What PIC8PROG_LPTn=choice attaches (/dev/..., io[:BASE], sim[:...], none).
void ports_test_attach_named(int lpt, const std::string& choice);

// The system calls of the ppdev, io and GPIO backends; null puts the real ones back.
// A backend keeps the calls in force when it was attached.
void ports_test_use_ppdev_calls(const PpdevCalls* calls);
void ports_test_use_direct_io_calls(const DirectIoCalls* calls);
void ports_test_use_gpio_calls(const GpioCalls* calls);

// Called with every port access and its kind (RecordLpt or RecordTimer);
// null stops. The recorder of tests/support/port_recorder.h is one.
void ports_test_observe(PortObserver observer);

// The emulated port 0x61 and a timer gate stuck closed.
std::uint8_t ports_test_port61();
void ports_test_set_port61(std::uint8_t value);
void ports_test_freeze_timer(bool frozen);
// A timer that counts factor times too fast: every delay of the link too
// short by that factor (1 puts it right; so does ports_test_reset).
void ports_test_run_timer_fast(std::uint32_t factor);
// Called with the length of every sleep the link's long waits ask for (on
// the virtual clock too, where they do not sleep); null stops.
void ports_test_observe_sleeps(void (*observer)(std::uint64_t ns));

// Opens the access trace as PIC8PROG_TRACE would; 0 or -1.
int ports_test_open_trace(const std::string& path);

// Nothing attached, no trace, no observer, the real system calls, the
// classic box, monotonic clock, timer reset.
void ports_test_reset();
