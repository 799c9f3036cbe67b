// Compiled by run_bridge_tests.sh with the host's compiler and the project's
// warnings: link_protocol.h is the header that korvan LISTEN will include, so
// it must build as host C++20 too, and its CRC-16 must give the XMODEM check
// values at compile time.
#include "../../dos/korvdoor/link_protocol.h"

namespace {

using korvan::link::Crc16;

constexpr uint8_t kCheckInput[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
static_assert(Crc16(kCheckInput, sizeof kCheckInput) == 0x31C3);
static_assert(Crc16(kCheckInput, 0) == 0);
// Fed in two pieces, the same as in one.
static_assert(Crc16(kCheckInput + 4, 5, Crc16(kCheckInput, 4)) == 0x31C3);

// The hello frame of docs/bridge-protocol.md's example.
constexpr uint8_t kExampleFrame[] = {0x4B, 0x56, 0x44, 0x52, 0x01, 0x02, 0x05, 0x03, 0x00, 0x01,
                                     0x03, 0x06, 0x00, 0x43, 0x4F, 0x4D, 0x31, 0x0D, 0x0A};
static_assert(Crc16(kExampleFrame, sizeof kExampleFrame) == 0x8354);
static_assert(sizeof kExampleFrame == korvan::link::kHelloHeaderLength + 6);

}  // namespace

int main() { return 0; }
