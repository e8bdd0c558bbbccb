#pragma once

// The Program pull-down on the screen: the windows and boxes through which
// the device operations reach the user.

// 0 when the box answers; otherwise shows the missing-programmer window,
// waits for a key and returns 1.
int find_programmer();
void verify_device();
// 1 Blank check, 2 Read device, 3 Program, 4 Verify.
void run_program_item(int item);
// Makes a failing power_on show "Can't find programmer" at (6, 35) and wait
// for a key, with VDD still on. Start-up calls it once.
void use_screen_reports();
