#include "platform/box/lpt_backend.h"

namespace {

class NoneBackend : public LptBackend {
 public:
  explicit NoneBackend(std::string why) : why_(std::move(why)) {}
  std::string notice() const override { return why_.empty() ? "nothing attached" : why_; }
  void write_data(std::uint8_t, std::uint64_t) override {}
  // An unconnected port floats high.
  std::uint8_t read_status(std::uint64_t) override { return 0xFF; }
  bool in_use() const override { return false; }
  bool nothing_attached() const override { return why_.empty(); }
  bool emergency_write(std::uint8_t) noexcept override { return false; }

 private:
  std::string why_;
};

}  // namespace

std::unique_ptr<LptBackend> lpt_none_backend(const std::string& why) {
  return std::make_unique<NoneBackend>(why);
}
