#pragma once
#include <cstdint>

// What the device operations tell their front end while they run, and the
// one question they ask it. The full-screen program writes the lines and
// boxes of its PROGRAMMING and VERIFYING windows from these calls; the
// command line draws a progress bar and collects the differences. The
// operations themselves show nothing.
class DeviceProgress {
 public:
  virtual ~DeviceProgress() = default;

  // Program: a location is done and the device has not yet moved on. count
  // is the pulses it received (0: not programmed); matched is false for a
  // word that still read back wrong after its last attempt.
  virtual void word_programmed(int /*address*/, int /*count*/, bool /*matched*/) {}
  virtual void id_programmed(int /*index*/, int /*count*/, bool /*matched*/) {}
  virtual void config_programmed(int /*count*/, bool /*matched*/) {}
  // Asked between locations while programming: true ends programming there.
  virtual bool stop_now() { return false; }

  // Read device and Blank check: program address done reading.
  virtual void word_read(int /*address*/) {}

  // Verify. chip is what the device returned, image what it was compared
  // with. A false answer ends the comparison of that kind of location.
  virtual void config_compared(std::uint16_t /*chip*/, std::uint16_t /*image*/) {}
  enum class Word { Same, Different, Protected };
  virtual bool word_compared(int /*address*/, Word /*result*/, std::uint16_t /*chip*/,
                             std::uint16_t /*image*/) {
    return true;
  }
  virtual bool id_compared(int /*index*/, std::uint16_t /*chip*/, std::uint16_t /*image*/) {
    return true;
  }
};
