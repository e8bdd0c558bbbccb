#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// An open file as the image readers and writers see it. The file commands
// hand them a stream over a file opened through the DOS layer; tests and the
// fuzzers hand them one over memory.
struct InStream {
  virtual ~InStream() = default;
  // The next byte (0-255), or -1 at the end of the file or after a read error.
  virtual int get() = 0;
};

struct OutStream {
  virtual ~OutStream() = default;
  // Appends bytes; a failure is remembered by the stream and reported by the
  // caller when it closes the file.
  virtual void put(std::string_view bytes) = 0;
};

struct MemoryInStream : InStream {
  explicit MemoryInStream(std::string_view data) : data_(data) {}
  int get() override {
    return pos_ < data_.size() ? static_cast<unsigned char>(data_[pos_++]) : -1;
  }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

struct MemoryOutStream : OutStream {
  void put(std::string_view bytes) override { data.append(bytes); }
  std::string data;
};
