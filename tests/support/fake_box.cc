#include "support/fake_box.h"

#include <string>

#include "platform/ports/ports_test_hooks.h"

namespace {

class FakeBox : public LptBackend {
 public:
  explicit FakeBox(std::function<std::uint8_t(std::uint8_t)> status) : status_(std::move(status)) {}
  std::string notice() const override { return "test box"; }
  void write_data(std::uint8_t value, std::uint64_t) override { last_data_ = value; }
  std::uint8_t read_status(std::uint64_t) override { return status_ ? status_(last_data_) : 0xFF; }
  bool in_use() const override { return true; }
  bool emergency_write(std::uint8_t) noexcept override { return true; }

 private:
  std::function<std::uint8_t(std::uint8_t)> status_;
  std::uint8_t last_data_ = 0xFF;
};

}  // namespace

void ports_test_attach_fake(int lpt, std::function<std::uint8_t(std::uint8_t)> status) {
  ports_test_attach(lpt, std::make_unique<FakeBox>(std::move(status)));
}
