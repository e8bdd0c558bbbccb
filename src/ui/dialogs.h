#pragma once

// Setup -> Device Type, Setup -> Parallel Port and Edit -> Configuration.
void choose_device_type();
void choose_parallel_port();
void configuration_dialog();
void choose_oscillator();
void choose_watchdog();
void choose_code_protect();
void choose_mclr();
