#pragma once
#include <string>

#include "cli/options/cli_options.h"
#include "model/devices.h"

// pic8prog info FILE: what a program file holds, without a box: its used
// ranges, the configuration word decoded, the user ID, the checksum of the
// maker's tools and what deserves a warning; json: as one JSON object. Returns
// the exit status. file "-" is standard input; format, when not None, is
// taken whatever the name's extension.
int run_info(const std::string& file, NamedFormat named, const DeviceFacts& device, bool json);
