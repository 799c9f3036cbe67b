#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/scan_parts.h"
#include "analysis/scan_support.h"
#include "calendar/date_time.h"
#include "proboard/proboard_files.h"

namespace korvan {
namespace {

// A part smaller than this costs more in the thread that takes it than it
// gives: the files of a small BBS are scanned on fewer threads.
constexpr std::uint64_t kSmallestPart = 4 << 20;
// Parts per thread. One: a part costs in its setting up and its merge, and
// on 15 cores of the 373 MB BBS two parts a thread took 5-8 % more CPU than
// one (84 against 78 ms), for a wall time within the noise.
constexpr std::uint64_t kPartsPerThread = 1;
// A thread that scans a part of the call log holds the table of a day's
// callers, up to a megabyte on the busiest day of a BBS of ten million
// calls. So at most two thirds of the threads, and never fewer than this,
// scan the call log at once, and the others the user files meanwhile: a run
// on 15 cores stays within 16 MB, and loses next to nothing while the call
// log is at most two thirds of the work.
constexpr std::size_t kCallLogThreadsAlways = 8;
// How often the door session is served while the main thread waits.
constexpr auto kServeEvery = std::chrono::milliseconds(20);

// The terminal of a part: its bytes are kept, and its session lasts while
// the run still wants the part. On the main thread the session behind the
// run's own terminal is served as well (by no other thread: the door is
// the main thread's).
class AsideSink : public doorkit::StringSink {
 public:
  AsideSink(std::atomic<bool>& stop, doorkit::Terminal& session, std::thread::id main)
      : stop_(stop), session_(session), main_(main) {}
  bool KeepAlive() override {
    if (std::this_thread::get_id() == main_ && !session_.KeepAlive()) stop_.store(true);
    return !stop_.load(std::memory_order_relaxed);
  }

 private:
  std::atomic<bool>& stop_;
  doorkit::Terminal& session_;
  std::thread::id main_;
};

// What one step of the scans writes (a file's opening, a part, the end of a
// file's progress), kept until it may go out in the order of one pass: its
// terminal's bytes, its lines for the sysop (the diagnostics and alerts of
// the run it sees, often the same stream) and its outcome.
struct Output {
  Output(const RunContext& of, AsideSink aside, doorkit::Emulation emulation)
      : run(of), sink(std::move(aside)), terminal(sink, emulation) {
    if (run.diagnostics != nullptr) run.diagnostics = &notes;
    if (run.alerts != nullptr) run.alerts = &notes;
  }

  RunContext run;
  std::ostringstream notes;
  AsideSink sink;
  doorkit::Terminal terminal;
  // Written by the thread that scanned the part, read once `done` is set.
  Status status;
  std::exception_ptr failed;
  bool done = true;  // under PartScans::mutex_; a part's is false until scanned
};

// The scans of the call log and the user files in parts, on threads side by
// side (the main thread among them), each part into tables of its own. The
// outputs go out in the order of one pass as soon as each and all before it
// are done, the door session is served meanwhile, and at the end the parts
// are merged in file order.
class PartScans {
 public:
  PartScans(const AnalysisInput& in, const AnalysisResults& out, doorkit::Terminal& terminal)
      : in_(in), out_(out), terminal_(terminal) {}
  ~PartScans() { Stop(); }
  PartScans(const PartScans&) = delete;
  PartScans& operator=(const PartScans&) = delete;

  Status Run();

 private:
  struct Job {
    Output* output;
    std::function<Status(doorkit::Terminal&)> scan;
    bool callLog;
  };

  Output& NewOutput() {
    return outputs_.emplace_back(in_.run, AsideSink(stop_, terminal_, mainThread_),
                                 terminal_.emulation());
  }
  void AddJob(bool callLog, std::function<Status(doorkit::Terminal&)> scan);
  void Plan();
  // The next job for a thread, under mutex_: a part of the call log while
  // fewer than callLogThreads_ threads scan one, else a part of the user
  // files; none when neither may be taken.
  Job* NextJob();
  // Scans the parts that NextJob gives until it gives none; `once` stops
  // after one (the main thread, which has outputs to send). False when it
  // scanned none.
  bool Work(bool once);
  // Until `output` is done; false when the door session ended first.
  bool WaitFor(const Output& output);
  void Release(const Output& output);
  void Stop();

  const AnalysisInput& in_;
  const AnalysisResults& out_;
  doorkit::Terminal& terminal_;
  const std::thread::id mainThread_ = std::this_thread::get_id();
  doorkit::DateTime today_;  // the clock's, once for every part of the user file
  doorkit::RecordReader callLogFile_;
  doorkit::RecordReader userFile_;
  doorkit::RecordReader extFile_;
  std::vector<CallLogPart> callLogParts_;
  std::vector<UserPart> userParts_;
  std::vector<ExtUserPart> extParts_;
  // Every step's output (in a deque: they stay where they are), and the
  // order in which they go out.
  std::deque<Output> outputs_;
  std::vector<Output*> order_;
  std::vector<Job> jobs_;
  // Fewer threads for a small BBS, whose parts cost more than they give.
  std::size_t threadsWanted_ = std::numeric_limits<std::size_t>::max();
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable doneOne_;
  std::size_t nextCallLog_ = 0;
  std::size_t nextOther_ = 0;
  std::size_t callLogRunning_ = 0;
  std::size_t callLogThreads_ = 1;
  std::vector<std::thread> threads_;
};

void PartScans::AddJob(bool callLog, std::function<Status(doorkit::Terminal&)> scan) {
  Output& output = NewOutput();
  output.done = false;
  order_.push_back(&output);
  jobs_.push_back({&output, std::move(scan), callLog});
}

void PartScans::Plan() {
  const RunContext& run = in_.run;
  // The files are opened in the order of one pass, each with its own lines
  // for the sysop; none after a USERS.BBS that cannot be opened.
  Output& callLogOpening = NewOutput();
  const bool callLogOpen = OpenCallLog(callLogOpening.run, callLogFile_);
  Output& userOpening = NewOutput();
  userOpening.status = OpenUsers(userOpening.run, userFile_);
  const bool usersOpen = userOpening.status.ok();
  Output* extOpening = nullptr;
  bool extOpen = false;
  if (usersOpen) {
    extOpening = &NewOutput();
    out_.standing.onlineMinutesRead = true;
    extOpen = OpenExtendedUsers(extOpening->run, extFile_).ok();
  }

  std::uint64_t bytes = 0;
  if (callLogOpen) bytes += callLogFile_.fileSize();
  if (usersOpen) bytes += userFile_.fileSize();
  if (extOpen) bytes += extFile_.fileSize();
  std::uint64_t partBytes = run.scanPartBytes;
  if (partBytes == 0) {
    partBytes = std::max(kSmallestPart, bytes / (run.scanThreads * kPartsPerThread));
    threadsWanted_ = static_cast<std::size_t>(std::max<std::uint64_t>(1, bytes / kSmallestPart));
  }
  const auto partsOf = [partBytes](const doorkit::RecordReader& file) {
    return (file.fileSize() + partBytes - 1) / partBytes;
  };

  order_.push_back(&callLogOpening);
  if (callLogOpen) {
    for (PartRange range : CutIntoParts(callLogFile_.recordCount(), partsOf(callLogFile_))) {
      CallLogPart& part = callLogParts_.emplace_back();
      part.range = range;
      for (std::size_t e = 0; e < part.tables.recent.size(); ++e) {
        part.tables.recent[e].dayStart = out_.stats.callLog.recent[e].dayStart;
      }
      AddJob(true, [this, k = callLogParts_.size() - 1](doorkit::Terminal& terminal) {
        return ScanCallLogPart(callLogFile_, in_.run.tzOffset, callLogParts_[k], terminal);
      });
    }
  }
  order_.push_back(&userOpening);
  if (!usersOpen) return;
  today_ = run.Now();  // once, for every part
  for (PartRange range : CutIntoParts(userFile_.recordCount(), partsOf(userFile_))) {
    userParts_.emplace_back().range = range;
    AddJob(false, [this, k = userParts_.size() - 1](doorkit::Terminal& terminal) {
      return ScanUserPart(in_, out_, today_, userFile_, userParts_[k], terminal);
    });
  }
  Output& userEnd = NewOutput();
  EndUserProgress(userFile_.recordCount(), userEnd.terminal);
  order_.push_back(&userEnd);
  order_.push_back(extOpening);
  if (!extOpen) return;
  for (PartRange range : CutIntoParts(extFile_.recordCount(), partsOf(extFile_))) {
    extParts_.emplace_back().range = range;
    AddJob(false, [this, k = extParts_.size() - 1](doorkit::Terminal& terminal) {
      return ScanExtendedUserPart(in_, out_, extFile_, extParts_[k], terminal);
    });
  }
}

PartScans::Job* PartScans::NextJob() {
  const auto next = [this](std::size_t& from, bool callLog) -> Job* {
    while (from < jobs_.size() && jobs_[from].callLog != callLog) ++from;
    return from < jobs_.size() ? &jobs_[from++] : nullptr;
  };
  if (callLogRunning_ < callLogThreads_) {
    if (Job* job = next(nextCallLog_, true)) {
      ++callLogRunning_;
      return job;
    }
  }
  return next(nextOther_, false);
}

bool PartScans::Work(bool once) {
  for (bool any = false;; any = true) {
    Job* job = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job = NextJob();
    }
    if (job == nullptr) return any;
    Status status = AnalysisAbandoned();
    std::exception_ptr failed;
    if (!stop_.load()) {
      try {
        status = job->scan(job->output->terminal);
      } catch (...) {
        failed = std::current_exception();
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (job->callLog) --callLogRunning_;
      job->output->status = std::move(status);
      job->output->failed = failed;
      job->output->done = true;
    }
    doneOne_.notify_all();
    if (once) return true;
  }
}

bool PartScans::WaitFor(const Output& output) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (output.done) return true;
    }
    // Meanwhile the main thread scans a part itself, or waits a while.
    if (!Work(true)) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (doneOne_.wait_for(lock, kServeEvery, [&output] { return output.done; })) return true;
    }
    if (stop_.load() || !terminal_.KeepAlive()) return false;
  }
}

void PartScans::Release(const Output& output) {
  terminal_.Pass(output.sink.bytes());
  const RunContext& run = in_.run;
  std::ostream* to = run.diagnostics != nullptr ? run.diagnostics : run.alerts;
  if (to != nullptr) *to << output.notes.str();
}

void PartScans::Stop() {
  stop_.store(true);
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

Status PartScans::Run() {
  Plan();
  const std::size_t threads =
      std::min({std::size_t{in_.run.scanThreads}, jobs_.size(), threadsWanted_});
  callLogThreads_ = std::max(kCallLogThreadsAlways, 2 * threads / 3);
  for (std::size_t t = 1; t < threads; ++t) threads_.emplace_back([this] { Work(false); });
  for (const Output* output : order_) {
    if (!WaitFor(*output)) {
      Stop();
      return AnalysisAbandoned();
    }
    if (output->failed) {
      Stop();
      std::rethrow_exception(output->failed);
    }
    Release(*output);
    if (!output->status.ok()) {
      Stop();
      return output->status;
    }
    // One pass serves the session after each progress line it writes.
    if (!output->sink.bytes().empty() && !terminal_.KeepAlive()) {
      Stop();
      return AnalysisAbandoned();
    }
  }
  Stop();
  if (!callLogParts_.empty()) {
    if (Status s =
            MergeCallLogParts(callLogFile_, in_.run.tzOffset, callLogParts_, out_.stats.callLog);
        !s.ok()) {
      return s;
    }
  }
  if (!userParts_.empty()) {
    MergeUserParts(in_, userParts_, userFile_.recordCount(), today_, out_);
  }
  if (!extParts_.empty()) MergeExtendedUserParts(extParts_, out_);
  return Status::Ok();
}

}  // namespace

void TakeLevelsOfLimits(const ProBoardSystem& system, SystemTables& tables) {
  for (std::size_t i = 1; i < tables.levels.size(); ++i) tables.levels[i] = system.limits[i].level;
}

void TakeTimeLogCalls(const ProBoardSystem& system, SystemTables& tables) {
  tables.systemCalls = system.timeLog.calls;
}

Status RunAnalysisSequence(const AnalysisInput& in, const AnalysisResults& out,
                           doorkit::Terminal& terminal) {
  const RunContext& run = in.run;
  SetUpDayWindow(run, out.stats.callLog);
  for (auto count : {CountFileGroups, CountFileAreas, CountIndexedFiles, CountMessageGroups,
                     CountMessageAreas}) {
    Status status = count(run, out.stats.system);
    if (!status.ok()) return status;
  }
  if (Status s = ReadLimits(run, out.system); !s.ok()) return s;
  TakeLevelsOfLimits(out.system, out.stats.system);
  Status timeLog = ReadTimeLog(run, out.system);
  TakeTimeLogCalls(out.system, out.stats.system);
  // The screens that follow write in the text colour.
  terminal.SetForeground(in.settings.textColor);
  if (!timeLog.ok()) return timeLog;
  if (run.scanThreads > 1) {
    PartScans scans(in, out, terminal);
    if (Status s = scans.Run(); !s.ok()) return s;
  } else {
    if (Status s = ScanCallLog(run, out.stats.callLog, terminal); !s.ok()) return s;
    if (Status s = ScanUsers(in, out, terminal); !s.ok()) return s;
    if (Status s = ScanExtendedUsers(in, out, terminal); !s.ok()) return s;
  }
  return ReadAkas(run, out.system);
}

}  // namespace korvan
