#pragma once
#include <cstddef>
#include <string>

// Files a production run keeps between chips and between runs: the serial
// number file, taken under a lock and replaced whole, and the log, appended
// one record at a time. Each call returns 0, or -1 with *error saying why
// ("PATH: No such file or directory").

// The file that path names, for a file the run reads and replaces: path
// itself, or where a symbolic link leads (so that the file is written
// through the link, and two names of one file share one lock). A missing
// file is fine (it is made); a link to nothing, a directory, a FIFO or
// another file that is not regular, a file without write permission and one
// with a hard link (its replacement would part the names) are refused with
// the reason ("a directory").
int station_data_file(const std::string& path, std::string* resolved, std::string* error);
// Changes one whole line of the file in place to another of the same length,
// without a new block or a larger file, and flushes it to the disk: the last
// way to record something when the file cannot be replaced (a full disk) or
// its lock cannot be had (held too long). The caller holds the lock when it
// can.
int station_change_line_in_place(const std::string& path, const std::string& line,
                                 const std::string& replacement, std::string* error);
// Takes PATH.lock beside path, waiting at most about two seconds for another
// process to let it go (it holds it only while it reads and replaces the
// file): the descriptor to give to station_unlock, or -1.
int station_lock(const std::string& path, std::string* error);
// Removes the lock file while it is still held, then lets it go.
void station_unlock(int fd, const std::string& path);

// Reads the whole file into *text: 0, 1 when it does not exist, -1.
int station_read_file(const std::string& path, std::string* text, std::string* error);
// Writes text to PATH.tmp, flushes it to the disk and renames it over path,
// so that a crash leaves either the old file or the new one whole.
int station_replace_file(const std::string& path, const std::string& text, std::string* error);

// Opens path for appending (created 0644 when missing): a descriptor, or -1.
// A FIFO, a socket or a directory is refused at once, never waited on.
int station_open_log(const std::string& path, std::string* error);
// Appends text with one write and flushes it to the disk before it returns,
// so that a record is whole in the file or not there at all: a write cut
// short (a full disk, the file size limit) is taken back, the file cut to
// its length before it. SIGXFSZ and SIGPIPE of these writes, and of the
// serial file's, are a failure of the call, never the end of the process.
int station_append(int fd, const std::string& text, std::string* error);
// The same from a signal handler, async-signal-safe: true when text went out
// whole (a part that did not is taken back).
bool station_emergency_append(int fd, const char* text, std::size_t size);
void station_close(int fd);
