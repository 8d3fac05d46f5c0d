// Each switch's effect on the record and on the command data an operation reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/command_line/test_helpers.h"

namespace qob {
namespace {

using test::Converted;
using test::Messages;
using test::ParseAndConvert;

// Every switch list is placed after this archive word, so each case is parsed as a full "a"
// command with one archive.
const std::string kArchive = "/nonexistent-qob-test/arc.qob";

// The command line "a <archive> <switches>" (or the given command).
Converted WithSwitches(const std::vector<std::string>& switches, const std::string& command = "a") {
  std::vector<std::string> words = {command, kArchive};
  words.insert(words.end(), switches.begin(), switches.end());
  return ParseAndConvert(words);
}

// Each case pairs a switch list with a check; the loop first requires that the list produced no
// error message at all, then runs the check on both the parsed record and the converted data.
TEST(SwitchTest, EachSwitchReachesTheCommandData) {
  using Check = std::function<void(const Converted&)>;
  struct Case {
    std::vector<std::string> switches;
    Check check;
  };
  const Case cases[] = {
      {{},
       [](const Converted& c) {
         // With no switches and value-initialized CommandDefaults, these are the baseline values:
         // method 3, a 262144-byte dictionary, overwrite asking, and volumes, solid mode, recovery
         // sectors, self-extraction and comment all off.
         EXPECT_EQ(c.Cmd.Method, 3);
         EXPECT_EQ(c.Cmd.Dictionary, 262144u);
         EXPECT_EQ(c.Cmd.OverwriteMode, OVERWRITE_ASK);
         EXPECT_EQ(c.Cmd.VolumesOn, 0);
         EXPECT_EQ(c.Cmd.SolidFlags, 0u);
         EXPECT_EQ(c.Cmd.RecoverySectors, 0);
         EXPECT_EQ(c.Cmd.SfxWanted, 0);
         EXPECT_TRUE(c.Cmd.CommentFile.empty());
       }},
      {{"-ac"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.ResetArchiveAttribute, 1); }},
      {{"-agYYYY-MM-dd"},
       [](const Converted& c) {
         EXPECT_EQ(c.Cmd.NameByDate, 1);
         EXPECT_EQ(c.Cmd.DatePattern, "YYYY-MM-dd");
       }},
      {{"-ag"},
       [](const Converted& c) {
         EXPECT_EQ(c.Cmd.NameByDate, 1);
         // A bare -ag still turns naming by date on; only the pattern stays empty.
         EXPECT_EQ(c.Cmd.DatePattern, "");
       }},
      {{"-ao"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.ArchiveAttrOnly, 1); }},
      {{"-ol"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.StoreLinks, 1); }},
      {{"-apDocs/Old/"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.ArchivePathPrefix, "Docs\\Old"); }},
      {{"-as"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.Synchronize, 1); }},
      {{"-av"},
       [](const Converted& c) {
         EXPECT_EQ(c.Cmd.AddAuthenticity, 1);
         EXPECT_EQ(c.Cmd.SkipAuthenticityTest, 0);
       }},
      {{"-av-"},
       [](const Converted& c) {
         // The off form does more than leave the default: it clears AddAuthenticity and also sets
         // SkipAuthenticityTest, which -av leaves at 0.
         EXPECT_EQ(c.Cmd.AddAuthenticity, 0);
         EXPECT_EQ(c.Cmd.SkipAuthenticityTest, 1);
       }},
      {{"-cu"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.NameCase, NAMECASE_UPPER); }},
      {{"-cu", "-cl"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.NameCase, NAMECASE_LOWER); }},
      {{"-df"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.Command, CommandKind::Move); }},
      {{"-dh"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.OpenShared, 1); }},
      {{"-ds"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.NoSolidSort, 1); }},
      {{"-ep"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.PathMode, PATHS_NONE); }},
      {{"-EP1"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.PathMode, PATHS_NO_BASE); }},
      {{"-f"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.FreshenOnly, 1); }},
      {{"-u"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.UpdateOnly, 1); }},
      {{"-iwhatever"}, [](const Converted& c) { EXPECT_TRUE(c.Parsed.Errors.empty()); }},
      {{"-kb"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.KeepBrokenFiles, 1); }},
      {{"-m0"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.Method, 0); }},
      {{"-m5"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.Method, 5); }},
      {{"-md64"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.Dictionary, 65536u); }},
      // Rounded down to a multiple of 64 KB.
      {{"-md100"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.Dictionary, 65536u); }},
      {{"-md512"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.Dictionary, 524288u); }},
      // A size the compressor has not becomes the largest it has; sizes above the
      // largest step stop at 1984 KB.
      {{"-md600"},
       [](const Converted& c) {
         // The record keeps 600 floored to 9 × 64 = 576 KB; the command data gets 1048576 bytes
         // instead.
         EXPECT_EQ(c.Parsed.Record.Dictionary, 576u * 1024);
         EXPECT_EQ(c.Cmd.Dictionary, 1048576u);
       }},
      {{"-md3000"},
       [](const Converted& c) {
         // 3000 KB stops at 1984 KB, which is 31 × 64, in the record, and again becomes 1048576
         // bytes in the command data.
         EXPECT_EQ(c.Parsed.Record.Dictionary, 1984u * 1024);
         EXPECT_EQ(c.Cmd.Dictionary, 1048576u);
       }},
      {{"-mda"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.Dictionary, 65536u); }},
      {{"-mdE"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.Dictionary, 1048576u); }},
      {{"-mm"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.Multimedia, MULTIMEDIA_AUTO); }},
      {{"-MMF"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.Multimedia, MULTIMEDIA_FORCED); }},
      {{"-mm-"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.Multimedia, MULTIMEDIA_OFF); }},
      {{"-mt1"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.Threads, 1); }},
      {{"-MT64"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.Threads, 64); }},
      {{"-mt3", "-m5"},
       [](const Converted& c) {
         // -mt and -m are read independently: giving both keeps each value.
         EXPECT_EQ(c.Cmd.Threads, 3);
         EXPECT_EQ(c.Cmd.Method, 5);
       }},
      {{"-o+"},
       [](const Converted& c) {
         EXPECT_EQ(c.Cmd.OverwriteMode, OVERWRITE_ALL);
         // -o+ sets both the overwrite mode and the YesToAll answer, leaving NoToAll false.
         EXPECT_TRUE(c.Answers.YesToAll);
         EXPECT_FALSE(c.Answers.NoToAll);
       }},
      {{"-o+", "-o-"},
       [](const Converted& c) {
         // A later -o- replaces all three: mode skip, YesToAll cleared and NoToAll set.
         EXPECT_EQ(c.Cmd.OverwriteMode, OVERWRITE_SKIP);
         EXPECT_FALSE(c.Answers.YesToAll);
         EXPECT_TRUE(c.Answers.NoToAll);
       }},
      {{"-pSe cret"},
       [](const Converted& c) {
         // The value is taken whole, space included, because the switch and its password arrive as
         // one word.
         EXPECT_EQ(c.Cmd.Password, "Se cret");
         EXPECT_FALSE(c.Parsed.Record.AskPassword);
       }},
      {{"-p"},
       [](const Converted& c) {
         // A bare -p leaves Password empty and sets AskPassword, so the password is asked for
         // later.
         EXPECT_TRUE(c.Parsed.Record.AskPassword);
         EXPECT_TRUE(c.Cmd.Password.empty());
       }},
      {{"-r"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.RecurseMode, RECURSE_ALWAYS); }},
      {{"-r0"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.RecurseMode, RECURSE_WILDCARDS); }},
      {{"-r", "-r-"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.RecurseMode, RECURSE_OFF); }},
      {{"-rr"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.RecoverySectors, -1); }},
      {{"-rr8"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.RecoverySectors, 8); }},
      {{"-s"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.SolidFlags, SOLID_ON); }},
      {{"-s10"},
       [](const Converted& c) {
         EXPECT_EQ(c.Cmd.SolidFlags, SOLID_ON | SOLID_EVERY_N);  // groups mean solid
         EXPECT_EQ(c.Cmd.SolidGroupSize, 10);
       }},
      {{"-se"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.SolidFlags, SOLID_ON | SOLID_PER_EXTENSION); }},
      {{"-sv"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.SolidFlags, SOLID_ON | SOLID_PER_VOLUME); }},
      {{"-s", "-se", "-sv"},
       [](const Converted& c) {
         // Solid flags from separate switches accumulate rather than replace one another; -s-
         // clears them all, and a later -se sets SOLID_ON again along with its own flag.
         EXPECT_EQ(c.Cmd.SolidFlags, SOLID_ON | SOLID_PER_EXTENSION | SOLID_PER_VOLUME);
       }},
      {{"-s", "-s-"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.SolidFlags, 0u); }},
      {{"-s-", "-se"},
       [](const Converted& c) { EXPECT_EQ(c.Cmd.SolidFlags, SOLID_ON | SOLID_PER_EXTENSION); }},
      {{"-sfx"},
       [](const Converted& c) {
         EXPECT_EQ(c.Cmd.SfxWanted, 1);
         EXPECT_EQ(c.Cmd.SfxModule, "");
         EXPECT_EQ(c.Cmd.SolidFlags, 0u);  // the letters after -s make it no solid switch
       }},
      {{"-sfx*"},
       [](const Converted& c) {
         EXPECT_EQ(c.Cmd.SfxWanted, 1);
         // A "*" as module name yields the same empty module as a bare -sfx.
         EXPECT_EQ(c.Cmd.SfxModule, "");
       }},
      {{"-SFXMy.sfx"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.SfxModule, "My.sfx"); }},
      {{"-tk"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.ArchiveTime, ARCTIME_KEEP); }},
      {{"-tl", "-tk"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.ArchiveTime, ARCTIME_LATEST); }},
      {{"-v"},
       [](const Converted& c) {
         EXPECT_EQ(c.Cmd.VolumesOn, 1);
         // A bare -v turns volumes on and asks for an automatic size; -v0 is checked to ask for
         // the automatic size as well.
         EXPECT_EQ(c.Cmd.VolumeSizeAuto, 1);
       }},
      {{"-v0"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.VolumeSizeAuto, 1); }},
      {{"-v1440f"},
       [](const Converted& c) {
         EXPECT_EQ(c.Cmd.VolumesOn, 1);
         EXPECT_EQ(c.Cmd.VolumeSizeAuto, 0);
         // The suffix sets the unit, as the cases below show: k multiplies by 1024 (100k is
         // 102400), b means bytes (5000b is 5000), and no suffix multiplies by 1000 (100 is
         // 100000); with f, 1440 and 360 give 1457664 and 362496, while 100f stays 100.
         EXPECT_EQ(c.Cmd.VolumeSize, 1457664);
       }},
      {{"-v360F"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.VolumeSize, 362496); }},
      {{"-v100f"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.VolumeSize, 100); }},
      {{"-v100k"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.VolumeSize, 102400); }},
      {{"-v100"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.VolumeSize, 100000); }},
      {{"-v5000b"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.VolumeSize, 5000); }},
      {{"-vd"},
       [](const Converted& c) {
         EXPECT_EQ(c.Cmd.EraseVolumeDisk, 1);
         // -vd erases the volume disk but does not by itself turn volumes on.
         EXPECT_EQ(c.Cmd.VolumesOn, 0);
       }},
      {{"-w/tmp/Work Space"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.TempFolder, "/tmp/Work Space"); }},
      {{"-x*.tmp", "-xBuild/*"},
       [](const Converted& c) {
         // -x can be repeated: masks are kept in the order given and with their slashes, unlike
         // -ap, whose "Docs/Old/" becomes "Docs\\Old".
         EXPECT_EQ(c.Parsed.Record.ExclusionMasks, (std::vector<std::string>{"*.tmp", "Build/*"}));
       }},
      {{"-y"},
       [](const Converted& c) {
         // -y answers questions with yes but leaves the overwrite mode at asking; only -o+ changes
         // that.
         EXPECT_TRUE(c.Answers.AssumeYes);
         EXPECT_EQ(c.Cmd.OverwriteMode, OVERWRITE_ASK);
       }},
      {{"-znotes.txt"}, [](const Converted& c) { EXPECT_EQ(c.Cmd.CommentFile, "znotes.txt"); }},
      {{"--", "-y", "-notes.txt"},
       [](const Converted& c) {
         // After "--" every word is a file argument, even one starting with "-", so -y here sets
         // nothing.
         EXPECT_FALSE(c.Answers.AssumeYes);
         EXPECT_EQ(c.Parsed.Record.FileArguments, (std::vector<std::string>{"-y", "-notes.txt"}));
       }},
  };
  for (const Case& c : cases) {
    // The trace prints the switch list, so a failing check names its case.
    SCOPED_TRACE(testing::PrintToString(c.switches));
    const Converted converted = WithSwitches(c.switches);
    // Comparing against an empty list prints any unexpected messages on failure, which checking
    // Errors.empty() alone would not.
    EXPECT_EQ(Messages(converted.Parsed), std::vector<std::string>{});
    c.check(converted);
  }
}

// A switch that is not absent falls back to the program's defaults; one that says "off"
// overrides them.
TEST(SwitchTest, AbsentSwitchesTakeTheDefaultsAndOffSwitchesOverrideThem) {
  // The defaults differ from the baseline in each field set here, so each value can be seen to
  // come from the defaults rather than from the switches.
  CommandDefaults window;
  window.Method = 1;
  window.Dictionary = 65536;
  window.SolidFlags = SOLID_ON;
  window.Multimedia = MULTIMEDIA_AUTO;
  window.RecoverySectors = -1;
  window.AddAuthenticity = true;
  window.OpenShared = true;

  // With no switches, every field set in window reaches the command data unchanged.
  const Converted absent = ParseAndConvert({"a", kArchive}, std::nullopt, window);
  EXPECT_EQ(absent.Cmd.Method, 1);
  EXPECT_EQ(absent.Cmd.Dictionary, 65536u);
  EXPECT_EQ(absent.Cmd.SolidFlags, SOLID_ON);
  EXPECT_EQ(absent.Cmd.Multimedia, MULTIMEDIA_AUTO);
  EXPECT_EQ(absent.Cmd.RecoverySectors, -1);
  EXPECT_EQ(absent.Cmd.AddAuthenticity, 1);
  EXPECT_EQ(absent.Cmd.OpenShared, 1);
  // One compressing thread per core.
  EXPECT_EQ(absent.Cmd.Threads,
            static_cast<std::int32_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 64u)));

  // Each off switch wins over its default: -mdb gives 131072 bytes instead of the window's 65536,
  // -rr- gives 0 instead of -1, and -av- also sets SkipAuthenticityTest.
  const Converted off =
      ParseAndConvert({"a", kArchive, "-m0", "-mdb", "-s-", "-mm-", "-rr-", "-av-"}, std::nullopt, window);
  EXPECT_EQ(off.Cmd.Method, 0);
  EXPECT_EQ(off.Cmd.Dictionary, 131072u);
  EXPECT_EQ(off.Cmd.SolidFlags, 0u);
  EXPECT_EQ(off.Cmd.Multimedia, MULTIMEDIA_OFF);
  EXPECT_EQ(off.Cmd.RecoverySectors, 0);
  EXPECT_EQ(off.Cmd.AddAuthenticity, 0);
  EXPECT_EQ(off.Cmd.SkipAuthenticityTest, 1);
}

TEST(SwitchTest, WordsOutsideTheTableAreUnknownOptionsAndParsingGoesOn) {
  // Most words are near misses of a switch the parser knows: a missing or wrong value, trailing
  // letters, a suffix it does not take, a date pattern of 31 letters, or a volume size beyond 64
  // bits.
  const std::vector<std::string> unknown = {
      "-",
      "-b",
      "-h",
      "-1",
      "-?",
      "--x",
      "-yes",
      "-ff",
      "-ux",
      "-acx",
      "-ax",
      "-dx",
      "-dfx",
      "-ep2",
      "-kx",
      "-m",
      "-md",
      "-mdf",
      "-mmx",
      "-mt",
      "-mtx",
      "-o",
      "-o=",
      "-r1",
      "-rrx",
      "-sx",
      "-sf",
      "-tx",
      "-vx",
      "-v10m",
      "-v10kb",
      "-x",
      "-x@",
      "-z",
      "-ag" + std::string(31, 'y'),
      "-v99999999999999999999",
  };
  for (const std::string& word : unknown) {
    SCOPED_TRACE(word);
    // -b, itself unknown, comes first and -m4 last: two errors, with the tested word as the
    // second, and Method 4 show that parsing went on past both unknown words.
    const Converted converted = WithSwitches({"-b", word, "-m4"});
    ASSERT_EQ(converted.Parsed.Errors.size(), 2u);
    EXPECT_EQ(converted.Parsed.Errors[1].Message, "Unknown option \"" + word + "\"");
    EXPECT_EQ(converted.Parsed.ExitCode, EXIT_USER_ERROR);
    EXPECT_EQ(converted.Cmd.Method, 4);
  }
}

TEST(SwitchTest, PasswordsLongerThan127BytesAreRefusedWithoutShowingThem) {
  // 127 bytes is the largest accepted password; one byte more is refused with a message that
  // leaves the password out and keeps Password empty.
  const std::string longest(127, 'k');
  EXPECT_EQ(WithSwitches({"-p" + longest}).Cmd.Password, longest);

  const Converted tooLong = WithSwitches({"-p" + longest + "Z"});
  EXPECT_EQ(Messages(tooLong.Parsed),
            std::vector<std::string>{"Password is too long (at most 127 characters)"});
  EXPECT_EQ(tooLong.Parsed.ExitCode, EXIT_USER_ERROR);
  EXPECT_TRUE(tooLong.Cmd.Password.empty());
}

TEST(SwitchTest, NamesLongerThan1023BytesAreRefused) {
  const std::string longest(1023, 'n');
  const std::string tooLong(1024, 'n');
  // 1023 bytes pass as a -w folder, an -x mask and a plain file argument at once, with no error.
  EXPECT_TRUE(WithSwitches({"-w" + longest, "-x" + longest, longest}).Parsed.Errors.empty());
  for (const std::string& word : {"-w" + tooLong, "-x" + tooLong, "-z" + tooLong, "-ap" + tooLong, tooLong}) {
    // Only the first four characters go into the trace, enough to tell the switch apart without
    // printing 1024 bytes.
    SCOPED_TRACE(word.substr(0, 4));
    const Converted converted = WithSwitches({word});
    // The message names the value without its switch letters, which is why it is tooLong for every
    // word.
    EXPECT_EQ(Messages(converted.Parsed), std::vector<std::string>{tooLong + ": Path too long"});
    EXPECT_EQ(converted.Parsed.ExitCode, EXIT_USER_ERROR);
  }
}

// A number that a switch takes, but not this one, is named as out of range rather than
// as an unknown option.
TEST(SwitchTest, NumbersOutOfTheirSwitchsRangeSaySo) {
  // Each range belongs to its switch: -rr takes 1 to 8 sectors though a bare -rr is valid, -md
  // takes 64 to 1024, and -s groups and -mt threads start at 1.
  const std::pair<std::string, std::string> cases[] = {
      {"-rr0", "(1 to 8)"},         {"-rr9", "(1 to 8)"},  {"-rr10", "(1 to 8)"},
      {"-m6", "(0 to 5)"},          {"-m10", "(0 to 5)"},  {"-md32", "(64 to 1024)"},
      {"-s0", "(1 to 2147483647)"}, {"-mt0", "(1 to 64)"}, {"-mt65", "(1 to 64)"},
  };
  for (const auto& [word, range] : cases) {
    SCOPED_TRACE(word);
    const Converted converted = WithSwitches({word});
    // Exactly one error each: the number is refused, not also reported as an unknown option.
    ASSERT_EQ(converted.Parsed.Errors.size(), 1u);
    EXPECT_EQ(converted.Parsed.Errors[0].Message, word + ": the value is out of range " + range);
    EXPECT_EQ(converted.Parsed.ExitCode, EXIT_USER_ERROR);
  }
}

}  // namespace
}  // namespace qob
