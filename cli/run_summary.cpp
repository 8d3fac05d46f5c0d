/*
 * Builds the closing text of a command from the counts of its operations. RunTotals::Add folds
 * each operation's counters into one tally, one packed-byte total and one list of written files,
 * so it must be called for every operation before any text is made. SummaryLine turns the tally
 * into one line for commands that add, extract, test or print, and WrittenSummary turns it into
 * one line per written file for commands that rewrite an archive or a file as a whole. Counts use
 * the singular resource text only when they are exactly one.
 */
#include "cli/run_summary.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "cli/human_units.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

// Packed bytes as a share of the unpacked ones; above 100 for data that grew.
int Ratio(std::int64_t packed, std::int64_t unpacked) {
  // With no unpacked bytes there is no share to give, so this returns 0 instead of dividing by
  // zero.
  if (unpacked <= 0) return 0;
  // Adding 0.5 before the cut rounds to the nearest percent: 1234 packed of 5000 unpacked gives
  // 24.68 + 0.5, so 25.
  return static_cast<int>(static_cast<double>(packed) * 100 / static_cast<double>(unpacked) + 0.5);
}

std::string CountOf(std::int64_t count, int one, int many) {
  // Only a count of exactly 1 takes the singular text; 0 reads as plural ("0 files").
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
  // Written files are appended in the order the operations are added, which WrittenSummary relies
  // on to find the last one.
  for (ProgressCounters::Written& file : counters.ReadWritten()) Written.push_back(std::move(file));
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
  // Only a test that found nothing wrong says so explicitly; other commands end at the plain line.
  if (problems.empty()) return kind == CommandKind::Test ? line + ": " + LoadText(TXT_SUMMARY_ALL_OK) : line;
  line += "; ";
  // Problems follow a "; " and are joined by ", ", e.g. "...; 2 skipped, 1 error".
  for (std::size_t i = 0; i < problems.size(); ++i) line += (i > 0 ? ", " : "") + problems[i];
  return line;
}

std::vector<std::string> WrittenSummary(CommandKind kind, const std::string& archive, const RunTotals& totals,
                                        std::chrono::milliseconds elapsed) {
  const ProgressCounters::Tally& done = totals.Done;
  const std::string files = CountOf(done.Files, TXT_SUMMARY_ONE_FILE, TXT_SUMMARY_FILES);
  const std::string bytes = ShortSize(done.Bytes);
  const std::string time = ShortDuration(elapsed);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < totals.Written.size(); ++i) {
    const ProgressCounters::Written& file = totals.Written[i];
    // A negative size is shown as 0; the sign itself still selects the text below.
    const std::string before = ShortSize(std::max<std::int64_t>(file.SizeBefore, 0));
    const std::string after = ShortSize(std::max<std::int64_t>(file.SizeAfter, 0));
    switch (kind) {
      case CommandKind::Delete:
        // A negative SizeAfter means no archive remains, so the text without sizes is used.
        lines.push_back(file.SizeAfter < 0
                            ? Text(TXT_SUMMARY_DELETED_ALL, {files, bytes, file.Name})
                            : Text(TXT_SUMMARY_DELETED, {files, bytes, file.Name, before, after, time}));
        break;
      case CommandKind::Comment:
        // Any bytes counted mean a comment was written; none means it was removed.
        lines.push_back(done.Bytes > 0 ? Text(TXT_SUMMARY_COMMENT_SET, {file.Name, bytes})
                                       : Text(TXT_SUMMARY_COMMENT_REMOVED, {file.Name}));
        break;
      case CommandKind::Lock:
        lines.push_back(Text(TXT_SUMMARY_LOCKED, {file.Name}));
        break;
      case CommandKind::RecoveryRecord:
        lines.push_back(Text(TXT_SUMMARY_PROTECTED, {file.Name, before, after, time}));
        break;
      case CommandKind::Sfx:
        lines.push_back(Text(TXT_SUMMARY_CONVERTED, {archive, file.Name, after, time}));
        break;
      case CommandKind::Repair:
        // The structure is rebuilt last, from the entries found: they are counted.
        if (done.Files > 0 && i + 1 == totals.Written.size())
          lines.push_back(Text(TXT_SUMMARY_REBUILT, {archive, file.Name, files, after, time}));
        else
          lines.push_back(Text(TXT_SUMMARY_REPAIRED, {archive, file.Name, after, time}));
        break;
      // Other kinds add no lines, so they return an empty list.
      default:
        break;
    }
  }
  return lines;
}

}  // namespace qob
