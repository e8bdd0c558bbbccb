#pragma once
#include <vector>

#include "platform/keys.h"

// For the tests, and the picture tool, that run the whole program from
// start-up on the memory terminal, against the simulated box on the virtual
// clock, so that detection and the delays take no real time. Nothing here
// needs GoogleTest.
//
//   fresh_program("sim", "none", nullptr);
//   start_screen();
//   ASSERT_EQ(start_up(), 0);
//   EXPECT_EQ(run_loop_until_keys_end(keys("pb\r")), 0);

// Puts the program back as a fresh run finds it: the image and the menu
// records as at start, every port detached and the virtual clock in use, and
// PIC8PROG_LPT1, PIC8PROG_LPT2 and PIC8PROG_TRACE set to these values
// (nullptr removes the variable). The screen is the caller's to start.
void fresh_program(const char* lpt1, const char* lpt2, const char* trace);

// Gives the memory terminal these keys and runs the command loop until they
// run out while the program waits for one more: 0. 1 when the loop ended
// first (File, Exit, or a bar that could not be opened).
int run_loop_until_keys_end(const std::vector<KeyCode>& script);
