#pragma once
// Helpers of the CAB, ARJ and LZH tests: a reader's whole listing of a file, and the
// output of a command run by the shell (fixtures are made and checked with the real
// tools; their names here are the tests' own, never an archive's).

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/interfaces/arc_format.h"

namespace qob::test {

struct Listing {
  bool Recognised = false;
  std::vector<ListItem> Items;
  std::vector<ItemDetails> Details;
  ArchiveInfo Info;
  ReadResult End = READ_END;
};

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bids, opens and reads the file to its end with the reader, as the shell does. A
// reader that does not end within far more reads than the file has bytes fails.
inline Listing ListWith(ArcFormat& reader, const std::string& path) {
  Listing listing;
  const std::string bytes = FileBytes(path);
  const std::span<const std::uint8_t> first(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                            std::min(bytes.size(), FORMAT_DETECT_BYTES));
  if (reader.Bid(first) == BID_NONE || !reader.Open(path, first)) return listing;
  listing.Recognised = true;
  for (std::size_t reads = 0;; ++reads) {
    if (reads > bytes.size() + 1) {
      ADD_FAILURE() << "the reader does not end on " << path;
      break;
    }
    ListItem item;
    ItemDetails details;
    listing.End = reader.ReadItem(item, details);
    if (listing.End != READ_OK) break;
    listing.Items.push_back(item);
    listing.Details.push_back(details);
  }
  reader.Close(listing.Info);
  return listing;
}

// The standard output of a shell command (only the tests' own fixed texts in it).
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    ::pclose(pipe);
  }
  return out;
}

// The listing's "\" made "/", as the tools show names.
inline std::string SlashName(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

inline std::string LocalTimeText(std::int64_t time, const char* format) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

}  // namespace qob::test
