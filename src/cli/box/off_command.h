#pragma once

// pic8prog off [-p lpt1|lpt2]: switches the box off (0xFF to the data
// register) and releases the port, for after an ending that no program can
// catch (SIGKILL, a power cut of the PC) left a box on. It touches only the
// port that -p names, or else both ports that have something attached.
// argv is the whole command line; the exit status.
int run_off_command(int argc, char** argv);
