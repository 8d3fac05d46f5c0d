// qob on cabinets, ARJ and LHA archives through the tools that handle them: listing,
// extraction with and without folders and testing give what the tools give themselves;
// long name lists take several runs; the tool's failure, a missing tool and a command
// the tool cannot do each say so; and names from an archive can neither run a command
// nor put a file outside the destination.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "codec/checksum/crc32.h"
#include "core/bytes/little_endian.h"
#include "tests/cli/console/run_qob.h"
#include "tests/formats/external/reader_listing.h"
#include "tests/formats/lzh/lzh_test_writer.h"

namespace qob::test {
namespace {

namespace fs = std::filesystem;

enum class Kind { Cab, Arj, Lzh };

const char* Extension(Kind kind) {
  return kind == Kind::Cab ? "cab" : kind == Kind::Arj ? "arj" : "lzh";
}

using Files = std::map<std::string, std::string>;  // name ("/" between folders) -> content

// Every file below a folder, by its name relative to it.
Files FilesBelow(const std::string& folder) {
  Files files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = TempDir::Read(entry.path().string());
  return files;
}

// Stand-in names of the same length as the wanted ones, which the tools take without
// question; the archive is then patched to the wanted names.
std::string StandIn(std::size_t index, std::size_t length) {
  std::string name(length, 'p');
  name.replace(length - 3, 3, std::to_string(100 + index));
  return name;
}

// An archive of the files made with the type's tool (the test writer for LHA). Names
// that the tools would not take as they are (hostile ones) go in as stand-ins and are
// patched in afterwards; every name must be at least 4 bytes long.
std::string MakeArchive(const TempDir& dir, Kind kind,
                        const std::vector<std::pair<std::string, std::string>>& files,
                        const std::string& name = "t") {
  const std::string archive = dir / (name + "." + Extension(kind));
  if (kind == Kind::Lzh) {
    std::vector<LzhEntry> entries;
    for (const auto& [entryName, content] : files) {
      const std::size_t slash = entryName.rfind('/');
      LzhEntry entry;
      entry.Level = 2;
      entry.Name = slash == std::string::npos ? entryName : entryName.substr(slash + 1);
      entry.Folder = slash == std::string::npos ? "" : entryName.substr(0, slash);
      entry.Data = content;
      entries.push_back(entry);
    }
    dir.Write(name + ".lzh", LzhArchive(entries));
    return archive;
  }
  const std::string src = dir / ("src-" + name);
  std::string arguments;
  for (std::size_t i = 0; i < files.size(); ++i) {
    dir.Write("src-" + name + "/" + StandIn(i, files[i].first.size()), files[i].second);
    arguments += " " + StandIn(i, files[i].first.size());
  }
  const std::string tool = kind == Kind::Cab ? "gcab -c '" + archive + "'" : "arj a -y '" + archive + "'";
  CommandOutput("cd '" + src + "' && " + tool + arguments + " >/dev/null 2>&1");
  std::string bytes = FileBytes(archive);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string standIn = StandIn(i, files[i].first.size());
    const std::size_t at = bytes.find(standIn);
    if (at == std::string::npos) {
      ADD_FAILURE() << "no " << standIn << " in " << archive;
      continue;
    }
    std::string wanted = files[i].first;
    if (kind == Kind::Cab) std::replace(wanted.begin(), wanted.end(), '/', '\\');
    bytes.replace(at, wanted.size(), wanted);
    if (kind == Kind::Arj) {
      // The entry's basic header ends with its CRC-32.
      const std::size_t header = bytes.rfind("\x60\xEA", at);
      auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
      const std::uint16_t size = LoadLE16(data + header + 2);
      StoreLE32(data + header + 4 + size, Crc32(data + header + 4, size));
    }
  }
  dir.Write(name + "." + Extension(kind), bytes);
  return archive;
}

const std::vector<std::pair<std::string, std::string>> PLAIN_FILES = {
    {"top.txt", "at the top\n"},
    {"dir1/inner.txt", "one folder down\n"},
    {"dir1/dir2/deep.bin", std::string(2000, 'd')},
};

// The tool's own extraction of the archive into a new folder.
Files ToolExtraction(const TempDir& dir, Kind kind, const std::string& archive) {
  const std::string folder = dir / ("by-tool-" + std::string(Extension(kind)));
  fs::create_directories(folder);
  const std::string command = kind == Kind::Cab   ? "cabextract -q '" + archive + "'"
                              : kind == Kind::Arj ? "arj x -y '" + archive + "'"
                                                  : "lha xfq2 '" + archive + "'";
  CommandOutput("cd '" + folder + "' && " + command + " >/dev/null 2>&1");
  return FilesBelow(folder);
}

class ExternalRun : public ::testing::TestWithParam<Kind> {};

TEST_P(ExternalRun, ExtractsAndTestsAsTheToolDoes) {
  TempDir dir;
  // arj keeps the folders it is given on its command line; the files go in as they are.
  std::string archive;
  if (GetParam() == Kind::Arj) {
    for (const auto& [name, content] : PLAIN_FILES) dir.Write("tree/" + name, content);
    archive = dir / "t.arj";
    CommandOutput("cd '" + (dir / "tree") + "' && arj a -r -y '" + archive + "' '*' >/dev/null 2>&1");
  } else {
    archive = MakeArchive(dir, GetParam(), PLAIN_FILES);
  }
  const Files byTool = ToolExtraction(dir, GetParam(), archive);
  ASSERT_EQ(byTool.size(), PLAIN_FILES.size());

  const QobRun withPaths = RunQob(dir, {"x", archive, "out/"});
  EXPECT_EQ(withPaths.ExitCode, 0) << withPaths.Err;
  EXPECT_EQ(FilesBelow(dir / "out"), byTool);

  const QobRun flat = RunQob(dir, {"e", archive, "flat/"});
  EXPECT_EQ(flat.ExitCode, 0) << flat.Err;
  Files expectedFlat;
  for (const auto& [name, content] : byTool) expectedFlat[fs::path(name).filename().string()] = content;
  EXPECT_EQ(FilesBelow(dir / "flat"), expectedFlat);

  // One name picked: only that file.
  const QobRun picked = RunQob(dir, {"x", archive, "picked/", "dir1/inner.txt"});
  EXPECT_EQ(picked.ExitCode, 0) << picked.Err;
  EXPECT_EQ(FilesBelow(dir / "picked"), (Files{{"dir1/inner.txt", "one folder down\n"}}));

  const QobRun test = RunQob(dir, {"t", archive});
  EXPECT_EQ(test.ExitCode, 0) << test.Err;
  EXPECT_NE(test.Out.find("No errors"), std::string::npos) << test.Out;

  const QobRun listing = RunQob(dir, {"l", archive});
  EXPECT_EQ(listing.ExitCode, 0) << listing.Err;
  for (const auto& [name, content] : PLAIN_FILES)
    EXPECT_NE(listing.Out.find(fs::path(name).filename().string()), std::string::npos) << listing.Out;
}

// "..", absolute names, spaces and shell characters: each name reaches the tool as one
// argument, nothing runs, and every file lands inside the destination.
TEST_P(ExternalRun, HostileNamesStayNamesAndInsideTheDestination) {
  TempDir dir;
  const std::string outside = dir / "abs-target";
  const std::vector<std::pair<std::string, std::string>> hostile = {
      {"../../escaped.txt", "dots\n"},  {outside.substr(1) + "/abs.txt", "absolute\n"},
      {"with space.txt", "space\n"},    {"$(touch made-by-shell)", "command\n"},
      {"; rm -rf keep", "semicolon\n"}, {"wild/*", "star\n"},
  };
  std::vector<std::pair<std::string, std::string>> files = hostile;
  // The absolute name: the leading "/" patched in as a name part of its own.
  files[1].first = "/" + files[1].first;
  const std::string archive = MakeArchive(dir, GetParam(), files);
  dir.Write("keep/precious.txt", "still here\n");
  fs::create_directories(dir / "work");

  const QobRun all = RunQobIn(dir, "work", {"x", archive, "out/"});
  const QobRun named = RunQobIn(
      dir, "work",
      {"x", archive, "named/", "$(touch made-by-shell)", "; rm -rf keep", "with space.txt", "wild/*"});
  EXPECT_LE(all.ExitCode, 1) << all.Err;
  EXPECT_LE(named.ExitCode, 1) << named.Err;

  EXPECT_EQ(TempDir::Read(dir / "keep/precious.txt"), "still here\n");
  EXPECT_FALSE(fs::exists(outside));
  for (const std::string& place : {dir / "escaped.txt", dir / "work/escaped.txt", dir / "made-by-shell",
                                   dir / "work/made-by-shell", dir / "work/out/made-by-shell"})
    EXPECT_FALSE(fs::exists(place)) << place;
  // Nothing but the destinations appeared in the folder qob ran in.
  std::vector<std::string> inWork;
  for (const auto& entry : fs::directory_iterator(dir / "work"))
    inWork.push_back(entry.path().filename().string());
  std::sort(inWork.begin(), inWork.end());
  EXPECT_EQ(inWork, (std::vector<std::string>{"named", "out"}));

  const Files out = FilesBelow(dir / "work/out");
  EXPECT_EQ(out.at("with space.txt"), "space\n");
  EXPECT_EQ(out.at("$(touch made-by-shell)"), "command\n");
  EXPECT_EQ(out.at("; rm -rf keep"), "semicolon\n");
  EXPECT_EQ(out.at("wild/*"), "star\n");
  const Files named_ = FilesBelow(dir / "work/named");
  EXPECT_EQ(named_.count("$(touch made-by-shell)"), 1u);
  EXPECT_EQ(named_.count("; rm -rf keep"), 1u);
  EXPECT_EQ(named_.count("with space.txt"), 1u);
  EXPECT_EQ(named_.count("wild/*"), 1u);
}

// A tool that is not installed is named with the package that brings it.
TEST_P(ExternalRun, MissingToolNamesItsPackage) {
  TempDir dir;
  const std::string archive = MakeArchive(dir, GetParam(), PLAIN_FILES);
  fs::create_directories(dir / "empty-bin");
  const char* path = std::getenv("PATH");
  const std::string savedPath = path ? path : "";
  ::setenv("PATH", (dir / "empty-bin").c_str(), 1);
  const QobRun run = RunQob(dir, {"t", archive});
  ::setenv("PATH", savedPath.c_str(), 1);
  const std::map<Kind, std::string> message = {
      {Kind::Cab, "cabextract is not installed (Debian package cabextract)"},
      {Kind::Arj, "arj is not installed (Debian package arj)"},
      {Kind::Lzh, "lha is not installed (Debian package lhasa)"},
  };
  EXPECT_EQ(run.ExitCode, 6);
  EXPECT_NE(run.Err.find(message.at(GetParam())), std::string::npos) << run.Err;
  EXPECT_EQ(run.Out.find("No errors"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, ExternalRun, ::testing::Values(Kind::Cab, Kind::Arj, Kind::Lzh),
                         [](const auto& info) { return std::string(Extension(info.param)); });

// cabextract takes one name a run: 200 names are 200 runs, and every file arrives.
TEST(ExternalRunCab, TwoHundredNamesOverSeveralRuns) {
  TempDir dir;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> arguments = {"x", "", "out/"};
  for (int i = 0; i < 200; ++i) {
    files.push_back({"file" + std::to_string(1000 + i) + ".txt", "content " + std::to_string(i) + "\n"});
    arguments.push_back(files.back().first);
  }
  arguments[1] = MakeArchive(dir, Kind::Cab, files);
  const QobRun run = RunQob(dir, arguments);
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  const Files out = FilesBelow(dir / "out");
  ASSERT_EQ(out.size(), 200u);
  for (const auto& [name, content] : files) EXPECT_EQ(out.at(name), content);
}

// A tool that exits with 1 (cabextract on broken data) is "Archiver returned exit code 1".
TEST(ExternalRunCab, ToolFailureIsReportedWithItsExitCode) {
  TempDir dir;
  const std::string archive = MakeArchive(dir, Kind::Cab, {{"data.bin", std::string(4000, 'z')}});
  std::string bytes = FileBytes(archive);
  for (std::size_t i = bytes.size() - 20; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  dir.Write("t.cab", bytes);
  const QobRun run = RunQob(dir, {"t", archive});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_NE(run.Err.find("Archiver returned exit code 1"), std::string::npos) << run.Err;
  EXPECT_EQ(run.Out.find("No errors"), std::string::npos);
}

// What the tools cannot do is refused with "not supported" and the user error.
TEST(ExternalRunCommands, UnsupportedCommandsAreRefused) {
  TempDir dir;
  const std::string cab = MakeArchive(dir, Kind::Cab, PLAIN_FILES);
  const std::string lzh = MakeArchive(dir, Kind::Lzh, PLAIN_FILES);
  dir.Write("comment.txt", "a comment\n");
  const std::vector<std::vector<std::string>> commands = {
      {"d", cab, "top.txt"}, {"c", cab, "-z" + (dir / "comment.txt")}, {"s", cab},
      {"d", lzh, "top.txt"}, {"c", lzh, "-z" + (dir / "comment.txt")}, {"s", lzh},
  };
  for (const std::vector<std::string>& command : commands) {
    const std::string before = FileBytes(command[1]);
    const QobRun run = RunQob(dir, command);
    EXPECT_EQ(run.ExitCode, 7) << command[0] << " " << command[1];
    EXPECT_NE(run.Err.find("The command is not supported for this type of archive"), std::string::npos)
        << run.Err;
    EXPECT_EQ(FileBytes(command[1]), before);
  }
}

// ARJ archives are also changed: an entry deleted, the comment set, made self-extracting.
TEST(ExternalRunCommands, ArjDeleteCommentAndSfx) {
  TempDir dir;
  const std::string archive =
      MakeArchive(dir, Kind::Arj, {{"keep.txt", "kept\n"}, {"gone.txt", "deleted\n"}});
  const QobRun deleted = RunQob(dir, {"d", archive, "gone.txt"});
  EXPECT_EQ(deleted.ExitCode, 0) << deleted.Err;
  const QobRun afterDelete = RunQob(dir, {"l", archive});
  EXPECT_NE(afterDelete.Out.find("keep.txt"), std::string::npos);
  EXPECT_EQ(afterDelete.Out.find("gone.txt"), std::string::npos) << afterDelete.Out;

  dir.Write("comment.txt", "set by qob\n");
  const QobRun commented = RunQob(dir, {"c", archive, "-z" + (dir / "comment.txt")});
  EXPECT_EQ(commented.ExitCode, 0) << commented.Err;
  const QobRun written = RunQob(dir, {"cw", archive, dir / "back.txt"});
  EXPECT_EQ(written.ExitCode, 0) << written.Err;
  EXPECT_EQ(TempDir::Read(dir / "back.txt"), "set by qob\n");

  const QobRun sfx = RunQob(dir, {"s", archive});
  EXPECT_EQ(sfx.ExitCode, 0) << sfx.Err;
  EXPECT_EQ(FileBytes(archive).substr(0, 4),
            "\x7F"
            "ELF");
  const QobRun extracted = RunQob(dir, {"x", archive, "out/"});
  EXPECT_EQ(extracted.ExitCode, 0) << extracted.Err;
  EXPECT_EQ(FilesBelow(dir / "out"), (Files{{"keep.txt", "kept\n"}}));
}

}  // namespace
}  // namespace qob::test
