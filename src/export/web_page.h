#pragma once
// The statistics web page (index.html) and the 22 screen pages, all with the
// one stylesheet korvan.css and no script: they work opened from disk as
// well as from any static web server. Every text taken from ProBoard's files
// is escaped for HTML.

#include <string>
#include <string_view>

#include "export/bulletins.h"
#include "export/figures.h"
#include "terminal/virtual_terminal.h"

namespace korvan {

inline constexpr std::string_view kIndexPageName = "index.html";
inline constexpr std::string_view kStyleSheetName = "korvan.css";
inline constexpr std::string_view kJsonName = "korvan.json";

// "screen-1.html" .. "screen-l.html".
std::string ScreenPageName(char key);

// `previousExportTime`: when the export that the rank movement compares with
// was made (ISO 8601; empty when there was none).
std::string IndexPage(const ExportFigures& figures, std::string_view previousExportTime);

// The screen as the terminal shows it, in its DOS colours, with links to the
// index and to the screens before and after it.
std::string ScreenPage(const ExportFigures& figures, const StatisticsScreen& screen,
                       const VirtualTerminal& shown);

}  // namespace korvan
