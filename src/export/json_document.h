#pragma once
// korvan.json: every figure of the export as one JSON document (described by
// docs/korvan.schema.json), and the places of the top lists read back from
// the previous one for the rank movement.

#include <string>
#include <string_view>

#include "export/figures.h"

namespace korvan {

// The version of the document's form; it changes when a field changes its
// meaning or goes away (new fields keep it).
inline constexpr int kJsonFormatVersion = 1;

// The document, indented, ending in a line end.
std::string JsonDocument(const ExportFigures& figures);

// What the rank movement compares with: the previous document's export time
// and the places of its top lists. Empty for anything but a document that
// JsonDocument wrote (no file, a damaged file, another form).
struct PreviousExport {
  std::string exportTime;
  PreviousRanks ranks;
};
PreviousExport ReadPreviousExport(std::string_view document);

}  // namespace korvan
