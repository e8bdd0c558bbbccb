#pragma once

// Test access to the shell's records; pic8prog does not link it.

// Puts every menu record back to closed.
void reset_menus();
