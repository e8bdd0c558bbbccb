/*
 * Swaps the shared root path, which holds until the next call.
 */
#include "platform/station/station_test_hooks.h"

#include "platform/station/station_proc.h"

void station_test_proc_root(const std::string& root) {
  StationProcRoot = root.empty() ? "/proc" : root;
}
