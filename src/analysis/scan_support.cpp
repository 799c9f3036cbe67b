/*
 * Draws a scan's progress at fixed positions on its row. Start comes first, because Show rewrites
 * only the number; both hand back what KeepAlive says of the session.
 */
#include "analysis/scan_support.h"

#include "text/text.h"

namespace korvan {

Status AnalysisAbandoned() { return Status::Cancelled("the session ended during the analysis"); }

bool ProgressLine::Start(std::string_view label, std::uint64_t count, std::string_view closing) {
  if (Plain()) {
    terminal_.Write(std::string(file_) + ": " + std::to_string(count) + " records");
    terminal_.LineEnd();
    return terminal_.KeepAlive();
  }
  terminal_.GotoXY(1, row_);
  terminal_.Write(std::string(label) + doorkit::FormatInt(static_cast<std::int64_t>(count), 6) +
                  std::string(closing));
  return terminal_.KeepAlive();
}

bool ProgressLine::Show(std::uint64_t number) {
  // A log gets no running numbers, but the session must still be served.
  if (Plain()) return terminal_.KeepAlive();
  terminal_.GotoXY(30, row_);
  terminal_.Write(doorkit::FormatInt(static_cast<std::int64_t>(number), 6));
  return terminal_.KeepAlive();
}

}  // namespace korvan
