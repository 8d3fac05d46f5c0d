/*
 * Prints the archive listings. PrintArchiveListing writes the archive's line and state lines, a
 * column header and rule, one row per item, a detail row in the technical listing, and a totals
 * row. Columns are aligned by character count rather than bytes, and the time and attribute widths
 * are measured over all items before any row is written. ListOpenedArchive takes the shell's info,
 * tests a signed archive's authenticity, prints the listing, and folds what it found into the exit
 * code.
 */
#include "cli/archive_listing.h"

#include <sys/stat.h>

#include <algorithm>

#include "cli/listing_time.h"
#include "cli/progress_line.h"
#include "cli/technical_columns.h"
#include "cli/terminal_text.h"
#include "core/operation/exit_code.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/authenticity/authenticity_check.h"

namespace qob {

namespace {

constexpr int SIZE_COLUMN = 15;
constexpr int RATIO_COLUMN = 4;
// Keeps Ratio to three digits inside RATIO_COLUMN.
constexpr int MAX_RATIO = 999;
// The technical listing's second line starts under the time column.
constexpr int DETAILS_INDENT = 2 * SIZE_COLUMN + RATIO_COLUMN + 4;

// The ' flag groups thousands as the current numeric locale does (a POSIX extension); the "C"
// locale adds no separators.
std::string Grouped(std::uint64_t value) {
  char text[64];
  std::snprintf(text, sizeof text, "%'llu", static_cast<unsigned long long>(value));
  return text;
}

// The columns a UTF-8 text takes: one per character, whatever its length in bytes (a
// locale's month names may hold letters of several bytes).
std::size_t Columns(const std::string& text) {
  // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), so "März", 5 bytes, gives 4.
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The packed size in percent of the unpacked size; above 100 for data that grew (a
// tiny encrypted file), up to a limit that keeps the column.
int Ratio(std::uint64_t packed, std::uint64_t unpacked) {
  // An empty entry shows 0 instead of dividing by zero.
  if (unpacked == 0) return 0;
  // The 128-bit product keeps packed * 100 from overflowing near the 64-bit limit; 150 packed of
  // 100 unpacked gives 150.
  const unsigned __int128 ratio = static_cast<unsigned __int128>(packed) * 100 / unpacked;
  return static_cast<int>(std::min<unsigned __int128>(ratio, MAX_RATIO));
}

std::string Padded(const std::string& text, std::size_t width) {
  const std::size_t columns = Columns(text);
  // Longer texts are returned whole, not cut, and push the following columns right.
  return columns >= width ? text : text + std::string(width - columns, ' ');
}

std::string SignatureLine(const ArchiveInfo& info) {
  const std::string signer = EscapeForTerminal(info.Signer, false);
  // NONE gives an empty line that StateLines drops; UNCHECKED falls through to the text after the
  // switch.
  switch (info.Signature) {
    case AuthenticityState::NONE:
      return {};
    case AuthenticityState::VALID:
      return Text(TXT_LISTED_SIGNED_VALID, {signer});
    case AuthenticityState::NOT_TRUSTED:
      return Text(TXT_LISTED_SIGNED_NOT_TRUSTED, {signer});
    case AuthenticityState::BROKEN:
      // A broken signature may carry no signer name, which has its own text.
      return signer.empty() ? LoadText(TXT_LISTED_SIGNED_BROKEN_UNNAMED)
                            : Text(TXT_LISTED_SIGNED_BROKEN, {signer});
    case AuthenticityState::UNCHECKED:
      break;
  }
  return LoadText(TXT_LISTED_SIGNED_UNCHECKED);
}

// The archive's states below its line, one a line; nothing for a plain archive.
std::vector<std::string> StateLines(const std::string& archiveName, const ArchiveInfo& info,
                                    const ListingOptions& options) {
  std::vector<std::string> lines;
  if (options.Details) {
    // Type, hosts and version appear only in the technical listing, the latter two only when
    // known.
    lines.push_back(Text(TXT_LISTED_TYPE, {info.TypeName}));
    if (!info.Hosts.empty()) lines.push_back(Text(TXT_LISTED_MADE_ON, {info.Hosts}));
    if (info.Version > 0) lines.push_back(Text(TXT_LISTED_VERSION_NEEDED, {VersionText(info.Version)}));
  }
  if (info.Volume && info.VolumesRead > 0) {
    // Without a recorded first volume, the listed archive's own name stands for it.
    const std::string& first = info.FirstVolume.empty() ? archiveName : info.FirstVolume;
    lines.push_back(Text(TXT_LISTED_VOLUMES, {info.VolumesRead, EscapeForTerminal(first, false)}));
    if (info.VolumeNumber > 1) lines.push_back(Text(TXT_LISTED_VOLUME_NUMBER, {info.VolumeNumber}));
  }
  if (info.StartsEarlier) lines.push_back(LoadText(TXT_SET_STARTS_EARLIER));
  if (!info.MissingVolume.empty())
    lines.push_back(Text(TXT_SET_GOES_ON_IN_MISSING, {EscapeForTerminal(info.MissingVolume, false)}));
  if (info.SfxOffset > 0) {
    const std::string offset = Grouped(static_cast<std::uint64_t>(info.SfxOffset));
    // The same grouped offset fills both placeholders of the text.
    lines.push_back(Text(TXT_LISTED_SFX_MODULE, {offset, offset}));
  }
  if (info.Locked) lines.push_back(LoadText(TXT_LISTED_LOCKED));
  if (info.RecoveryRecord) {
    // Size and percent are shown only when the size is nonzero and the percent not negative;
    // otherwise the line just says a record exists.
    if (info.RecoverySize > 0 && info.RecoveryPercent >= 0) {
      char percent[32];
      std::snprintf(percent, sizeof percent, "%.1f", info.RecoveryPercent);
      lines.push_back(Text(TXT_LISTED_RECOVERY_SIZE, {Grouped(info.RecoverySize), std::string(percent)}));
    } else {
      lines.push_back(LoadText(TXT_LISTED_RECOVERY));
    }
  }
  if (std::string signature = SignatureLine(info); !signature.empty()) lines.push_back(std::move(signature));
  if (info.EncryptedHeaders) lines.push_back(LoadText(TXT_LISTED_ENCRYPTED_HEADERS));
  // The line appears when the header flags a comment, even if the comment text came back empty.
  if (info.Comment || !options.Comment.empty())
    lines.push_back(Text(TXT_LISTED_COMMENT, {CommentSummary(options.Comment)}));
  if (options.Details) lines.push_back(LoadText(TXT_TECHNICAL_FLAGS_LEGEND));
  return lines;
}

// The widths of the technical listing's second line: the method and host columns as
// wide as their longest value, the others as their headers or fixed values.
struct DetailColumns {
  std::size_t Method = 0;
  std::size_t Host = 0;
  std::size_t Version = 0;
};

DetailColumns MeasureDetails(const std::vector<ItemDetails>& details) {
  // Each width starts at its header's width, so the headers always fit.
  DetailColumns columns{Columns(LoadText(TXT_COLUMN_METHOD)), Columns(LoadText(TXT_COLUMN_HOST)),
                        Columns(LoadText(TXT_COLUMN_VERSION))};
  for (const ItemDetails& entry : details) {
    columns.Method = std::max(columns.Method, Columns(entry.Method));
    columns.Host = std::max(columns.Host, Columns(entry.Host));
    columns.Version = std::max(columns.Version, VersionText(entry.Version).size());
  }
  return columns;
}

std::string DetailLine(const DetailColumns& columns, const std::string& crc, const std::string& method,
                       const std::string& host, const std::string& version, const std::string& flags) {
  // The line starts at DETAILS_INDENT, 38 = 15 + 1 + 15 + 1 + 4 + 2, under the time column; crc is
  // padded to 8, and trailing blanks from empty fields are trimmed below.
  std::string line = std::string(DETAILS_INDENT, ' ') + Padded(crc, 8) + "  " +
                     Padded(method, columns.Method) + "  " + Padded(host, columns.Host) + "  " +
                     Padded(version, columns.Version) + "  " + flags;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

AuthenticityState StateOf(const AuthenticityReport& report) {
  // Broken outranks not trusted; a report with neither counts as valid.
  if (report.Broken) return AuthenticityState::BROKEN;
  if (report.NotTrusted) return AuthenticityState::NOT_TRUSTED;
  return AuthenticityState::VALID;
}

}  // namespace

// The table order fixes the letter places, so 0x21 gives ".R..A". Every result is five characters,
// which PrintArchiveListing uses as the least attribute width.
std::string AttributeLetters(std::uint32_t attributes) {
  static constexpr struct {
    std::uint32_t Bit;
    char Letter;
  } letters[] = {{0x10, 'D'}, {0x01, 'R'}, {0x02, 'H'}, {0x04, 'S'}, {0x20, 'A'}};
  std::string text;
  for (const auto& letter : letters) text += (attributes & letter.Bit) ? letter.Letter : '.';
  return text;
}

std::string UnixModeText(std::uint32_t mode) {
  char type = '-';
  // Regular files and any unknown type keep '-'.
  switch (mode & S_IFMT) {
    case S_IFDIR:
      type = 'd';
      break;
    case S_IFLNK:
      type = 'l';
      break;
    case S_IFIFO:
      type = 'p';
      break;
    case S_IFSOCK:
      type = 's';
      break;
    case S_IFCHR:
      type = 'c';
      break;
    case S_IFBLK:
      type = 'b';
      break;
    default:
      break;
  }
  std::string text(1, type);
  // Owner, group, others: each with its special bit, shown in the execute place.
  const std::uint32_t special[] = {S_ISUID, S_ISGID, S_ISVTX};
  const char specialLetter[] = {'s', 's', 't'};
  for (int who = 0; who < 3; ++who) {
    // Shifts of 6, 3 and 0 pick the owner, group and others triplets; mode 04755 gives
    // "-rwsr-xr-x".
    const std::uint32_t bits = (mode >> (6 - 3 * who)) & 7;
    text += (bits & 4) ? 'r' : '-';
    text += (bits & 2) ? 'w' : '-';
    const bool execute = (bits & 1) != 0;
    if (mode & special[who]) {
      // Without execute, the letter is upper-cased by offset: 's' becomes 'S', 't' becomes 'T'.
      text += execute ? specialLetter[who] : static_cast<char>(specialLetter[who] - 'a' + 'A');
    } else {
      text += execute ? 'x' : '-';
    }
  }
  return text;
}

std::string CommentSummary(const std::string& comment) {
  // Trailing line ends are dropped first, so a comment ending in a newline still counts as one
  // line and gets no "...".
  std::string text = comment;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Any further line after the first makes the summary end in "...", even when the first line is
  // short.
  const std::size_t lineEnd = text.find_first_of("\r\n");
  std::string first = text.substr(0, lineEnd);
  // Cut at a character's start, never inside one.
  bool cut = lineEnd != std::string::npos;
  if (Columns(first) > COMMENT_SHOWN) {
    std::size_t characters = 0;
    std::size_t end = 0;
    // Counts character starts and stops at the start of the 61st, so the 60th keeps all its bytes;
    // 70 ASCII characters leave 60.
    for (; end < first.size(); ++end) {
      if ((static_cast<unsigned char>(first[end]) & 0xC0) != 0x80 && characters++ == COMMENT_SHOWN) break;
    }
    first.resize(end);
    cut = true;
  }
  // Escaping comes after the cut, so the limit counts the comment's own characters.
  return EscapeForTerminal(first, false) + (cut ? "..." : "");
}

int ListOpenedArchive(ConsoleRun& run, const std::string& path, const CommandLineRecord& record,
                      bool technical) {
  int code = EXIT_SUCCESS_CODE;
  ArchiveInfo info = run.Shell.GetInfo();
  // Showing an archive tests its signed block first, as extraction does; -av- skips it.
  if (info.Signature != AuthenticityState::NONE && record.AuthenticityVerification >= 0) {
    AuthenticityReport report;
    // The signed block is tested through the first volume when the set records one.
    code = TestShownArchiveAuthenticity(run.Ui, info.FirstVolume.empty() ? path : info.FirstVolume, &report);
    // The reader's signature state and signer are replaced only when the test named an archive or
    // found damage; otherwise they stay as the reader gave them.
    if (!report.ArchiveName.empty() || report.Broken) {
      info.Signature = StateOf(report);
      info.Signer = report.Creator;
    }
  }
  ListingOptions options{ListingTimeFormat(record.IsoTimes), {}};
  // Details points into the shell, which stays alive through the printing below.
  if (technical) options.Details = &run.Shell.Details();
  if (info.Comment) options.Comment = run.Shell.ArchiveComment(run.Shell.GetArchiveName(), info.Format);
  run.Ui.Finish();
  PrintArchiveListing(run.Out, path, info, run.Shell.Items(), options);
  // Flushing pushes the buffered listing out before the function returns.
  std::fflush(run.Out);
  // A list cut short by damage is no success, nor is a header that fails its checksum:
  // the damage counts as broken data, as the test command counts it.
  if (run.Shell.ListingTruncated() || info.BrokenHeaders > 0)
    code = std::max(code, static_cast<int>(EXIT_CRC));
  // A set with volumes missing lists incompletely, though nothing read was damaged.
  if (info.StartsEarlier || !info.MissingVolume.empty())
    code = std::max(code, static_cast<int>(EXIT_WARNING));
  // Because std::max keeps the highest code found, a later finding never lowers an earlier one.
  return code;
}

void PrintArchiveListing(std::FILE* out, const std::string& archiveName, const ArchiveInfo& info,
                         const std::vector<ListItem>& items, const ListingOptions& options) {
  std::string facts;
  const auto addFact = [&](bool present, int text) {
    // Facts are joined with ", " and printed in parentheses after the archive's name.
    if (present) facts += (facts.empty() ? "" : ", ") + LoadText(text);
  };
  addFact(info.Solid, TXT_ARCHIVE_SOLID);
  addFact(info.SfxOffset > 0, TXT_ARCHIVE_SFX);
  addFact(info.Volume, TXT_ARCHIVE_VOLUME);
  std::fprintf(out, "%s%s\n", Text(TXT_ARCHIVE_NAMED, {EscapeForTerminal(archiveName, false)}).c_str(),
               facts.empty() ? "" : (" (" + facts + ")").c_str());
  for (const std::string& line : StateLines(archiveName, info, options))
    std::fprintf(out, "  %s\n", line.c_str());
  std::fputc('\n', out);

  std::vector<std::string> times;
  std::vector<std::string> attributes;
  // First pass: formats each time and attribute text once, keeps them for the rows, and widens
  // each column to its longest value.
  std::size_t timeWidth = Columns(LoadText(TXT_COLUMN_MODIFIED));
  std::size_t attributeWidth = AttributeLetters(0).size();
  for (const ListItem& item : items) {
    times.push_back(FormatListingTime(item.Modified, options.TimeFormat));
    timeWidth = std::max(timeWidth, Columns(times.back()));
    // Entries made on Unix show the mode they keep; others their Windows attributes.
    attributes.push_back(item.UnixMode != 0 ? UnixModeText(item.UnixMode)
                                            : AttributeLetters(item.Attributes));
    attributeWidth = std::max(attributeWidth, attributes.back().size());
  }
  std::fprintf(out, "%*s %*s %*s  %s  %s  %s\n", SIZE_COLUMN, LoadText(TXT_COLUMN_SIZE).c_str(), SIZE_COLUMN,
               LoadText(TXT_COLUMN_PACKED).c_str(), RATIO_COLUMN, LoadText(TXT_COLUMN_RATIO).c_str(),
               Padded(LoadText(TXT_COLUMN_MODIFIED), timeWidth).c_str(),
               std::string(attributeWidth, ' ').c_str(), LoadText(TXT_COLUMN_NAME).c_str());
  // Covers the fixed columns and separators plus the measured ones: with times 16 wide and
  // attributes 10 wide, the rule is 45 + 16 + 10 + 3 = 74 dashes. The detail header can only widen
  // it.
  std::size_t ruleWidth =
      static_cast<std::size_t>(2 * SIZE_COLUMN + RATIO_COLUMN + 11) + timeWidth + attributeWidth + 3;
  const DetailColumns detailColumns = options.Details ? MeasureDetails(*options.Details) : DetailColumns();
  if (options.Details) {
    const std::string header =
        DetailLine(detailColumns, LoadText(TXT_COLUMN_CRC), LoadText(TXT_COLUMN_METHOD),
                   LoadText(TXT_COLUMN_HOST), LoadText(TXT_COLUMN_VERSION), LoadText(TXT_COLUMN_FLAGS));
    std::fprintf(out, "%s\n", header.c_str());
    ruleWidth = std::max(ruleWidth, Columns(header));
  }
  const std::string rule(ruleWidth, '-');
  std::fprintf(out, "%s\n", rule.c_str());

  std::uint64_t unpacked = 0;
  std::uint64_t packed = 0;
  std::size_t files = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ListItem& item = items[i];
    // An encrypted entry is marked in front of its name.
    const std::string name = ((item.Flags & ITEM_ENCRYPTED) ? "*" : "") + DisplayName(item.Name);
    std::fprintf(out, "%*s %*s %*d  %s  %s  %s\n", SIZE_COLUMN, Grouped(item.UnpackedSize).c_str(),
                 SIZE_COLUMN, Grouped(item.PackedSize).c_str(), RATIO_COLUMN,
                 Ratio(item.PackedSize, item.UnpackedSize), Padded(times[i], timeWidth).c_str(),
                 Padded(attributes[i], attributeWidth).c_str(), name.c_str());
    // Items past the end of the details vector get no second line.
    if (options.Details && i < options.Details->size()) {
      const ItemDetails& details = (*options.Details)[i];
      const std::string line = DetailLine(
          detailColumns, CrcText(details), EscapeForTerminal(details.Method, false),
          EscapeForTerminal(details.Host, false), VersionText(details.Version), FlagLetters(details));
      std::fprintf(out, "%s\n", line.c_str());
    }
    unpacked += item.UnpackedSize;
    packed += item.PackedSize;
    // Folder sizes still add to the totals, but only non-folders count as files.
    if (!item.IsFolder()) ++files;
  }
  std::fprintf(out, "%s\n", rule.c_str());
  // Exactly one file takes the singular text; zero uses the plural.
  const int summary = files == 1 ? TXT_BYTES_IN_FILE : TXT_BYTES_IN_FILES;
  std::fprintf(out, "%*s %*s %*d  %s: %s\n", SIZE_COLUMN, Grouped(unpacked).c_str(), SIZE_COLUMN,
               Grouped(packed).c_str(), RATIO_COLUMN, Ratio(packed, unpacked), LoadText(TXT_TOTAL).c_str(),
               Text(summary, {Grouped(unpacked), files}).c_str());
}

}  // namespace qob
