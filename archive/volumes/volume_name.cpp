/*
 * Computes the names in a volume set. FileNamePart isolates the part after the last slash, and
 * AdvanceVolumeName rewrites that part's extension, handing numeric ones to CountUp.
 */
#include "archive/volumes/volume_name.h"

#include "core/text/case.h"

namespace qob {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Counts the extension up by one from its third character.
void CountUp(std::string& extension) {
  // Only indexes 2 and 1 are counted in the loop, so the extension needs at least three
  // characters: "q09" becomes "q10".
  for (std::size_t at = 2; at > 0; --at) {
    if (extension[at] != '9') {
      ++extension[at];
      return;
    }
    extension[at] = '0';
  }
  // The carry reaches the first character: q99 -> r00, 999 -> A00.
  extension[0] = extension[0] == '9' ? 'A' : static_cast<char>(extension[0] + 1);
}

}  // namespace

std::string_view FileNamePart(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool IsSelfExtractingExtension(std::string_view extension) {
  return CompareNoCase(extension, SFX_EXTENSION) == 0 || CompareNoCase(extension, "exe") == 0;
}

std::string AdvanceVolumeName(std::string_view name) {
  std::string_view fileName = FileNamePart(name);
  std::size_t dot = fileName.rfind('.');
  std::string base(name);
  std::string extension;
  if (dot == std::string_view::npos) {
    extension = "qob";
  } else {
    std::size_t extensionStart = name.size() - fileName.size() + dot + 1;
    extension = std::string(name.substr(extensionStart));
    base.resize(extensionStart - 1);
  }

  if (extension.empty() || IsSelfExtractingExtension(extension)) extension = "qob";
  // A non-numeric extension restarts as its first character plus "00". So "arc.qob" and "arc" both
  // become "arc.q00", and "arc.q00" becomes "arc.q01".
  if (extension.size() >= 3 && IsDigit(extension[1]) && IsDigit(extension[2])) {
    CountUp(extension);
  } else {
    extension.resize(1);
    extension += "00";
  }
  return base + "." + extension;
}

}  // namespace qob
