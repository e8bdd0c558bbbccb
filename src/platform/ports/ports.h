#pragma once
#include <cstdint>
#include <string>

#include "platform/box/box_definition.h"

// Byte-wide I/O ports, routed by port number: the data and status registers of
// LPT1 (0x378, 0x379) and LPT2 (0x278, 0x279) go to the backend attached to
// that port, 0x42, 0x43 and 0x61 to the timer emulation; other ports read 0xFF
// and ignore writes. These two calls are the only door to the hardware.
std::uint8_t inb(std::uint16_t port);
void outb(std::uint16_t port, std::uint8_t value);
// For a long wait of the link on timer channel 2, just loaded: sleeps
// through all but the last stretch of ticks ticks (timer.h), so that a wait
// costs no processor and no real-time budget; the link's polling of the
// count ends it. Never for the waits inside a frame or a pulse.
void ports_sleep_ticks(std::uint32_t ticks);

// The box definition that the ports attached from now on drive (a parallel
// port through its wires, gpio:/dev/gpiochipN on its lines, the simulated
// box wired by it); the classic box until told. Set it before
// ports_open_from_environment, which also names it in the trace.
void ports_use_box(const BoxDefinition& box);
const BoxDefinition& ports_box();

// Attaches the backends that PIC8PROG_LPT1 and PIC8PROG_LPT2 name (a ppdev
// node, io[:BASE], sim[:OPTIONS] or none, with the defaults /dev/parport0 or
// sim, and /dev/parport1 or none) and opens PIC8PROG_TRACE if set. A ppdev
// node is opened and claimed only when its port is first used.
//
// Where PIC8PROG_LPT1 is not set and /dev/parport0 is missing, the
// full-screen program falls back on the simulated box (how a newcomer
// starts; the title window says so); the command line never uses a box that
// nobody named, and attaches nothing there, its notice saying why.
enum class PortDefaults { SimulatedFallback, RealOnly };
void ports_open_from_environment(PortDefaults defaults = PortDefaults::SimulatedFallback);
// Why LPT n has no real box by default: PIC8PROG_LPTn is not set and its
// default node is missing ("no /dev/parport0: load ppdev (...), or set
// PIC8PROG_LPT1=sim to use the simulated box"); empty otherwise. Reads the
// environment and the node only, so it can be asked before any port opens.
std::string ports_unnamed_default_problem(int lpt);
// Whether LPT n's backend is the simulated box, and whether it is there only
// as the full-screen program's fallback (nobody named it).
bool ports_lpt_simulated(int lpt);
bool ports_lpt_simulated_by_default(int lpt);
// What is attached to LPT n (1 or 2), in words a user can act on, for example
// "LPT1: simulated programmer box" or "LPT1: /dev/parport0: permission denied".
std::string ports_lpt_notice(int lpt);
// What was attached to LPT n by name: the value of PIC8PROG_LPTn or its
// default (/dev/parport0, io:0xd010, sim:nochip, none); empty for a backend
// attached otherwise.
std::string ports_lpt_choice(int lpt);
// Whether LPT n is taken: a claimed ppdev node, io or the simulated box. A
// ppdev node is taken at its first use, so this tells that use's outcome.
bool ports_lpt_in_use(int lpt);
// Why PIC8PROG_TRACE could not be opened, or empty.
std::string ports_trace_problem();
// Writes back now what the backends keep (a simulated chip's file) and says
// what could not be written ("LPT1: the simulated chip was not saved: ..."),
// or empty. What it said is not said again by ports_close.
std::string ports_save_problem();
// The part in the socket of a simulated box on LPT n as -d names it
// ("12c508", "12c509"); empty for any other backend and an empty socket.
std::string ports_simulated_chip(int lpt);
// Between two chips of a production line (number: the next one's, from 2),
// every box switched off: a simulated box puts the next chip in its socket
// (a blank one, or the one its file pattern names); a real box needs a hand.
// What could not be done ("LPT1: the next simulated chip: ..."), or empty.
std::string ports_next_chip(int number);
// For `pic8prog off`: 0xFF to LPTn's data register, opening and claiming a
// ppdev port for it. 1 when the port took it, 0 when nothing is attached
// there, -1 when what is attached cannot be used (ports_lpt_notice says why).
int ports_lpt_switch_off(int lpt);
// Switches every box off (0xFF to the data register of each port in use),
// releases the ports, writes back a simulated chip's file and closes the
// trace. A ppdev port that was never used is not touched. Idempotent.
void ports_close();
// Switches the box off at each port in use (a claimed ppdev port, an io
// port) with async-signal-safe calls only: VPP off, more than 100 timer ticks
// (84.65 us), then 0xFF.
void ports_emergency_off();
