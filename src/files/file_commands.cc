// Placeholder until this command is built: it does nothing yet.
#include "files/file_commands.h"

std::string CurrentFile;
void file_command(int) {}
