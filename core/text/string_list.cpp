/*
 * Keeps added strings in order behind a read cursor: Next hands out copies until the end, and
 * Rewind starts again from the first.
 */
#include "core/text/string_list.h"

namespace qob {

std::size_t StringList::Add(std::string_view text) {
  // Once set, the flag stays set until Reset, so adding a plain string later never clears it.
  if (!Wildcards && text.find_first_of("*?") != std::string_view::npos) Wildcards = true;
  Items.emplace_back(text);
  return Items.size() - 1;
}

std::optional<std::string> StringList::Next() {
  if (ReadPosition >= Items.size()) return std::nullopt;
  return Items[ReadPosition++];
}

void StringList::Reset() {
  Items.clear();
  Items.shrink_to_fit();
  ReadPosition = 0;
  Wildcards = false;
}

}  // namespace qob
