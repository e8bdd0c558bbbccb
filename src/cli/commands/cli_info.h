#pragma once
#include <string>

#include "model/devices.h"

// pic8prog info FILE: what a program file holds, without a box: its used
// ranges, the configuration word decoded, the user ID, the checksum of the
// maker's tools and what deserves a warning; json: as one JSON object. Returns
// the exit status.
int run_info(const std::string& file, const DeviceFacts& device, bool json);
