#pragma once

// Called by the DOS layer inside one of the program's own file or directory
// calls that met a device-level error; records it for disk_error_box and lets
// the call fail without any Abort, Retry, Ignore prompt.
void critical_error_handler(int code);
