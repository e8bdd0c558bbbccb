#pragma once
// The Program pull-down on the screen: the windows and boxes through which
// the device operations reach the user.

// 0 when the box answers on LptBase; otherwise shows the missing-programmer
// window, waits for a key and returns 1.
int find_programmer();
// The missing-programmer window alone, for LptBase.
void show_missing_programmer();
// 1 Blank check, 2 Read device, 3 Program, 4 Verify. Each first checks that
// the box answers and shows the missing-programmer window when it does not.
void run_program_item(int item);
