#pragma once
#include <string>
#include <string_view>

// The command line's options for a production line: serial numbers, a log
// record per chip, chip after chip, two sockets at once.

struct ProductionOptions {
  bool serial = false;  // --serial START[,STEP]
  unsigned serial_start = 0;
  unsigned serial_step = 1;
  std::string serial_file;  // --serial-file PATH: the next number, kept between runs
  int serial_at = -1;       // --serial-at ADDR: as two RETLW words instead of the user ID
  std::string log;          // --log PATH: JSON Lines
  bool has_lot = false;     // --lot TEXT
  std::string lot;
  bool loop = false;         // --loop: chip after chip until q or end of input
  bool two_sockets = false;  // -p lpt1,lpt2
  bool wanted() const { return serial || !log.empty() || loop || two_sockets; }
};

// The long options' codes, beside the command line's own.
enum ProductionOption {
  OptSerial = 400,
  OptSerialFile,
  OptSerialAt,
  OptLog,
  OptLot,
  OptLoop,
};

// Takes one of these options: 0, or -1 with *why for the message.
int parse_production_option(int code, std::string_view arg, ProductionOptions* p, std::string* why);
// The options together with the command: 0, or -1 with *why ("--serial is
// for program").
int check_production_options(const ProductionOptions& p, const std::string& command, bool has_id,
                             std::string* why);
// --rehearse with these options: a rehearsal burns no chip, so it takes no
// serial number, writes no chip's record, has no next chip and drives one
// port. 0 when none is given, or -1 with *why naming the first.
int check_rehearsal_options(const ProductionOptions& p, std::string* why);
