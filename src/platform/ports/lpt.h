#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sim/box.h"

// What is attached to LPT1 and LPT2: the records shared by the port router
// (ports.cc) and the code that attaches backends (lpt_attach.cc).

enum class LptKind { None, Ppdev, DirectIo, Sim, Fake };

struct LptPort {
  LptKind kind = LptKind::None;
  std::string notice;  // "LPT1: nothing attached"
  // ppdev: the node is opened at attach time and claimed on first use.
  std::string node;
  int fd = -1;
  bool claimed = false;
  std::unique_ptr<SimBox> sim;
  // Tests: the status register as a function of the last data byte.
  std::function<std::uint8_t(std::uint8_t)> fake_status;
  std::uint8_t last_data = 0xFF;
};

// [0] LPT1 at 0x378, [1] LPT2 at 0x278.
extern LptPort LptPorts[2];
constexpr std::uint16_t LptBases[2] = {0x378, 0x278};

// The LptPorts index of a data or status register, or -1.
int lpt_index_of(std::uint16_t port);
// Releases whatever is attached (without switching it off) and leaves the
// port with nothing attached and notice "LPTn: nothing attached".
void lpt_detach(int index);
// Leaves the port with nothing attached and this notice.
void lpt_fail(int index, const std::string& why);
void lpt_attach_sim(int index, const std::string& options);
void lpt_attach_named(int index, const std::string& choice);
