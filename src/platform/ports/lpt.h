#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/box/box_bits.h"
#include "platform/box/lpt_backend.h"

// What is attached to LPT1 and LPT2: the records shared by the port router
// (ports.cc) and the code that attaches backends (lpt_attach.cc).

struct LptPort {
  LptPort();
  // Never null: nothing attached is a backend too.
  std::unique_ptr<LptBackend> backend;
  // The same backend for a signal handler, which must never see one that is
  // being replaced: it is cleared before the old backend goes and set once
  // the new one is whole.
  std::atomic<LptBackend*> live{nullptr};
  // The data register is write-only for this program; reading it gives what
  // was last written, as on a PC in compatibility mode.
  std::uint8_t last_data = BoxOff;
  // Whether last_data is what the lines show: not for a real port before its
  // first write (the kernel's parport_pc writes 0x00 as it takes the port:
  // VDD and VPP on).
  bool data_known = true;
};
static_assert(std::atomic<LptBackend*>::is_always_lock_free, "a signal handler reads it");

// [0] LPT1 at 0x378, [1] LPT2 at 0x278: the program's port numbers, whatever
// the real hardware behind them.
extern LptPort LptPorts[2];
constexpr std::uint16_t LptBases[2] = {0x378, 0x278};

// The LptPorts index of a data or status register, or -1.
int lpt_index_of(std::uint16_t port);
// Puts backend on the port in place of the one there, which is released
// without being switched off.
void lpt_attach(int index, std::unique_ptr<LptBackend> backend);
// Nothing attached (notice "LPTn: nothing attached").
void lpt_detach(int index);
// What PIC8PROG_LPTn names: /dev/..., io[:BASE], sim[:OPTIONS] or none.
void lpt_attach_named(int index, const std::string& choice);
