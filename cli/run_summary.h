#pragma once
// The closing line of an adding, extracting, testing or printing command: what was done
// to how many files, how many bytes, in how long, and what went wrong, so that a run that
// skipped or lost files never reads as a plain success. The commands that change an
// archive as a whole say what they wrote, and how its size changed. It goes to stderr with the other
// messages: stdout stays what the user asked to see (a listing, printed data).

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/operation/command_kind.h"
#include "core/operation/progress_counters.h"

namespace qob {

// The counts of the command's operations added up (each operation counts from 0).
struct RunTotals {
  ProgressCounters::Tally Done;
  std::int64_t Packed = 0;  // packed bytes the operations wrote
  std::vector<ProgressCounters::Written> Written;  // files written as a whole

  void Add(const ProgressCounters& counters);
  // Whether there is anything to say: a file done, skipped or lost.
  bool Any() const { return Done.Files + Done.Skipped + Done.Failed > 0; }
};

// errors: the errors and warnings reported, of which Done.Failed are the lost files.
std::string SummaryLine(CommandKind kind, const RunTotals& totals, unsigned errors,
                        std::chrono::milliseconds elapsed);

// The closing lines of a command that writes an archive or a file as a whole (d, c, k,
// rr, s, r), one for each file its operation wrote, from that operation's own counts;
// none when it wrote nothing. archive names the archive the command read.
std::vector<std::string> WrittenSummary(CommandKind kind, const std::string& archive, const RunTotals& totals,
                                        std::chrono::milliseconds elapsed);

}  // namespace qob
