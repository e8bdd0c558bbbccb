#include "cli/commands/cli_stdio.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/output/standard_streams.h"
#include "platform/station/station_facts.h"

namespace {

// Far more than any image of these chips in either format: a stream larger
// than this is not a program file.
constexpr std::size_t MaxInput = 1 << 20;

}  // namespace

bool is_standard_stream(const std::string& file) { return file == "-"; }

std::string file_label(const std::string& file, bool output) {
  if (!is_standard_stream(file)) return file;
  return output ? "standard output" : "standard input";
}

ImageFormat file_format(const std::string& file, NamedFormat named) {
  if (named == NamedFormat::Hex) return ImageFormat::Hex;
  if (named == NamedFormat::Obj) return ImageFormat::Obj;
  return is_standard_stream(file) ? ImageFormat::Hex : image_format_of(file);
}

int read_program_file(const std::string& file, ImageFormat format, int device_type,
                      FileImage* image, std::string* sha256, FileProblem* problem,
                      std::string* why) {
  why->clear();
  if (!is_standard_stream(file)) {
    // The hash is of what was read: taken before and after the read, a file
    // that changed meanwhile is refused rather than logged under another hash.
    std::string before, after, error;
    bool hashed = station_file_sha256(file, &before, &error) == 0;
    if (read_image_file_as(file.c_str(), format, device_type, image, problem) != 0) return -1;
    if (hashed && (station_file_sha256(file, &after, &error) != 0 || after != before)) {
      *why = "the file changed while it was read";
      return -1;
    }
    *sha256 = before;
    return 0;
  }
  if (format == ImageFormat::None) {
    *problem = FileProblem{};
    problem->kind = FileError::WrongExtension;
    return -1;
  }
  // Nobody types an image: a terminal on standard input is a mistake, not a
  // file to wait for.
  if (standard_stream_was_closed(STDIN_FILENO)) {
    *why = "closed";
    return -1;
  }
  if (isatty(STDIN_FILENO)) {
    *why = "a terminal, not a file (pipe one in or give its name)";
    return -1;
  }
  std::string bytes;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      poll(&p, 1, -1);
      continue;
    }
    if (n < 0) {
      *problem = FileProblem{};
      problem->kind = FileError::Read;
      problem->error = errno;
      return -1;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > MaxInput) {
      *why = "more than 1 MB, not a program file";
      return -1;
    }
  }
  if (read_image_bytes(bytes, format, device_type, image, problem) != 0) return -1;
  if (station_bytes_sha256(bytes, sha256) != 0) sha256->clear();
  return 0;
}

std::string standard_output_problem(ImageFormat format) {
  if (standard_stream_was_closed(STDOUT_FILENO)) return "closed";
  int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return "not open for writing";
  // An OBJ image is binary: on a terminal it would be garbage, and lost.
  if (format == ImageFormat::Obj && isatty(STDOUT_FILENO))
    return "a terminal: an OBJ image is binary (redirect it to a file or a pipe)";
  return "";
}

bool write_standard_output(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // Another process made the shared description non-blocking.
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      poll(&p, 1, -1);
      continue;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}
