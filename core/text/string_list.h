#pragma once
// An ordered list of strings with a read cursor: the file arguments, masks and archive
// names an operation works through. It remembers whether any added string holds a
// wildcard so that callers can choose between a direct lookup and a folder scan.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qob {

class StringList {
public:
  // Appends a copy of text and returns its index.
  std::size_t Add(std::string_view text);

  // The string at the read position, which then moves past it; nullopt at the end.
  std::optional<std::string> Next();

  void Rewind() { ReadPosition = 0; }
  std::size_t Count() const { return Items.size(); }
  bool HasWildcards() const { return Wildcards; }
  bool Empty() const { return Items.empty(); }

  // Frees every string and clears the flags.
  void Reset();

  const std::vector<std::string>& All() const { return Items; }
  const std::string& operator[](std::size_t index) const { return Items[index]; }

private:
  std::vector<std::string> Items;
  std::size_t ReadPosition = 0;
  bool Wildcards = false;
};

}  // namespace qob
