// "qob l" run as a program: volume sets, the times' form, the archive's states in the
// header, headers that fail their checksum; and the signing identity and the signature
// states as the listing and the add command say them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "operations/authenticity/hex_text.h"
#include "operations/authenticity/identity.h"
#include "operations/authenticity/signing.h"
#include "tests/cli/console/run_qob.h"
#include "tests/support/program_bytes.h"

namespace qob::test {
namespace {

bool Contains(const std::string& text, const std::string& fragment) {
  return text.find(fragment) != std::string::npos;
}

int Occurrences(const std::string& text, const std::string& fragment) {
  int count = 0;
  for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
    ++count;
  return count;
}

// The listing's line of the entry with this name; empty when there is none.
std::string LineOf(const std::string& listing, const std::string& name) {
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(start, end - start);
    if (line.size() > name.size() && line.ends_with("  " + name)) return line;
    start = end + 1;
  }
  return {};
}

// Bytes that do not compress, so that a set of small volumes needs several of them.
std::string Noise(std::size_t size) {
  std::string data(size, '\0');
  std::uint32_t state = 2026;
  for (char& byte : data) byte = static_cast<char>((state = state * 1103515245 + 12345) >> 24);
  return data;
}

// 2026-12-17 14:03:10 in local time, as POSIX seconds.
std::time_t KnownLocalTime() {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 17;
  local.tm_hour = 14;
  local.tm_min = 3;
  local.tm_sec = 10;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

class ListingRunTest : public ::testing::Test {
 protected:
  ListingRunTest() {
    Dir.Write("big.bin", Noise(50000));
    Dir.Write("small.txt", "small");
  }

  // A set of 20000-byte volumes holding big.bin over several of them, then small.txt.
  std::vector<std::string> MakeVolumeSet(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments = {"a", "-m0", "-rr-", "-v20000b"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.insert(arguments.end(), {"set.qob", "big.bin", "small.txt"});
    const QobRun add = RunQob(Dir, arguments);
    EXPECT_LE(add.ExitCode, 1) << add.Err;
    std::vector<std::string> volumes;
    for (std::string name = "set.qob"; std::filesystem::exists(Dir / name);
         name = "set.q0" + std::to_string(volumes.size() - 1))
      volumes.push_back(name);
    return volumes;
  }

  TempDir Dir;
};

TEST_F(ListingRunTest, AVolumeSetIsListedWholeFromWhicheverVolumeIsNamed) {
  const std::vector<std::string> volumes = MakeVolumeSet();
  ASSERT_GE(volumes.size(), 3u);
  const std::string total = "Total: 50005 bytes in 2 files";
  const std::string setLine = "Volume set: " + std::to_string(volumes.size()) + " volumes listed, from ";

  const QobRun first = RunQob(Dir, {"l", "set.qob"});
  EXPECT_EQ(first.ExitCode, 0) << first.Err;
  EXPECT_EQ(Occurrences(first.Out, "big.bin"), 1) << first.Out;
  EXPECT_TRUE(Contains(first.Out, "small.txt")) << first.Out;
  EXPECT_TRUE(Contains(first.Out, total)) << first.Out;
  EXPECT_TRUE(Contains(first.Out, setLine + Dir / "set.qob")) << first.Out;
  // The entry over several volumes has its whole sizes: stored, it packs to its size.
  EXPECT_TRUE(LineOf(first.Out, "big.bin").starts_with("          50000           50000  100")) << first.Out;

  const QobRun later = RunQob(Dir, {"l", "set.q00"});
  EXPECT_EQ(later.ExitCode, 0) << later.Err;
  EXPECT_TRUE(Contains(later.Out, total)) << later.Out;
  EXPECT_TRUE(Contains(later.Out, setLine + Dir / "set.qob")) << later.Out;
  EXPECT_TRUE(Contains(later.Out, "The named file is volume 2 of the set")) << later.Out;

  // Without the first volume: what is there, said to be part of a set that starts earlier.
  std::filesystem::remove(Dir / "set.qob");
  const QobRun partial = RunQob(Dir, {"l", "set.q00"});
  EXPECT_EQ(partial.ExitCode, 1) << partial.Err;
  EXPECT_TRUE(Contains(partial.Out, "The set begins in an earlier volume")) << partial.Out;
  EXPECT_TRUE(Contains(partial.Out, "small.txt")) << partial.Out;
}

TEST_F(ListingRunTest, TimesAreIsoUnderTheCLocaleAndWithTiAndTheColumnsStayAligned) {
  const std::time_t known = KnownLocalTime();
  const utimbuf times{known, known};
  ASSERT_EQ(::utime((Dir / "small.txt").c_str(), &times), 0);
  ASSERT_EQ(RunQob(Dir, {"a", "-rr-", "arc.qob", "small.txt"}).ExitCode, 0);
  // The tests run qob with LC_ALL=C, a locale without a date form of its own.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"l", "arc.qob"}, std::vector<std::string>{"l", "-ti", "arc.qob"}}) {
    SCOPED_TRACE(arguments[1]);
    const QobRun list = RunQob(Dir, arguments);
    ASSERT_EQ(list.ExitCode, 0) << list.Err;
    const std::string line = LineOf(list.Out, "small.txt");
    EXPECT_TRUE(Contains(line, "  2026-12-17 14:03  ")) << list.Out;
    const std::size_t header = list.Out.find("Modified");
    ASSERT_NE(header, std::string::npos);
    const std::size_t headerStart = list.Out.rfind('\n', header) + 1;
    const std::string headerLine = list.Out.substr(headerStart, list.Out.find('\n', header) - headerStart);
    // The date starts under "Modified", the name under "Name".
    EXPECT_EQ(line.find("2026"), headerLine.find("Modified")) << list.Out;
    EXPECT_EQ(line.find("small.txt"), headerLine.find("Name")) << list.Out;
  }
}

TEST_F(ListingRunTest, TheHeaderShowsTheArchiveStates) {
  Dir.Write("short.txt", "Made for the listing");
  Dir.Write("long.txt", "First line of a longer comment\nand its second line\n");
  Dir.Write("module.sfx", AsProgram(std::string(1500, 'M')));
  struct Case {
    const char* What;
    std::vector<std::vector<std::string>> Commands;
    std::string Listed;  // the file to list
    std::vector<std::string> Said;
  };
  const Case cases[] = {
      {"plain", {}, "arc.qob", {}},
      {"locked", {{"k", "arc.qob"}}, "arc.qob", {"  Locked: the archive cannot be changed"}},
      {"recovery record",
       {{"rr2", "arc.qob"}},
       "arc.qob",
       {"  Recovery record: ", " bytes (", "% of the data)"}},
      {"short comment", {{"c", "-zshort.txt", "arc.qob"}}, "arc.qob", {"  Comment: Made for the listing\n"}},
      {"long comment",
       {{"c", "-zlong.txt", "arc.qob"}},
       "arc.qob",
       {"  Comment: First line of a longer comment...\n"}},
      {"sfx",
       {{"smodule.sfx", "arc.qob"}},
       "arc.run",
       {"(SFX)", "  SFX module: 1500 bytes; the archive starts at offset 1500"}},
      {"solid", {{"a", "-s", "-rr-", "solid.qob", "small.txt"}}, "solid.qob", {"(solid)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    for (const char* name : {"small.txt", "short.txt", "long.txt", "module.sfx"})
      std::filesystem::copy_file(Dir / name, dir / name);
    ASSERT_EQ(RunQob(dir, {"a", "-rr-", "arc.qob", "small.txt"}).ExitCode, 0);
    for (const std::vector<std::string>& command : c.Commands) {
      const QobRun run = RunQob(dir, command);
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
    }
    const QobRun list = RunQob(dir, {"l", c.Listed});
    EXPECT_EQ(list.ExitCode, 0) << list.Err;
    for (const std::string& fragment : c.Said) EXPECT_TRUE(Contains(list.Out, fragment)) << list.Out;
    // The plain archive has no state lines: its line, an empty line, the columns.
    if (c.Said.empty()) {
      EXPECT_TRUE(Contains(list.Out, "arc.qob\n\n")) << list.Out;
    }
  }
}

// A header that fails its checksum is said by the listing as by the test command, and
// both end with the code of broken data.
TEST_F(ListingRunTest, AHeaderThatFailsItsChecksumIsReported) {
  ASSERT_EQ(RunQob(Dir, {"a", "-rr-", "arc.qob", "small.txt"}).ExitCode, 0);
  std::string bytes = TempDir::Read(Dir / "arc.qob");
  const std::size_t name = bytes.find("small.txt");
  ASSERT_NE(name, std::string::npos);
  bytes[name] = 'S';
  Dir.Write("arc.qob", bytes);
  for (const char* command : {"l", "t"}) {
    SCOPED_TRACE(command);
    const QobRun run = RunQob(Dir, {command, "arc.qob"});
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_TRUE(Contains(run.Err, "File \"Small.txt\" header broken")) << run.Err;
  }
}

// A creator's identity, certified by a verification key that the copy trusts or not.
class SignedListingTest : public ListingRunTest {
 protected:
  SignedListingTest() : Issuer(*GenerateSigningKeyPair()) {}

  std::string ConfigFolder() const { return Dir / ".config/ambrix"; }
  std::string IdentityFile() const { return ConfigFolder() + "/identity"; }

  void WriteIdentity(const std::string& name) {
    std::optional<SigningKeyPair> pair = GenerateSigningKeyPair();
    ASSERT_TRUE(pair);
    CreatorIdentity identity;
    identity.Name = name;
    identity.Certificate = *IssueCertificate(Issuer.Private.View(), name, pair->Public);
    identity.PublicKey = pair->Public;
    identity.PrivateKey = std::move(pair->Private);
    ASSERT_TRUE(SaveIdentity(IdentityFile(), identity));
  }

  void Trust(const std::vector<std::uint8_t>& publicKey) {
    std::filesystem::create_directories(ConfigFolder());
    std::ofstream(SettingsPath(Dir)) << "[General]\nVerificationKey=" << ToHex(publicKey) << "\n";
  }

  SigningKeyPair Issuer;
};

TEST_F(SignedListingTest, TheListingNamesTheSignerAndWhatTheSignatureIsWorth) {
  WriteIdentity("Jane Doe");
  Trust(Issuer.Public);
  ASSERT_EQ(RunQob(Dir, {"a", "-av", "-rr-", "arc.qob", "small.txt"}).ExitCode, 0);
  const std::string signedBytes = TempDir::Read(Dir / "arc.qob");
  struct Case {
    const char* What;
    std::function<void()> Change;
    int ExitCode;
    std::string Listed;
    std::string Said;  // on stderr; empty for nothing
  };
  const std::string untrusted =
      "signed by a key that is not trusted; set General/VerificationKey to trust it";
  const Case cases[] = {
      {"trusted", [] {}, 0, "  Signed by Jane Doe: valid", ""},
      {"another issuer's creator", [&] { Trust(GenerateSigningKeyPair()->Public); }, 1,
       "  Signed by Jane Doe: the key is not trusted", untrusted},
      {"changed after signing",
       [&] {
         std::string bytes = signedBytes;
         bytes[bytes.rfind("Jane Doe")] = 'B';
         Dir.Write("arc.qob", bytes);
       },
       1, "  Signed by Bane Doe: invalid or broken", "Invalid or broken authenticity information"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Trust(Issuer.Public);
    Dir.Write("arc.qob", signedBytes);
    c.Change();
    const QobRun list = RunQob(Dir, {"l", "arc.qob"});
    EXPECT_EQ(list.ExitCode, c.ExitCode) << list.Err;
    EXPECT_TRUE(Contains(list.Out, c.Listed)) << list.Out;
    if (!c.Said.empty()) {
      EXPECT_EQ(Occurrences(list.Err, c.Said), 1) << list.Err;
    }
    // Each is said for what it is, never as the other.
    EXPECT_EQ(Contains(list.Err, "Invalid or broken"), c.Said == "Invalid or broken authenticity information")
        << list.Err;
    EXPECT_EQ(Contains(list.Err, untrusted), c.Said == untrusted) << list.Err;
  }
  // -av- skips the check: the block is only said to be there.
  Dir.Write("arc.qob", signedBytes);
  const QobRun skipped = RunQob(Dir, {"l", "-av-", "arc.qob"});
  EXPECT_EQ(skipped.ExitCode, 0);
  EXPECT_TRUE(Contains(skipped.Out, "  Signed: not checked")) << skipped.Out;
}

TEST_F(SignedListingTest, AnUnusableIdentityIsSaidOnceForTheWholeSet) {
  struct Case {
    const char* What;
    std::function<void()> Prepare;
    std::string Said;
  };
  const Case cases[] = {
      {"no identity", [] {}, "No identity file " + IdentityFile() + ": nothing is signed"},
      {"loose permissions",
       [&] {
         WriteIdentity("Jane Doe");
         ASSERT_EQ(::chmod(IdentityFile().c_str(), 0644), 0);
       },
       IdentityFile() +
           ": permissions too open (mode 0644): others may read the private key; run chmod 600 " +
           IdentityFile()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::filesystem::remove_all(ConfigFolder());
    for (const char* volume : {"set.qob", "set.q00", "set.q01", "set.q02", "set.q03"})
      std::filesystem::remove(Dir / volume);
    c.Prepare();
    std::vector<std::string> arguments = {"a", "-av", "-m0", "-rr-", "-v20000b", "set.qob", "big.bin"};
    const QobRun add = RunQob(Dir, arguments);
    EXPECT_EQ(add.ExitCode, 1) << add.Err;
    EXPECT_EQ(Occurrences(add.Err, c.Said), 1) << add.Err;
    EXPECT_FALSE(Contains(add.Err, "Permission denied")) << add.Err;
    ASSERT_TRUE(std::filesystem::exists(Dir / "set.q00"));
    // The set itself is made, unsigned.
    EXPECT_FALSE(Contains(RunQob(Dir, {"l", "set.qob"}).Out, "Signed")) << c.What;
  }
}

}  // namespace
}  // namespace qob::test
