// Placeholder until this command is built: it does nothing yet.
#include "ui/dialogs.h"

void choose_device_type() {}
void choose_parallel_port() {}
void configuration_dialog() {}
void choose_oscillator() {}
void choose_watchdog() {}
void choose_code_protect() {}
void choose_mclr() {}
