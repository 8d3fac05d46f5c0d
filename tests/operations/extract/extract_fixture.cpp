/*
 * Builds repeatable, compressible filler text for extraction tests, drawing words from a fixed
 * list with a seeded pseudo-random state.
 */
#include "tests/operations/extract/extract_fixture.h"

namespace qob::test {

std::string SampleText(std::size_t size, std::uint32_t seed) {
  static const char* const words[] = {"archive", "volume", "solid", "entry", "header", "folder",
                                      "stream",  "window", "match", "name",  "data",   "block"};
  std::uint32_t state = seed * 2654435761u + 1;
  std::string text;
  while (text.size() < size) {
    state = state * 1664525u + 1013904223u;
    text += words[(state >> 16) % std::size(words)];
    text += (state >> 8) % 9 == 0 ? ".\n" : " ";
  }
  // The last word may overshoot; cut to exactly size bytes.
  text.resize(size);
  return text;
}

}  // namespace qob::test
