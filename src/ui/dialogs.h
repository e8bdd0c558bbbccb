#pragma once
#include "platform/window/window.h"

// Setup -> Device Type, Setup -> Parallel Port and Edit -> Configuration.
void choose_device_type();
void choose_parallel_port();
void configuration_dialog();
void choose_oscillator();
void choose_watchdog();
void choose_code_protect();
void choose_mclr();

// The pop-ups behind them, closed between uses so that each opens with its
// cursor on the first item.
extern PopupMenu DevicePopup;
extern PopupMenu PortPopup;
extern PopupMenu OscillatorPopup;
extern PopupMenu WatchdogPopup;
extern PopupMenu CodeProtectPopup;
extern PopupMenu MclrPopup;
