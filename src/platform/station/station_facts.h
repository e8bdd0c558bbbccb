#pragma once
#include <string>
#include <string_view>

// What a production record says of where and when a chip was done.

// The machine's name ("bench-pc"), or "unknown".
std::string station_host();
// Now in local time, ISO 8601 with the zone: "2024-05-17T14:03:09+02:00".
std::string station_time();
// This process, and what tells it from a later process under the same PID:
// its start time in clock ticks since boot and the boot's id, from
// /proc/PID/stat and /proc/sys/kernel/random/boot_id ("8421337@3f0c..."), or
// "" when /proc cannot tell.
int station_pid();
std::string station_process_start(int pid);
// Whether the process pid of this machine still runs and, when started is
// not empty, is the one that started then (a PID used again after a reboot
// or a wrap of the PIDs is another process).
bool station_process_alive(int pid, const std::string& started);
// The SHA-256 of the file's bytes as 64 lowercase hex digits: 0, or -1 with
// *error saying why.
int station_file_sha256(const std::string& path, std::string* hex, std::string* error);
// The SHA-256 of bytes in memory (a file that came through a pipe), the same
// way: 0, or -1 when it cannot be computed.
int station_bytes_sha256(std::string_view bytes, std::string* hex);
