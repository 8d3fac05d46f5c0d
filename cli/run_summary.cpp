#include "cli/run_summary.h"

#include <vector>

#include "cli/human_units.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

// Packed bytes as a share of the unpacked ones; above 100 for data that grew.
int Ratio(std::int64_t packed, std::int64_t unpacked) {
  if (unpacked <= 0) return 0;
  return static_cast<int>(static_cast<double>(packed) * 100 / static_cast<double>(unpacked) + 0.5);
}

std::string CountOf(std::int64_t count, int one, int many) {
  return count == 1 ? LoadText(one) : Text(many, {count});
}

}  // namespace

void RunTotals::Add(const ProgressCounters& counters) {
  const ProgressCounters::Tally tally = counters.ReadTally();
  Done.Files += tally.Files;
  Done.Bytes += tally.Bytes;
  Done.Skipped += tally.Skipped;
  Done.Failed += tally.Failed;
  Packed += counters.Read().PackedOutput;
}

std::string SummaryLine(CommandKind kind, const RunTotals& totals, unsigned errors,
                        std::chrono::milliseconds elapsed) {
  const ProgressCounters::Tally& done = totals.Done;
  const std::string files = CountOf(done.Files, TXT_SUMMARY_ONE_FILE, TXT_SUMMARY_FILES);
  const std::string bytes = ShortSize(done.Bytes);
  const std::string time = ShortDuration(elapsed);
  const bool adding = kind == CommandKind::Add || kind == CommandKind::Freshen ||
                      kind == CommandKind::Update || kind == CommandKind::Move;
  std::string line;
  if (adding)
    line = Text(TXT_SUMMARY_ADDED,
                {files, bytes, ShortSize(totals.Packed), Ratio(totals.Packed, done.Bytes), time});
  else if (kind == CommandKind::Test)
    line = Text(TXT_SUMMARY_TESTED, {files, bytes, time});
  else if (kind == CommandKind::Print)
    line = Text(TXT_SUMMARY_PRINTED, {files, bytes, time});
  else
    line = Text(TXT_SUMMARY_EXTRACTED, {files, bytes, time});

  std::vector<std::string> problems;
  if (done.Skipped > 0) problems.push_back(Text(TXT_SUMMARY_SKIPPED, {done.Skipped}));
  if (done.Failed > 0)
    problems.push_back(Text(adding ? TXT_SUMMARY_NOT_READ : TXT_SUMMARY_NOT_CREATED, {done.Failed}));
  // The lost files were reported one error each: the rest are other errors.
  const std::int64_t others = static_cast<std::int64_t>(errors) - done.Failed;
  if (others > 0) problems.push_back(CountOf(others, TXT_SUMMARY_ONE_ERROR, TXT_SUMMARY_ERRORS));
  if (problems.empty()) return kind == CommandKind::Test ? line + ": " + LoadText(TXT_SUMMARY_ALL_OK) : line;
  line += "; ";
  for (std::size_t i = 0; i < problems.size(); ++i) line += (i > 0 ? ", " : "") + problems[i];
  return line;
}

}  // namespace qob
