#pragma once
// Builds version-15 streams for tests: the encoder keeps its own copy of the decoder's
// adaptive state (literal, distance and flag permutations, averages, weights, flags,
// literal-run mode, repeat count, distance history) and writes each command the way the
// decoder will read it. Commands can be put one by one, or data can be encoded greedily
// (a hash of 3 bytes, the nearest earlier match, the history and the last match), which
// reaches every kind of command; the aim is streams that cover every path, not small
// ones.
//
// Needs nothing from the codec: its tables are typed in again here. A constant copied
// wrong into both would still pass every round trip, so both tables are also checked
// against codes worked out by hand (tests/codec/unpack/unpack15_codes_test.cpp).
// Misuse (a command the stream cannot express here) throws std::invalid_argument.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qob::test {

class Version15Encoder {
 public:
  // How often each kind of command was written, so that tests can tell that a stream
  // reaches the paths it is meant to.
  struct Counts {
    std::size_t Literals = 0;
    std::size_t RunLiterals = 0;  // in literal-run mode
    std::size_t ShortMatches = 0;
    std::size_t RepeatLast = 0;  // code 9
    std::size_t RepeatBits = 0;  // the repeat bit after two code-9 repeats
    std::size_t HistoryMatches = 0;
    std::size_t Toggles = 0;
    std::size_t FarMatches = 0;  // code 14
    std::size_t LongMatches = 0;
    std::size_t NearLongMatches = 0;  // distance 256 or less: 8 longer
    std::size_t RunMatches = 0;
    std::size_t RunEnds = 0;
    std::size_t FlagBytes = 0;
  };

  Version15Encoder();

  // Begins a file. solid: it continues the previous file's stream (window, history and
  // adaptive state); otherwise everything starts afresh.
  void StartFile(bool solid);
  // The file's packed bytes (empty for a file that produced nothing). The file's last
  // command must write something: the decoder reads nothing after the file's last byte.
  std::vector<std::uint8_t> FinishFile();

  // Encodes data greedily as the rest of the current file.
  void Encode(std::span<const std::uint8_t> data);

  // Single commands. A command other than a literal or a run match first ends the
  // literal-run mode when it is on.
  void PutLiteral(std::uint8_t byte);
  void PutShortMatch(std::uint32_t length, std::uint32_t distance);  // 2..10, 1..256
  void PutRepeatLast();  // code 9, or the repeat bit when two repeats came just before
  void PutHistoryMatch(int age, std::uint32_t length);  // age 0 is the newest distance
  void PutToggle();  // code 10 with 255: flips the buffer-60 toggle, no output
  void PutFarMatch(std::uint32_t length, std::uint32_t distance);   // 5..260, 0x8000..0xFFFF; toggle set
  void PutLongMatch(std::uint32_t length, std::uint32_t distance);  // distance 1..0x7FFF
  // Literal-run mode only.
  void PutRunMatch(std::uint32_t length, std::uint32_t distance);  // 3 or 4, 1..8223
  void EndLiteralRun();

  bool LiteralRunMode() const { return RunMode; }
  std::uint32_t Toggle() const { return Buffer60; }
  std::uint32_t HistoryAt(int age) const {
    return History[(HistoryCounter - 1 - static_cast<std::uint32_t>(age)) & 3];
  }
  std::uint32_t LastMatchLength() const { return LastLength; }
  // The length a long match of raw length 0 at this distance would have now.
  std::uint32_t ShortestLongMatch(std::uint32_t distance) const;
  const Counts& Written() const { return Count; }

  // Every byte the decoder must produce since the last non-solid start.
  const std::vector<std::uint8_t>& Expected() const { return Output; }

 private:
  struct Permutation {
    std::array<std::uint32_t, 256> Entries{};
    std::array<std::uint32_t, 256> Places{};
    std::array<std::uint32_t, 256> PlaceOf{};  // by value
    void Set(std::uint32_t place, std::uint32_t value);
    void Rebalance();
    void Use(std::uint32_t place, std::uint32_t maxCount);
  };
  struct Piece {
    std::uint32_t Value = 0;
    int Bits = 0;
    bool FlagByte = false;  // resolved when the flag group is complete
  };

  void PutBits(std::uint32_t value, int bits);
  void PutNumber(int family, std::uint32_t value);
  void PutShortCode(std::uint32_t code);
  void TakeFlag(bool flag);
  void OpenFlagGroup();
  void CloseFlagGroup();
  void StartShortCommand();  // the flags, and the repeat bit's 0 when it is due
  void LiteralFlags();
  void LongMatchFlags();
  void LeaveRunMode();
  void NoteNewMatch(std::uint32_t length, std::uint32_t distance);
  void Copy(std::uint32_t length, std::uint32_t distance);
  std::uint32_t LiteralFamily() const;
  std::uint32_t MatchLength(std::span<const std::uint8_t> data, std::size_t at, std::uint32_t distance,
                            std::uint32_t limit) const;

  std::vector<Piece> Pieces;
  std::size_t OpenFlagPiece = 0;
  std::vector<bool> GroupFlags;
  bool GroupOpen = false;
  std::size_t FileOutputStart = 0;

  Permutation Literals, LongDistances, Flags;
  std::array<std::uint32_t, 256> ShortDistances{};
  int FlagCount = 0;
  std::uint32_t LiteralAverage = 0, LongDistanceAverage = 0, ShortLengthAverage = 0, LongLengthAverage = 0,
                BonusAverage = 0, Buffer60 = 0, LiteralRun = 0, RepeatCount = 0, LiteralWeight = 0,
                MatchWeight = 0, BonusThreshold = 0;
  bool RunMode = false;
  bool EndsSilently = false;  // the last command wrote nothing
  std::array<std::uint32_t, 4> History{};
  std::uint32_t HistoryCounter = 0, LastLength = 0, LastDistance = 0;

  std::vector<std::uint8_t> Output;
  std::vector<std::int64_t> HashHeads;
  std::size_t EncodeBase = 0;  // Output offset of the data given to Encode
  Counts Count;
};

// One non-solid file.
std::vector<std::uint8_t> EncodeVersion15(std::span<const std::uint8_t> data);

// The codes the encoder writes, as text ("0" and "1", first bit first), so that its
// typed-in tables can be checked against codes worked out by hand. family: 0 = L1,
// 1 = L2, 2..6 = H0..H4; an empty text is a number the family cannot code.
std::string Version15NumberCodeBits(int family, std::uint32_t number);
std::string Version15ShortCodeBits(bool secondSet, std::uint32_t toggle, std::uint32_t code);

}  // namespace qob::test
