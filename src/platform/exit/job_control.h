#pragma once

// Ctrl-Z (SIGTSTP) and a background job's terminal access (SIGTTIN, SIGTTOU)
// stop the process as always, but never while a programmer box is switched
// on: a stop then waits until the last box is off (the end of the visit), and
// the process stops right after. Outside a device operation the stop comes at
// once. Around a stop from Ctrl-Z the full-screen program gives the terminal
// back to the shell and takes it again when it goes on, as curses programs
// do. SIGSTOP cannot be caught. Installed by exit_guard_install.
void job_control_install();
