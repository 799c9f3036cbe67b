// One drop-file format (KORVAN_FUZZ_DROP_FORMAT, chosen when the target is
// built): the input is the file's bytes, parsed by the format's parser. The
// values handed on stay within what the kit promises.

#include "dropfile/drop_file.h"
#include "fuzz_support.h"

namespace korvan::fuzz {
namespace {

constexpr doorkit::DropFormat kFormat = doorkit::DropFormat::KORVAN_FUZZ_DROP_FORMAT;

void Run(std::string_view input) {
  doorkit::DropInfo info;
  Status status = doorkit::ParseDropFile(kFormat, input, info);
  if (!status.ok()) {
    Require(kFormat == doorkit::DropFormat::kExitInfo && input.size() < doorkit::kExitInfoOldSize);
    return;
  }
  Require(info.callerName.size() <= doorkit::kCallerNameLength);
  if (info.minutesLeft)
    Require(*info.minutesLeft >= 0 && *info.minutesLeft <= doorkit::kMaxMinutesLeft);
  Require(info.screenLength >= 5 && info.screenLength <= 255);
  const doorkit::CallerCounters& c = info.callerCounters;
  Require(c.calls >= 0 && c.uploads >= 0 && c.downloads >= 0 && c.uploadKB >= 0 &&
          c.downloadKB >= 0);
  // DOOR32.SYS has no AVATAR without ANSI (DORINFO and EXITINFO.BBS have).
  if (info.avatarFlag && kFormat == doorkit::DropFormat::kDoor32) Require(info.ansiFlag);
}

}  // namespace
}  // namespace korvan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvan::fuzz::Run(korvan::fuzz::AsText(data, size));
  return 0;
}
