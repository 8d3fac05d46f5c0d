#include "cli/archive_listing.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "cli/progress_line.h"
#include "cli/terminal_text.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/authenticity/authenticity_check.h"

namespace qob {

namespace {

constexpr int SIZE_COLUMN = 15;
constexpr int RATIO_COLUMN = 4;
constexpr int MAX_RATIO = 999;

std::string Grouped(std::uint64_t value) {
  char text[64];
  std::snprintf(text, sizeof text, "%'llu", static_cast<unsigned long long>(value));
  return text;
}

std::string LocalTime(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[64] = "";
  if (localtime_r(&time, &local)) std::strftime(text, sizeof text, "%x %H:%M", &local);
  return text;
}

// The packed size in percent of the unpacked size; above 100 for data that grew (a
// tiny encrypted file), up to a limit that keeps the column.
int Ratio(std::uint64_t packed, std::uint64_t unpacked) {
  if (unpacked == 0) return 0;
  const unsigned __int128 ratio = static_cast<unsigned __int128>(packed) * 100 / unpacked;
  return static_cast<int>(std::min<unsigned __int128>(ratio, MAX_RATIO));
}

std::string Padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

}  // namespace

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
    const std::uint32_t bits = (mode >> (6 - 3 * who)) & 7;
    text += (bits & 4) ? 'r' : '-';
    text += (bits & 2) ? 'w' : '-';
    const bool execute = (bits & 1) != 0;
    if (mode & special[who]) {
      text += execute ? specialLetter[who] : static_cast<char>(specialLetter[who] - 'a' + 'A');
    } else {
      text += execute ? 'x' : '-';
    }
  }
  return text;
}

int TestListedArchiveAuthenticity(UserInterface& ui, const std::string& archiveName) {
  return TestShownArchiveAuthenticity(ui, archiveName);
}

void PrintArchiveListing(std::FILE* out, const std::string& archiveName, const ArchiveInfo& info,
                         const std::vector<ListItem>& items) {
  std::string facts;
  const auto addFact = [&](bool present, int text) {
    if (present) facts += (facts.empty() ? "" : ", ") + LoadText(text);
  };
  addFact(info.Solid, TXT_ARCHIVE_SOLID);
  addFact(info.SfxOffset > 0, TXT_ARCHIVE_SFX);
  addFact(info.Volume, TXT_ARCHIVE_VOLUME);
  std::fprintf(out, "%s%s\n\n", Text(TXT_ARCHIVE_NAMED, {EscapeForTerminal(archiveName, false)}).c_str(),
               facts.empty() ? "" : (" (" + facts + ")").c_str());

  std::vector<std::string> times;
  std::vector<std::string> attributes;
  std::size_t timeWidth = LoadText(TXT_COLUMN_MODIFIED).size();
  std::size_t attributeWidth = AttributeLetters(0).size();
  for (const ListItem& item : items) {
    times.push_back(LocalTime(item.Modified));
    timeWidth = std::max(timeWidth, times.back().size());
    // Entries made on Unix show the mode they keep; others their Windows attributes.
    attributes.push_back(item.UnixMode != 0 ? UnixModeText(item.UnixMode)
                                            : AttributeLetters(item.Attributes));
    attributeWidth = std::max(attributeWidth, attributes.back().size());
  }
  std::fprintf(out, "%*s %*s %*s  %s  %s  %s\n", SIZE_COLUMN, LoadText(TXT_COLUMN_SIZE).c_str(), SIZE_COLUMN,
               LoadText(TXT_COLUMN_PACKED).c_str(), RATIO_COLUMN, LoadText(TXT_COLUMN_RATIO).c_str(),
               Padded(LoadText(TXT_COLUMN_MODIFIED), timeWidth).c_str(),
               std::string(attributeWidth, ' ').c_str(), LoadText(TXT_COLUMN_NAME).c_str());
  const std::string rule(
      static_cast<std::size_t>(2 * SIZE_COLUMN + RATIO_COLUMN + 11) + timeWidth + attributeWidth + 3, '-');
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
    unpacked += item.UnpackedSize;
    packed += item.PackedSize;
    if (!item.IsFolder()) ++files;
  }
  std::fprintf(out, "%s\n", rule.c_str());
  const int summary = files == 1 ? TXT_BYTES_IN_FILE : TXT_BYTES_IN_FILES;
  std::fprintf(out, "%*s %*s %*d  %s: %s\n", SIZE_COLUMN, Grouped(unpacked).c_str(), SIZE_COLUMN,
               Grouped(packed).c_str(), RATIO_COLUMN, Ratio(packed, unpacked), LoadText(TXT_TOTAL).c_str(),
               Text(summary, {Grouped(unpacked), files}).c_str());
}

}  // namespace qob
