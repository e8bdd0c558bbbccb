#pragma once
#include <string>

#include "platform/keys.h"
#include "platform/ports/port_info.h"

// The terminal the port doctor talks to: the real one, or a test's that
// scripts the keys and reads what it wrote. key returns 0 when no key came within timeout_ms, or
// LineTerminalLost; now_ms is the clock of the doctor's time limits.
struct DoctorConsole {
  void (*write)(const std::string& text, bool may_wait);
  KeyCode (*key)(int timeout_ms);
  long long (*now_ms)();
};

// The walk of run_port_doctor on that console, reading the system's facts
// under root for this user; returns the exit status.
int port_doctor_walk(int lpt, const DoctorConsole& console, const std::string& root,
                     const UserIds& user);
