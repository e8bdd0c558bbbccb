#pragma once

// pic8prog ports --test: the port doctor. It says what the system knows of
// the port, measures how long a port access takes, then switches the box's
// lines on one at a time (VDD, VPP, clock, data out) for the user to measure
// at the empty socket, with the sense and data-in lines shown live, and ends
// with a table of what was confirmed and hints for what was not. The box is
// off between the steps and at every ending.

// Runs the test on LPT lpt (1 or 2), once the ports are attached from the
// environment and the exit guard is installed. Needs a terminal: without one
// it says so and returns 2. Returns 0 when every line was confirmed and the
// port read the box right, 3 otherwise (the port cannot be used, a line not
// seen, a wrong reading, the test stopped).
int run_port_doctor(int lpt);
