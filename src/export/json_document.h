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
// and the places of its top lists (at most fifteen a list, of the lists the
// export writes). Empty for anything but a document that JsonDocument wrote
// (no file, a damaged file, another form); `refused` then says why when the
// document is not one at all.
struct PreviousExport {
  std::string exportTime;
  PreviousRanks ranks;
  std::string refused;  // empty when the document was read
};

// The previous document is outside input: whoever can write the export
// directory can put anything there. A real one is some tens of kilobytes
// (a few hundred for a BBS with hundreds of nodes) and five levels deep; a
// larger or deeper one is refused before it costs more than a few
// milliseconds and a few megabytes.
inline constexpr std::size_t kMaxPreviousDocument = 2 << 20;
inline constexpr int kMaxPreviousDepth = 16;

// Reads `document` event by event (never into a tree, never recursively),
// keeping only the format, the export time and the lists' names and places.
PreviousExport ReadPreviousExport(std::string_view document);

}  // namespace korvan
