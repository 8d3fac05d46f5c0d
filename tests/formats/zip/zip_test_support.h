#pragma once
// What the ZIP tests share: ZIP bytes built field by field (for the cases the tools
// cannot make: damaged, cut, unadjusted, hosts of other systems, sizes over 4 GB), and
// the peers' tools run on the test's files.

#include <cstdint>
#include <string>
#include <vector>

namespace qob::test {

struct ZipFixtureEntry {
  std::string Name{};
  std::string Data{};  // stored as it is
  std::uint8_t Host = 3;
  std::uint8_t VersionMadeBy = 30;
  std::uint16_t Flags = 0;
  std::uint32_t External = 0;
  std::uint32_t DosTime = 0x5A210000;  // 2025-01-01 00:00:00
  std::string Extra{};                 // the same in the local and the central header
  // Sizes written into the headers instead of the data's (0xFFFFFFFF with a Zip64 field).
  std::int64_t HeaderSize = -1;
};

struct ZipFixtureLayout {
  std::string Prefix{};       // a module in front
  bool AdjustOffsets = true;  // offsets count from the file's start, not the ZIP data's
  bool WithDirectory = true;  // central directory and end record
  std::string Comment{};
};

std::string BuildZip(const std::vector<ZipFixtureEntry>& entries, const ZipFixtureLayout& layout = {});

// A 0x5455 field with the modification time.
std::string TimestampField(std::uint32_t utc);

struct ToolRun {
  int ExitCode = -1;
  std::string Out;  // stdout and stderr together
};
// Runs a shell command line in folder.
ToolRun RunTool(const std::string& folder, const std::string& commandLine);
// Whether the program can be found on PATH.
bool HaveTool(const std::string& program);
// The 7-Zip program of this system ("7zz" or "7z"); empty when there is none.
std::string SevenZip();

// Sets a file's (or a link's own) modification time.
void SetModified(const std::string& path, std::int64_t utc);
std::int64_t ModifiedOf(const std::string& path);  // of a link itself
unsigned ModeOf(const std::string& path);          // st_mode of a link itself

}  // namespace qob::test
