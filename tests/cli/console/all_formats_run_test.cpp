// "qob v" and "qob p" on each of the five archive types, made by their own tools (the
// test writer for LHA): the technical listing shows each entry's method as the format
// names it, its stored checksum and its sizes; printing puts the entries' data, and
// nothing else, on standard output, or says that the type's tool cannot print.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "codec/checksum/crc32.h"
#include "tests/cli/console/run_qob.h"
#include "tests/formats/external/reader_listing.h"
#include "tests/formats/lzh/lzh_test_writer.h"

namespace qob::test {
namespace {

const std::string SMALL = "tiny text\n";

std::string Compressible() {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i % 7) + " of a text that repeats\n";
  return text;
}

std::string Crc32Text(const std::string& data) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", Crc32(data));
  return text;
}

// The archive, made in dir from small.txt and big.txt (in that order), by the tools.
using Maker = std::function<std::string(const TempDir& dir)>;

// Runs a tool's command in the folder of the sources.
void InSources(const TempDir& dir, const std::string& command) {
  CommandOutput("cd '" + (dir / "src") + "' && " + command + " >/dev/null 2>&1");
}

void WriteSources(const TempDir& dir) {
  dir.Write("src/small.txt", SMALL);
  dir.Write("src/big.txt", Compressible());
}

struct ExpectedEntry {
  std::string Name;
  std::string Method;
  std::string Crc;
};

struct FormatCase {
  const char* Label;
  Maker Make;
  ExpectedEntry Small;
  ExpectedEntry Big;
  bool PackedSizes;  // whether the format keeps a packed size for each entry
  bool Prints;       // whether qob p can print the type
};

std::vector<FormatCase> Cases() {
  const std::string big = Compressible();
  const auto lzhCrc = [](const std::string& data) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", LzhCrc16(data));
    return std::string(text);
  };
  return {
      {"qob",
       [](const TempDir& dir) {
         WriteSources(dir);
         const std::string archive = dir / "t.qob";
         RunQobIn(dir, "src", {"a", "-m0", archive, "small.txt"});
         RunQobIn(dir, "src", {"a", "-m5", archive, "big.txt"});
         return archive;
       },
       {"small.txt", "Store", Crc32Text(SMALL)},
       {"big.txt", "Best", Crc32Text(big)},
       true,
       true},
      {"zip",
       [](const TempDir& dir) {
         WriteSources(dir);
         InSources(dir, "zip -q -0 ../t.zip small.txt && zip -q -9 ../t.zip big.txt");
         return dir / "t.zip";
       },
       {"small.txt", "Stored", Crc32Text(SMALL)},
       {"big.txt", "Deflated", Crc32Text(big)},
       true,
       true},
      {"cab",
       [](const TempDir& dir) {
         WriteSources(dir);
         InSources(dir, "gcab -cz ../t.cab small.txt big.txt");
         return dir / "t.cab";
       },
       {"small.txt", "MSZIP", "--------"},
       {"big.txt", "MSZIP", "--------"},
       false,
       true},
      {"arj",
       [](const TempDir& dir) {
         WriteSources(dir);
         InSources(dir, "arj a -y -m0 ../t.arj small.txt && arj a -y -m1 ../t.arj big.txt");
         return dir / "t.arj";
       },
       {"small.txt", "Stored", Crc32Text(SMALL)},
       {"big.txt", "Method 1", Crc32Text(big)},
       true,
       false},
      {"lzh",
       [](const TempDir& dir) {
         LzhEntry small;
         small.Name = "small.txt";
         small.Data = SMALL;
         small.Level = 1;
         LzhEntry large = small;
         large.Name = "big.txt";
         large.Data = Compressible();
         large.Level = 2;
         dir.Write("t.lzh", LzhArchive({small, large}));
         return dir / "t.lzh";
       },
       {"small.txt", "-lh0-", lzhCrc(SMALL)},
       {"big.txt", "-lh0-", lzhCrc(big)},
       true,
       true},
  };
}

class AllFormats : public ::testing::TestWithParam<FormatCase> {};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A listed number with its thousands separators taken out.
std::uint64_t Number(const std::string& word) {
  std::string digits;
  for (char c : word)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  return digits.empty() ? 0 : std::stoull(digits);
}

// The entry's two lines: sizes, time, attributes and name; then checksum, method, host,
// version and flags.
void ExpectEntry(const std::vector<std::string>& lines, const ExpectedEntry& expected, std::uint64_t size,
                 bool packedSizes) {
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (!lines[i].ends_with("  " + expected.Name)) continue;
    std::istringstream first(lines[i]);
    std::string unpackedWord, packedWord;
    first >> unpackedWord >> packedWord;
    EXPECT_EQ(Number(unpackedWord), size) << lines[i];
    // A compressed entry is smaller; a stored one as large as its data.
    const std::uint64_t packed = Number(packedWord);
    if (packedSizes) {
      if (expected.Method == "Store" || expected.Method == "Stored" || expected.Method == "-lh0-")
        EXPECT_EQ(packed, size) << lines[i];
      else
        EXPECT_LT(packed, size) << lines[i];
    }
    const std::string& second = lines[i + 1];
    const std::size_t start = second.find_first_not_of(' ');
    ASSERT_NE(start, std::string::npos) << second;
    EXPECT_EQ(second.substr(start, expected.Crc.size() + 2 + expected.Method.size()),
              expected.Crc + "  " + expected.Method)
        << second;
    // The method column ends there: no longer name begins with the expected one.
    const std::size_t after = start + expected.Crc.size() + 2 + expected.Method.size();
    EXPECT_TRUE(after == second.size() || second[after] == ' ') << second;
    return;
  }
  ADD_FAILURE() << "no entry " << expected.Name;
}

TEST_P(AllFormats, TechnicalListingShowsMethodChecksumAndSizes) {
  TempDir dir;
  const std::string archive = GetParam().Make(dir);
  const QobRun run = RunQob(dir, {"v", archive});
  ASSERT_EQ(run.ExitCode, 0) << run.Err << run.Out;
  const std::vector<std::string> lines = Lines(run.Out);
  ExpectEntry(lines, GetParam().Small, SMALL.size(), GetParam().PackedSizes);
  ExpectEntry(lines, GetParam().Big, Compressible().size(), GetParam().PackedSizes);
  EXPECT_NE(run.Out.find("Type " + std::string(1, static_cast<char>(std::toupper(GetParam().Label[0])))),
            std::string::npos)
      << run.Out;
  // Every line fits a terminal of 80 columns.
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
}

TEST_P(AllFormats, PrintPutsOnlyTheEntriesDataOnStandardOutput) {
  TempDir dir;
  const std::string archive = GetParam().Make(dir);
  const QobRun one = RunQob(dir, {"p", archive, "big.txt"});
  const QobRun all = RunQob(dir, {"p", archive});
  if (!GetParam().Prints) {
    EXPECT_EQ(one.ExitCode, 7);
    EXPECT_NE(one.Err.find("The command is not supported for this type of archive"), std::string::npos)
        << one.Err;
    EXPECT_EQ(one.Out, "");
    return;
  }
  EXPECT_EQ(one.ExitCode, 0) << one.Err;
  EXPECT_EQ(one.Out, Compressible());
  EXPECT_EQ(all.ExitCode, 0) << all.Err;
  EXPECT_EQ(all.Out, SMALL + Compressible());
  // Nothing was written beside the archive.
  EXPECT_FALSE(std::filesystem::exists(dir / "big.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "small.txt"));
}

INSTANTIATE_TEST_SUITE_P(Types, AllFormats, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Label); });

}  // namespace
}  // namespace qob::test
