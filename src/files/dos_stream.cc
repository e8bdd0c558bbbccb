#include "files/dos_stream.h"

#include "platform/dos/dos.h"

int DosInStream::get() {
  if (pos_ == length_) {
    if (failed_) return -1;
    int n = dos_read(handle_, buffer_, static_cast<int>(sizeof buffer_));
    if (n <= 0) {
      failed_ = n < 0;
      return -1;
    }
    length_ = n;
    pos_ = 0;
  }
  return static_cast<unsigned char>(buffer_[pos_++]);
}

// After the first failure the rest is not written: the save is lost anyway
// and dos_close reports it.
void DosOutStream::put(std::string_view bytes) {
  if (failed_ || bytes.empty()) return;
  if (dos_write(handle_, bytes.data(), static_cast<int>(bytes.size())) < 0) failed_ = true;
}
