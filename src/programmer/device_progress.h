#pragma once
#include <cstdint>

#include "programmer/chip_judgement.h"

// What a device operation tells its front end while it runs, and the
// questions it asks it. The full-screen program writes the lines and boxes of
// its PROGRAMMING and VERIFYING windows from these calls; the command line
// draws a progress bar and collects what it prints at the end. The engine
// itself shows nothing.

enum class DeviceOp { Blank, Read, Program, Verify };

// The stretches of an operation, each announced before its first location.
enum class DevicePhase {
  Checking,         // Blank check's read
  Reading,          // Read device
  Judging,          // Program's read of the chip before its first pulse
  Programming,      // Program's words and user IDs
  ProtectionCheck,  // the full read before code protection is burned
  Config,           // Program's second visit
  Verifying,
};

// The questions of Program, asked before a pulse that can't be taken back.
enum class DeviceQuestion {
  EmptySocket,     // everything reads erased, the calibration word too
  NotBlank,        // the chip holds words, and the file only adds to them
  BurnProtection,  // the configuration word turns code protection on
};

// Why Program gave the chip no pulse at all.
enum class DeviceRefusal {
  CodeProtected,  // the chip's configuration word reads protected
  WrongDevice,    // a PIC12C509 is selected but the chip answers as a PIC12C508
  Impossible,     // the file wants a 1 where the chip holds a 0
  NotWanted,      // a question was answered no
  NotMovlw,       // the calibration cell reads erased and the file's word there is no MOVLW
};

// What the chip in the socket seems to be or hold, said once a read shows it.
enum class DeviceWarning {
  EmptySocket,         // erased throughout, calibration word included
  Looks12C508,         // a 12C509 is selected: MOVLW at 0x1FF, none at 0x3FF
  Looks12C509OrEmpty,  // a 12C508 is selected and 0x1FF reads erased
  Mistuned,            // the calibration word is neither erased nor a MOVLW
  CodeProtected,       // Read: the chip is protected, words from 0x040 read 0 (on the
                       // A and CE parts all but the calibration word)
};

class DeviceProgress {
 public:
  virtual ~DeviceProgress() = default;

  // The box answered and the operation is about to start: false declines it
  // (the screen's "No data in buffer"), before anything is read or written.
  virtual bool begin(DeviceOp /*op*/) { return true; }
  // No box answers on the port: nothing was done.
  virtual void no_box() {}
  // No box answers because the sense line stayed low with VDD switched on:
  // the box has no supply. Said as no_box unless a front end says more.
  virtual void no_supply() { no_box(); }
  // power_on found the sense line low (the box lost its supply) or the sense
  // line fell during a visit: the operation ends there with the box off.
  virtual void supply_lost() {}
  // power_on raised VPP later than the chip allows after VDD on every try
  // (the process was kept from running): the visit sent nothing to the chip
  // and the operation ends there with the box off. vdd_to_vpp_ns: the
  // shortest of those tries.
  virtual void vpp_late(std::uint64_t /*vdd_to_vpp_ns*/) {}
  virtual void phase(DevicePhase /*phase*/, int /*total*/) {}
  virtual void warn(DeviceWarning /*warning*/, const ChipJudgement& /*chip*/) {}
  // true goes on.
  virtual bool ask(DeviceQuestion /*question*/, const ChipJudgement& /*chip*/) { return false; }
  virtual void refused(DeviceRefusal /*why*/, const ChipJudgement& /*chip*/) {}

  // Program: a location is done and the device has not yet moved on. count
  // is the pulses it received (0: not programmed); matched is false for a
  // word that still read back wrong after its last attempt.
  virtual void word_programmed(int /*address*/, int /*count*/, bool /*matched*/) {}
  virtual void id_programmed(int /*index*/, int /*count*/, bool /*matched*/) {}
  virtual void config_programmed(int /*count*/, bool /*matched*/) {}
  // Asked between locations while programming: true ends programming there.
  virtual bool stop_now() { return false; }

  // Reading: program address done.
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
