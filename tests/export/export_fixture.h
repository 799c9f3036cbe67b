#pragma once
// An export in a temporary directory from the sample tables of a small BBS:
// KORVAN's directory holds the default screen files, the clock is fixed to
// the sample's today (10 March 2024) and the time-zone offset is 0.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "export/export.h"
#include "host/clock.h"
#include "store/snapshot.h"
#include "support/temp_dir.h"
#include "tools/support/sample_tables.h"

namespace korvan::testing {

class ExportTest : public ::testing::Test {
 protected:
  ExportTest() : clock_(doorkit::DateTime{2024, 3, 10, 0, 20, 15, 42, 0}) {
    support::FillSampleBbs(bbs_);
    std::filesystem::create_directories(root_ / "home");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(KORVAN_SOURCE_DIR) + "/assets/screens")) {
      std::filesystem::copy_file(entry.path(),
                                 root_ / ("home/" + entry.path().filename().string()));
    }
    run_.programDir = root_ / "home/";
    run_.clock = &clock_;
    run_.env = [](const std::string&) { return std::optional<std::string>(); };
    settings_.textColor = 11;
    settings_.bestValueColor = 14;
    settings_.lowValueColor = 12;
    settings_.dateBackgroundColor = 1;
  }

  // Writes the export into home/export (or EXPORTDIR); the stamp says the
  // analysis ran at 04:30 today.
  Status Export() {
    ExportResult result;
    Status status = WriteExport(run_, settings_, bbs_.system, bbs_.stats,
                                {stamp_, callLogRecords_, history_}, result);
    directory_ = result.directory;
    return status;
  }
  std::string Read(const std::string& name) const { return ReadFile(directory_ + "/" + name); }

  TempDir root_;
  support::SampleBbs bbs_;
  RunContext run_;
  Settings settings_;
  doorkit::FixedClock clock_;
  std::string stamp_ = "date: 10.03.2024 clock : 04:30\r\n";
  std::string directory_;
  bool callLogRecords_ = true;  // the snapshot held KORVAN.$17
  bool history_ = true;         // and KORVAN.$18
};

}  // namespace korvan::testing
