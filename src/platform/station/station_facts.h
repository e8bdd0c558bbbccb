#pragma once
#include <string>

// What a production record says of where and when a chip was done.

// The machine's name ("bench-pc"), or "unknown".
std::string station_host();
// Now in local time, ISO 8601 with the zone: "2024-05-17T14:03:09+02:00".
std::string station_time();
// This process and whether another one still runs (on this machine).
int station_pid();
bool station_process_alive(int pid);
// The SHA-256 of the file's bytes as 64 lowercase hex digits: 0, or -1 with
// *error saying why.
int station_file_sha256(const std::string& path, std::string* hex, std::string* error);
