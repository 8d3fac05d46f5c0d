#include "cli/command_line/switch_parser.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "cli/command_line/list_file.h"
#include "core/operation/command_data.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/code_page.h"

namespace qob {

namespace {

// Switch letters are ASCII; values are not touched by this.
char UpperLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperLetter(c);
  return upper;
}

// A whole run of decimal digits, or nothing when text is empty, holds anything else or
// is above limit.
std::optional<std::int64_t> ParseNumber(std::string_view text, std::int64_t limit) {
  std::uint64_t value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value > static_cast<std::uint64_t>(limit)) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

// The leading digits of text, and the rest.
std::pair<std::string_view, std::string_view> SplitDigits(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  return {text.substr(0, digits), text.substr(digits)};
}

constexpr std::uint32_t KB = 1024;

// -md<n>: n KB rounded down to a multiple of 64, at most 1984 KB; none below 64 KB.
// -md<a..e>: 64 KB shifted left by the letter's distance from "a".
std::optional<std::uint32_t> DictionaryFromSwitch(std::string_view value) {
  if (value.size() == 1 && value[0] >= 'A' && value[0] <= 'E') return (64 * KB) << (value[0] - 'A');
  const std::optional<std::int64_t> kilobytes = ParseNumber(value, std::numeric_limits<std::int64_t>::max());
  if (!kilobytes) return std::nullopt;
  constexpr std::int64_t largest = 0x7C0;  // 1984 KB: the largest multiple of 64 the switch gives
  const std::int64_t rounded = std::min(*kilobytes, largest) & largest;
  if (rounded == 0) return std::nullopt;
  return static_cast<std::uint32_t>(rounded) * KB;
}

// -v<n>[b|f|k]: bytes; a floppy format with "f"; n * 1024 with "k"; n * 1000 without a
// suffix. n = 0 (and nothing at all) means "as much as the target disk holds".
std::optional<std::int64_t> VolumeSizeFromSwitch(std::string_view value) {
  if (value.empty()) return CommandLineRecord::VOLUME_AUTODETECT;
  const auto [digits, suffix] = SplitDigits(value);
  if (suffix.size() > 1) return std::nullopt;
  const char unit = suffix.empty() ? 0 : suffix[0];
  std::int64_t multiplier = 1000;
  if (unit == 'B' || unit == 'F') {
    multiplier = 1;
  } else if (unit == 'K') {
    multiplier = 1024;
  } else if (unit != 0) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> n =
      ParseNumber(digits, std::numeric_limits<std::int64_t>::max() / multiplier);
  if (!n) return std::nullopt;
  if (*n == 0) return CommandLineRecord::VOLUME_AUTODETECT;
  if (unit == 'F') {
    // The formatted capacities of the usual floppy formats, in KB of the format's name.
    switch (*n) {
      case 360:
        return 362496;
      case 720:
        return 730112;
      case 1200:
        return 1213952;
      case 1440:
        return 1457664;
      case 2880:
        return 2915328;
      default:
        return *n;
    }
  }
  return *n * multiplier;
}

// Applies a switch; false when the word is not one of the table.
class SwitchApplier {
 public:
  SwitchApplier(std::string_view word, CommandLineRecord& record, CommandLineErrors& errors)
      : Word(word),
        Rest(word.substr(std::min<std::size_t>(2, word.size()))),
        Upper(UpperAscii(Rest)),
        Record(record),
        Errors(errors) {}

  bool Apply() {
    if (Word.size() < 2) return false;
    // clang-format off
    switch (UpperLetter(Word[1])) {
      case '-': return Flag(Upper.empty(), Record.EndOfSwitches);
      case 'A': return ApplyA();
      case 'C': return ApplyC();
      case 'D': return ApplyD();
      case 'E': return ApplyE();
      case 'F': return Flag(Upper.empty(), Record.Freshen);
      case 'I': return true;  // accepted and ignored
      case 'K': return Flag(Upper == "B", Record.KeepBrokenFiles);
      case 'M': return ApplyM();
      case 'O': return ApplyO();
      case 'P': return ApplyP();
      case 'Q': return Flag(Upper.empty(), Record.Quiet);
      case 'R': return ApplyR();
      case 'S': return ApplyS();
      case 'T': return ApplyT();
      case 'U': return Flag(Upper.empty(), Record.Update);
      case 'V': return ApplyV();
      case 'W': return SetText(Record.TempFolder, Rest);
      case 'X': return ApplyX();
      case 'Y': return Flag(Upper.empty(), Record.AssumeYes);
      case 'Z': return !Rest.empty() && SetText(Record.CommentFile, Rest);
      default: return false;
    }
    // clang-format on
  }

 private:
  static bool Flag(bool matches, bool& field) {
    if (matches) field = true;
    return matches;
  }

  // A text value; one that is too long is reported as such (and counts as known).
  bool SetText(std::string& field, std::string_view value) {
    if (Errors.CheckLength(value)) field = value;
    return true;
  }

  bool ApplyA() {
    if (Upper == "C") return Flag(true, Record.ClearArchiveAttribute);
    if (Upper == "O") return Flag(true, Record.OnlyArchiveAttribute);
    if (Upper == "S") return Flag(true, Record.Synchronize);
    if (Upper == "V") return Set(Record.AuthenticityVerification, 1);
    if (Upper == "V-") return Set(Record.AuthenticityVerification, -1);
    if (Upper.starts_with("G")) {
      const std::string_view format = Rest.substr(1);
      if (format.size() > CommandLineRecord::MAX_DATE_FORMAT) return false;
      Record.NameByDate = true;
      Record.DateFormat = format;
      return true;
    }
    if (Upper.starts_with("P")) return SetText(Record.ArchivePath, Rest.substr(1));
    return false;
  }

  bool ApplyC() {
    // The later of the two case switches wins.
    if (Upper == "L") return SetCase(Record.NamesToLower, Record.NamesToUpper);
    if (Upper == "U") return SetCase(Record.NamesToUpper, Record.NamesToLower);
    return false;
  }

  static bool SetCase(bool& chosen, bool& other) {
    chosen = true;
    other = false;
    return true;
  }

  bool ApplyD() {
    if (Upper == "F") return Flag(true, Record.DeleteAfterArchiving);
    if (Upper == "H") return Flag(true, Record.OpenShared);
    if (Upper == "S") return Flag(true, Record.DisableNameSort);
    return false;
  }

  bool ApplyE() {
    // -ep: names without paths; -ep1: without the base folder of their mask. Other
    // digits would give path modes that no operation knows.
    if (Upper == "P") return Set(Record.ExcludePathMode, PATHS_NONE);
    if (Upper == "P0") return Set(Record.ExcludePathMode, PATHS_NONE);
    if (Upper == "P1") return Set(Record.ExcludePathMode, PATHS_NO_BASE);
    return false;
  }

  // A number where the switch takes one, but not this one: named as such, not as an
  // unknown option.
  bool OutOfRange(std::string_view number, std::string_view low, std::string_view high) {
    if (number.empty() ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    Errors.UserError(Text(TXT_VALUE_OUT_OF_RANGE, {Word, low, high}));
    return true;
  }

  bool ApplyM() {
    if (Upper.size() == 1 && Upper[0] >= '0' && Upper[0] <= '5') {
      Record.Method = Upper[0];
      return true;
    }
    if (OutOfRange(Upper, "0", "5")) return true;
    if (Upper.starts_with("D")) {
      const std::string_view size = std::string_view(Upper).substr(1);
      const std::optional<std::uint32_t> dictionary = DictionaryFromSwitch(size);
      if (!dictionary && OutOfRange(size, "64", "1024")) return true;
      if (!dictionary) return false;
      Record.Dictionary = *dictionary;
      return true;
    }
    if (Upper.starts_with("T")) {
      const std::string_view count = std::string_view(Upper).substr(1);
      const std::optional<std::int64_t> threads = ParseNumber(count, MAX_COMPRESSION_THREADS);
      if (!threads || *threads == 0) return OutOfRange(count, "1", std::to_string(MAX_COMPRESSION_THREADS));
      Record.Threads = static_cast<int>(*threads);
      return true;
    }
    if (Upper == "M") return Set(Record.Multimedia, 1);
    if (Upper == "MF") return Set(Record.Multimedia, 2);
    if (Upper == "M-") return Set(Record.Multimedia, -1);
    return false;
  }

  bool ApplyO() {
    // The later of the two answers wins.
    if (Upper == "+") return SetCase(Record.YesToAll, Record.NoToAll);
    if (Upper == "-") return SetCase(Record.NoToAll, Record.YesToAll);
    if (Upper == "L") return Flag(true, Record.StoreLinks);
    return false;
  }

  bool ApplyP() {
    if (Rest.empty()) {
      Record.Password.clear();
      Record.AskPassword = true;
      return true;
    }
    if (Rest.size() > MAX_PASSWORD_LENGTH) {
      // The password itself is not repeated in the message.
      Errors.UserError(LoadText(TXT_PASSWORD_TOO_LONG));
      return true;
    }
    Record.Password = Rest;
    Record.AskPassword = false;
    return true;
  }

  bool ApplyR() {
    if (Upper.empty()) return Set(Record.Recursion, RECURSE_ALWAYS);
    if (Upper == "-") return Set(Record.Recursion, RECURSE_OFF);
    if (Upper == "0") return Set(Record.Recursion, RECURSE_WILDCARDS);
    if (!Upper.starts_with("R")) return false;
    const std::string_view size = std::string_view(Upper).substr(1);
    if (size.empty()) return SetRecovery(-1);
    if (size == "-") return SetRecovery(0);
    if (size.size() == 1 && size[0] >= '1' && size[0] <= '8') return SetRecovery(size[0] - '0');
    return OutOfRange(size, "1", "8");
  }

  bool SetRecovery(int value) {
    Record.RecoveryRecord = value;
    Record.RecoveryRecordSet = true;
    return true;
  }

  bool ApplyS() {
    if (Upper.starts_with("FX")) {
      const std::string_view module = Rest.substr(2);
      if (!Errors.CheckLength(module)) return true;
      Record.SfxRequested = true;
      Record.SfxModule = module;
      return true;
    }
    if (Upper == "-") return Set(Record.SolidFlags, CommandLineRecord::SOLID_SWITCHED_OFF);
    if (Upper.empty()) return AddSolid(SOLID_ON);
    if (Upper == "E") return AddSolid(SOLID_PER_EXTENSION);
    if (Upper == "V") return AddSolid(SOLID_PER_VOLUME);
    // A group of 0 files would never end.
    const std::optional<std::int64_t> group = ParseNumber(Upper, std::numeric_limits<std::int32_t>::max());
    if (!group || *group == 0)
      return OutOfRange(Upper, "1", std::to_string(std::numeric_limits<std::int32_t>::max()));
    Record.SolidGroupCount = static_cast<std::int32_t>(*group);
    return AddSolid(SOLID_EVERY_N);
  }

  // Solid switches add up; after -s- the next one starts again from nothing.
  // Every one of them makes the archive solid: groups are groups of a solid archive.
  bool AddSolid(std::int32_t bit) {
    if (Record.SolidFlags == CommandLineRecord::SOLID_SWITCHED_OFF) Record.SolidFlags = 0;
    Record.SolidFlags |= bit | SOLID_ON;
    return true;
  }

  bool ApplyT() {
    if (Upper == "K") return Flag(true, Record.KeepArchiveTime);
    if (Upper == "L") return Flag(true, Record.LatestFileTime);
    if (Upper == "I") return Flag(true, Record.IsoTimes);
    return false;
  }

  bool ApplyV() {
    if (Upper == "D") return Flag(true, Record.EraseDisk);
    const std::optional<std::int64_t> size = VolumeSizeFromSwitch(Upper);
    if (!size) return false;
    Record.VolumeSize = *size;
    return true;
  }

  bool ApplyX() {
    if (Rest.starts_with("@")) {
      const std::string path(Rest.substr(1));
      if (path.empty()) return false;
      const ListFileLines list = ReadNameListFile(path);
      if (!list.Read()) {
        Errors.CannotOpenList(path, list.Error);
        return true;
      }
      for (const std::string& line : list.Lines) {
        if (Errors.CheckLength(line)) Record.ExclusionMasks.push_back(OemToAnsi(line));
      }
      return true;
    }
    if (Rest.empty()) return false;
    if (Errors.CheckLength(Rest)) Record.ExclusionMasks.emplace_back(Rest);
    return true;
  }

  static bool Set(int& field, int value) {
    field = value;
    return true;
  }

  std::string_view Word;
  std::string_view Rest;  // the word after "-" and its first letter
  std::string Upper;      // Rest with its ASCII letters upper-cased
  CommandLineRecord& Record;
  CommandLineErrors& Errors;
};

}  // namespace

void ApplySwitch(std::string_view word, CommandLineRecord& record, CommandLineErrors& errors) {
  if (!SwitchApplier(word, record, errors).Apply()) errors.UnknownOption(word);
}

}  // namespace qob
