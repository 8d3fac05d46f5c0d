/*
 * Builds ZIP archives byte by byte for the listing tests and wraps a few POSIX calls for tests
 * that drive outside tools. BuildZip writes each entry's local header and stored data into the
 * output while collecting its central header in a second string, then appends that directory and
 * an end record. Layout options put a prefix in front, drop the directory, or make offsets count
 * from the ZIP data. RunTool runs a shell line through popen, and HaveTool and SevenZip build on
 * it; the last three helpers act on a link itself.
 */
#include "tests/formats/zip/zip_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <array>
#include <cstdio>

#include "core/bytes/little_endian.h"

namespace qob::test {

namespace {

// Writes the low byte first and drops bits above 16; U32 writes two halves low first, so
// 0x02014B50 becomes "PK\x01\x02", the bytes the listing test searches for.
void U16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void U32(std::string& out, std::uint32_t v) {
  U16(out, v & 0xFFFF);
  U16(out, v >> 16);
}

}  // namespace

std::string TimestampField(std::uint32_t utc) {
  std::string field;
  U16(field, 0x5455);
  U16(field, 5);
  field += '\x01';
  U32(field, utc);
  return field;
}

std::string BuildZip(const std::vector<ZipFixtureEntry>& entries, const ZipFixtureLayout& layout) {
  std::string out = layout.Prefix;
  // With AdjustOffsets false, the prefix length is subtracted so offsets count from the ZIP data:
  // behind a 3000-byte prefix the first local header is recorded as 0 rather than 3000.
  const std::uint32_t base = layout.AdjustOffsets ? 0 : static_cast<std::uint32_t>(layout.Prefix.size());
  std::string central;
  for (const ZipFixtureEntry& e : entries) {
    // Taken before the local header is written, so the offset points at its signature.
    const auto offset = static_cast<std::uint32_t>(out.size()) - base;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.Data.data()), static_cast<uInt>(e.Data.size())));
    // A HeaderSize of zero or more replaces both size fields while e.Data is still written, so
    // headers can claim sizes the data does not have.
    const auto size = e.HeaderSize >= 0 ? static_cast<std::uint32_t>(e.HeaderSize)
                                        : static_cast<std::uint32_t>(e.Data.size());
    U32(out, 0x04034B50);
    U16(out, 20);
    U16(out, e.Flags);
    U16(out, 0);  // stored
    U32(out, e.DosTime);
    U32(out, crc);
    U32(out, size);
    U32(out, size);
    U16(out, static_cast<std::uint32_t>(e.Name.size()));
    U16(out, static_cast<std::uint32_t>(e.Extra.size()));
    out += e.Name + e.Extra + e.Data;

    U32(central, 0x02014B50);
    // Made-by is two bytes: the version, then the host.
    central += static_cast<char>(e.VersionMadeBy);
    central += static_cast<char>(e.Host);
    U16(central, 20);
    U16(central, e.Flags);
    U16(central, 0);
    U32(central, e.DosTime);
    U32(central, crc);
    U32(central, size);
    U32(central, size);
    U16(central, static_cast<std::uint32_t>(e.Name.size()));
    U16(central, static_cast<std::uint32_t>(e.Extra.size()));
    // File comment length, disk number start and internal attributes, all zero.
    U16(central, 0);
    U16(central, 0);
    U16(central, 0);
    U32(central, e.External);
    U32(central, offset);
    central += e.Name + e.Extra;
  }
  // Without a directory the output ends after the last entry's data.
  if (!layout.WithDirectory) return out;
  const auto centralOffset = static_cast<std::uint32_t>(out.size()) - base;
  out += central;
  U32(out, 0x06054B50);
  // Both disk numbers are zero.
  U32(out, 0);
  U16(out, static_cast<std::uint32_t>(entries.size()));
  U16(out, static_cast<std::uint32_t>(entries.size()));
  U32(out, static_cast<std::uint32_t>(central.size()));
  U32(out, centralOffset);
  // The comment length is 16 bits, so a 40000-byte comment still fits.
  U16(out, static_cast<std::uint32_t>(layout.Comment.size()));
  out += layout.Comment;
  return out;
}

ToolRun RunTool(const std::string& folder, const std::string& commandLine) {
  ToolRun run;
  const std::string full = "cd '" + folder + "' && " + commandLine + " 2>&1";
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  std::size_t got;
  while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.Out.append(buffer.data(), got);
  const int status = pclose(pipe);
  // ExitCode stays -1 when popen fails or the process ends by a signal.
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool HaveTool(const std::string& program) {
  // command -v exits with 0 only when the program is found.
  return RunTool("/", "command -v " + program + " >/dev/null").ExitCode == 0;
}

std::string SevenZip() {
  if (HaveTool("7zz")) return "7zz";
  if (HaveTool("7z")) return "7z";
  return {};
}

void SetModified(const std::string& path, std::int64_t utc) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(utc);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::int64_t ModifiedOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

unsigned ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

}  // namespace qob::test
