#pragma once
// Pack, the compressor of the current stream format. An LZ77 coder over a ring window of
// the dictionary size (64 KB .. 1 MB) with hash chains whose effort depends on the
// method (index 0 fastest .. 4 best), lazy evaluation for methods 3..5, reuse of the four
// last distances, and an audio coder for input that looks like sampled sound. Decisions
// go to the HuffCoder as commands; the stream it writes decodes with Unpack.
//
// One Pack serves a whole add operation: in a solid group it carries its window, tables
// and history from file to file, and it can continue a stream that a decoder has read
// (ImportState, RebuildIndex).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "codec/common/audio_channel.h"
#include "codec/common/stream_format.h"
#include "codec/common/stream_handover.h"
#include "codec/pack/audio_detector.h"
#include "codec/pack/huff_coder.h"
#include "codec/pack/pack_header_queue.h"
#include "codec/pack/pack_constants.h"
#include "codec/pack/pack_io.h"
#include "codec/pack/parse_prices.h"
#include "codec/pack/position_table.h"

namespace qob {

// The user's multimedia compression option.
enum class AudioOption { Off, Auto, Forced };

class Pack {
public:
  static constexpr std::uint32_t MIN_DICTIONARY = 0x10000;
  static constexpr std::uint32_t MAX_DICTIONARY = stream::WINDOW_SIZE;
  static constexpr int METHOD_COUNT = 5;
  // Method indexes below this use the fast match finder.
  static constexpr int FAST_METHOD_COUNT = 3;

  // dictionarySize is one of 64, 128, 256, 512 or 1024 KB (anything else throws
  // std::invalid_argument).
  Pack(std::uint32_t dictionarySize, PackIO& io);
  Pack(const Pack&) = delete;
  Pack& operator=(const Pack&) = delete;

  void SetHeaderQueue(PackHeaderQueue* queue) { Coder.SetHeaderQueue(queue); }
  void SetAudioOption(AudioOption option) { Audio = option; }

  // The 1 MB window, so that a decoder can decode an old solid stream into it.
  std::uint8_t* GetWindow();
  // Takes over the state of the decoder that filled the window, then RebuildIndex.
  void ImportState(const StreamHandover& state);
  void RebuildIndex();

  // Compresses one file's bytes, read through PackIO until it delivers nothing. With
  // solid set the file continues the stream of the previous one; without, a new stream
  // starts (after writing out anything of the old one not yet flushed). methodIndex is the
  // user's method 1..5 less one (anything else throws std::invalid_argument).
  void CompressFile(bool solid, int methodIndex);

  // Codes what waits in the command buffer and writes out the last bits: at the end of
  // a solid group, before anything else goes into the archive, and at the end.
  void Flush();
  // Drops what a CompressFile that threw left behind (its waiting commands and bits, a
  // block half written), so that the next stream starts clean instead of opening with a
  // stopped one's tail.
  void Abandon() { Coder.Reset(false); }
  // Codes the waiting commands as one block (the header queue is full).
  void EncodePendingBlock() { Coder.EncodeBlock(); }
  std::size_t PendingCommandBytes() const { return Coder.PendingCommandBytes(); }

private:
  struct Match {
    std::uint32_t Length = 1;
    std::uint32_t Distance = 0;
  };

  void ResetParameters(bool solid, int methodIndex);
  // Allocates the window when the first file comes (or a decoder asks for it), of the
  // dictionary's size, or of the decoder's 1 MB when full is set.
  void EnsureWindow(bool full);
  void ClearIndex();
  // Makes the tables of the method's match finder the ones in use, and rebuilds them from
  // the window when a solid stream goes on with the other finder or after RebuildIndex.
  void PrepareIndex(bool solid, int methodIndex);
  void ClearTables(bool fast);
  void IndexWindow();
  void ReadInput(bool full);
  void RefreshMirror();
  void CodeInput();
  void TakeSwitch();

  // LZ coding of one position; returns the positions it covered.
  std::uint32_t CodeLzPosition(std::uint32_t p);
  // The latest earlier positions of the two, three and four bytes at p and the five
  // bytes' chain head (0 when the chain cannot match), read from the tables before p
  // replaces them.
  struct TableCandidates {
    std::uint32_t Pair;
    std::uint32_t Three;
    std::uint32_t Four;
    std::uint32_t Chained;
  };
  TableCandidates EnterPosition(std::uint32_t p);
  void FindFirstChoices(std::uint32_t p);
  // What a chain walk asks of a candidate: the byte at TestAt to match before it is
  // measured, and at least MinLength bytes to be shown to the visitor.
  struct ChainProbe {
    std::uint32_t TestAt;
    std::uint32_t MinLength;
  };
  template <typename Visit>
  void WalkChain(std::uint32_t at, std::uint32_t candidate, int depth, ChainProbe& probe, Visit visit) const;
  void SearchChain(std::uint32_t at, std::uint32_t candidate, int depth, Match& best) const;
  bool LiteralIsBetter(std::uint32_t p, std::uint32_t ahead, int depth);
  Match FollowUp(std::uint32_t at) const;
  // Codes Best at p (or a history match it prefers) and returns the length coded.
  std::uint32_t CodeMatch(std::uint32_t p);
  // Puts the commands of a match: historyNumber is the history entry it names, or -1
  // for its distance; a history match that repeats the last one becomes the repeat.
  void PutMatch(std::uint32_t length, std::uint32_t distance, int historyNumber);
  void EnterHistory(std::uint32_t distance);

  // Method 5's parse (pack_parse.cpp): codes a window of positions from p and returns
  // the positions it covered.
  std::uint32_t CodeParsedWindow(std::uint32_t p);
  void RefreshPrices();
  // Enters q into the tables and gathers its matches into Found.
  void CollectMatches(std::uint32_t q);
  void AddFound(std::uint32_t length, std::uint32_t distance);
  void PutParsedMatch(std::uint32_t length, std::uint32_t distance);
  // Whether a match at `at` this far back reads bytes of the stream.
  bool ReachesData(std::uint32_t distance, std::uint32_t at) const;
  void InsertPosition(std::uint32_t p);
  void ClearPosition(std::uint32_t p);
  void InsertRange(std::uint32_t from, std::uint32_t count);

  // The fast match finder (methods 1..3).
  std::uint32_t CodeFastPosition(std::uint32_t p);
  std::uint32_t CodeFastLiteral(std::uint32_t p);
  Match FindFast(std::uint32_t p, std::uint32_t limit);
  Match HistoryMatch(std::uint32_t p) const;
  void InsertFast(std::uint32_t p);
  void PrefetchFast(std::uint32_t p) const;
  void InsertFastCovered(std::uint32_t p, std::uint32_t from, std::uint32_t length);
  void ClearFastPosition(std::uint32_t p);

  // Audio coding of one position.
  void CodeAudioPosition(std::uint32_t p);

  std::uint32_t MatchLength(std::uint32_t a, std::uint32_t b, std::uint32_t limit) const;
  bool IsHistoryDistance(std::uint32_t distance) const;

  PackIO& Io;
  HuffCoder Coder;
  AudioOption Audio = AudioOption::Off;

  const std::uint32_t DictionarySize;
  const std::uint32_t Mask;
  const std::uint32_t MaxDistance;  // distances beyond might reach bytes a read overwrote
  const std::uint32_t* const Crc;   // the CRC-32 table mixes the hashes

  // The window, followed by a copy of its first bytes, so that a match or hash that runs
  // over the ring's end reads on without masking. Nothing is allocated before the first
  // file: an add operation keeps a Pack for solid groups that a plain add never uses.
  std::unique_ptr<std::uint8_t[]> Window;
  bool FullWindow = false;                     // the window has the decoder's size
  std::unique_ptr<std::uint8_t[]> PairTable;   // low byte of the last position per byte pair
  std::unique_ptr<std::uint16_t[]> Hash3;      // low 16 bits of the last position per 3-byte hash
  std::optional<pack::PositionTable> Hash4;    // last position per 4-byte hash
  std::optional<pack::PositionTable> Hash5;    // last position per 5-byte hash
  std::optional<pack::PositionTable> Chain;    // previous position with the same 5-byte hash
  // The fast finder's buckets: per 4-byte hash the latest positions, newest first, each
  // with more bits of its hash above the position.
  std::unique_ptr<pack::FastBucket[]> FastHead;
  // Which finder's tables are in use; the others are allocated on first use and cleared
  // whole when they come back into use.
  bool FastIndex = false;
  bool RebuildPending = false;  // RebuildIndex was asked for: the next solid file indexes the window

  std::uint32_t EndPosition = 0;      // where the next input goes
  std::uint32_t Ahead = 0;            // bytes read and not yet coded
  std::uint32_t CurrentPosition = 0;  // the position being coded
  std::uint32_t SavedPosition = 0;    // where the last file stopped
  std::uint32_t LastRead = 0;
  bool HasData = false;  // the stream has read input
  // Bytes read since the hash tables were last all zero, and whether a rebuild filled them
  // wholesale: after a small stream, zeroing the entries its positions used is far
  // cheaper than zeroing the 2.5 MB of tables (an add operation has many small files).
  std::uint64_t ReadSinceClear = 0;
  bool IndexFullyUsed = false;
  bool Wrapped = false;  // the ring has been filled once: distances may reach all of it

  int SearchDepth = 0, LookDepth1 = 0, LookDepth2 = 0;
  const pack::FastMethod* Fast = nullptr;  // the fast finder's settings, or none
  // The fast look-ahead's match at the position after a literal, found (and the position
  // entered) while that literal was chosen.
  bool HasPrefound = false;
  std::uint32_t PrefoundPosition = 0;
  Match Prefound;
  std::uint32_t LiteralRun = 0;  // literals since the last match
  std::uint32_t SkipLeft = 0;    // positions the skipping search still leaves out

  Match Best;
  std::uint32_t MaxLength = 0;
  // The look-ahead's view of the current match: whether its distance is one of the
  // history's, and the best match right after it.
  bool BestIsHistory = false;
  Match AfterBest;
  bool AfterBestKnown = false;

  // The parse's state: the matches found at a position, longer and farther one after the
  // other; the prices and the tables' version they come from; the window's nodes and
  // the path traced back through them.
  bool Parse = false;
  std::array<Match, pack::MAX_MATCH + 1> Found{};
  std::uint32_t FoundCount = 0;
  pack::ParsePrices Prices;
  std::uint32_t PricesVersion = 0;
  std::unique_ptr<pack::ParseNode[]> Nodes;
  std::unique_ptr<std::uint32_t[]> Steps;

  std::array<std::uint32_t, 4> History{};
  std::uint32_t HistoryIndex = 0;  // the slot the next distance goes to
  std::uint32_t LastDistance = 0, LastLength = 0;

  std::array<AudioChannel, stream::MAX_AUDIO_CHANNELS> Channels{};
  std::int32_t ChannelDelta = 0;
  int CurrentChannel = 0;
  int ChannelCount = 1;
  bool AudioMode = false;
  pack::AudioDetector Detector;
  pack::AudioSwitchList Switches{};
  int SwitchIndex = 0;
  std::int64_t NextSwitch = -1;
};

}  // namespace qob
