/*
 * A Transport with no device behind it: writes are appended to a string, reads report end of input
 * and waits return at once.
 */
#include <string>
#include <string_view>

#include "session/transport.h"

namespace korvan::doorkit {
namespace {

class Capture : public Transport {
 public:
  explicit Capture(std::string& bytes) : bytes_(bytes) {}
  IoResult Read(char*, std::size_t) override { return {IoResult::Kind::kEnd, 0}; }
  IoResult Write(std::string_view bytes) override {
    bytes_.append(bytes);
    return {IoResult::Kind::kDone, bytes.size()};
  }
  Wake Wait(Await, std::chrono::milliseconds) override { return {}; }
  bool TakeSignals() override { return false; }
  void Restore() override {}

 private:
  // Held by reference: the string belongs to OpenCapture's caller and must outlive the transport.
  std::string& bytes_;
};

}  // namespace

std::unique_ptr<Transport> OpenCapture(std::string& bytes) {
  return std::make_unique<Capture>(bytes);
}

}  // namespace korvan::doorkit
