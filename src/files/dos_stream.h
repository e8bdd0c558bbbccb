#pragma once
#include "files/stream.h"

// Streams over files opened through the DOS layer. Neither owns its handle:
// the file commands open and close the file around the reader or writer.

struct DosInStream : InStream {
  explicit DosInStream(int handle) : handle_(handle) {}
  int get() override;
  // True once a read failed: the bytes seen so far are not the whole file.
  bool failed() const { return failed_; }

 private:
  int handle_;
  bool failed_ = false;
  char buffer_[4096];
  int length_ = 0;
  int pos_ = 0;
};

struct DosOutStream : OutStream {
  explicit DosOutStream(int handle) : handle_(handle) {}
  void put(std::string_view bytes) override;
  bool failed() const { return failed_; }

 private:
  int handle_;
  bool failed_ = false;
};
