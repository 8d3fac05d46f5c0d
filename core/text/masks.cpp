#include "core/text/masks.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text/case.h"
#include "core/text/paths.h"
#include "core/text/utf8.h"

namespace qob {

namespace {

constexpr std::string_view kTemporaryPrefix = "__qob_";

// Matches a mask against a name, character by character. The part after each "*" is tried
// at every later position of the name, so a mask with several stars would take time
// exponential in their number; the result after a star depends only on the star and the
// name position, so it is remembered and each pair is worked out once.
class MaskMatcher {
 public:
  MaskMatcher(std::u32string mask, std::u32string name) : Mask(std::move(mask)), Name(std::move(name)) {
    std::size_t stars = 0;
    for (char32_t c : Mask) stars += c == U'*';
    if (stars < 2) return;  // nothing is tried twice
    StarOrdinal.assign(Mask.size(), 0);
    for (std::size_t i = 0, ordinal = 0; i < Mask.size(); ++i) {
      if (Mask[i] == U'*') StarOrdinal[i] = ordinal++;
    }
    Known.assign(stars * (Name.size() + 1), kUnknown);
  }

  bool Match() { return MatchFrom(0, 0); }

 private:
  static constexpr signed char kUnknown = -1;

  // Mask from m against the name from n.
  bool MatchFrom(std::size_t m, std::size_t n) {
    while (m < Mask.size()) {
      const char32_t c = Mask[m];
      if (c == U'*') return AfterStarRemembered(m, n);
      if (c == U'?') {
        if (n == Name.size()) return false;
      } else if (n < Name.size() && Name[n] == c) {
        // equal characters
      } else if (c == U'.' && n == Name.size()) {
        // A name without a dot matches the same name followed by "." or ".*".
        ++m;
        continue;
      } else {
        return false;
      }
      ++m;
      ++n;
    }
    return n == Name.size();
  }

  bool AfterStarRemembered(std::size_t star, std::size_t n) {
    if (Known.empty()) return AfterStar(star + 1, n);
    signed char& known = Known[StarOrdinal[star] * (Name.size() + 1) + n];
    if (known == kUnknown) known = AfterStar(star + 1, n) ? 1 : 0;
    return known == 1;
  }

  // The rest of the mask from r, which follows a "*", against the name from n.
  bool AfterStar(std::size_t r, std::size_t n) {
    const std::u32string_view rest = std::u32string_view(Mask).substr(r);
    if (rest.empty()) return true;
    if (rest[0] == U'.') {
      if (rest == U".*") return true;
      const std::size_t dot = Name.find(U'.', n);
      if (rest == U".") return dot == std::u32string::npos || dot + 1 == Name.size();
      if (dot != std::u32string::npos) {
        const bool wildRest = rest.find_first_of(U"*?[") != std::u32string_view::npos;
        const bool anotherDot = Name.find(U'.', dot + 1) != std::u32string::npos;
        if (!wildRest && !anotherDot) return rest.substr(1) == std::u32string_view(Name).substr(dot + 1);
        n = dot;
      }
    }
    for (;; ++n) {
      if (MatchFrom(r, n)) return true;
      if (n == Name.size()) return false;
    }
  }

  const std::u32string Mask;
  const std::u32string Name;
  std::vector<std::size_t> StarOrdinal;  // per mask position: which star it is
  std::vector<signed char> Known;        // per star and name position: kUnknown, 0 or 1
};

// The folder and file names of an archive name, without the empty ones around and
// between "\" separators.
std::vector<std::string_view> NameParts(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('\\', start), name.size());
    if (end > start) parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Whether every part of the mask matches the name part in the same place of parts[from, to).
bool PartsMatch(const std::vector<std::string_view>& mask, const std::vector<std::string_view>& parts,
                std::size_t from, std::size_t to) {
  if (to - from != mask.size()) return false;
  for (std::size_t i = 0; i < mask.size(); ++i)
    if (!MatchMask(mask[i], parts[from + i])) return false;
  return true;
}

}  // namespace

bool MatchMask(std::string_view mask, std::string_view name) {
  // Names on Linux differ by case alone (a.txt and A.txt are two files), so a mask
  // selects only the case it was typed in.
  const auto same = [](char32_t c) { return c; };
  return MaskMatcher(DecodeUtf8All(mask, same), DecodeUtf8All(name, same)).Match();
}

bool CompareWithMask(std::string_view mask, std::string_view name, int pathMode, bool recurse) {
  const MaskParts maskParts = SplitMask(mask, true);
  const MaskParts nameParts = SplitMask(name, true);
  if (pathMode == MASK_SAME_FOLDER && maskParts.Path != nameParts.Path) return false;
  if (pathMode == MASK_FOLDER_TREE) {
    if (maskParts.Wildcards || recurse) {
      if (!nameParts.Path.starts_with(maskParts.Path)) return false;
    } else if (maskParts.Path != nameParts.Path) {
      return false;
    }
  }
  if (StartsWithNoCase(nameParts.Name, kTemporaryPrefix)) return false;
  return MatchMask(maskParts.Name, nameParts.Name);
}

bool MatchesExclusion(std::string_view mask, std::string_view name, bool recurse) {
  const std::vector<std::string_view> maskParts = NameParts(mask);
  const std::vector<std::string_view> nameParts = NameParts(name);
  const bool hasFolder = maskParts.size() > 1;
  // A mask from the root names one place; any other folder mask may sit at any depth.
  const bool anchored = mask.starts_with('\\');
  // The name itself and each folder it lies in: leaving out a folder leaves out its tree.
  for (std::size_t depth = 1; depth <= nameParts.size(); ++depth) {
    const std::string_view& part = nameParts[depth - 1];
    const std::size_t end = static_cast<std::size_t>(part.data() - name.data()) + part.size();
    if (CompareWithMask(mask, name.substr(0, end), MASK_FOLDER_TREE, recurse)) return true;
    if (!hasFolder) continue;
    for (std::size_t from = 0; from + maskParts.size() <= depth; ++from) {
      if (PartsMatch(maskParts, nameParts, from, depth)) return true;
      if (anchored) break;
    }
  }
  return false;
}

}  // namespace qob
