// Placeholder until this command is built: it does nothing yet.
#include "programmer/protocol.h"

void send_command(std::uint16_t) {}
void load_data(std::uint16_t) {}
std::uint16_t read_data() { return 0xFFFF; }
void program_pulse() {}
