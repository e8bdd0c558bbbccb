#pragma once
#include <string>

// For tests: the process facts (start time, boot id, whether a PID runs) are
// read from root instead of /proc; "" puts /proc back.
void station_test_proc_root(const std::string& root);
