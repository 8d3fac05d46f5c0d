#include "codec/pack/pack.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "codec/checksum/crc32.h"
#include "codec/common/audio_predictor.h"
#include "codec/pack/match_hash.h"
#include "codec/pack/pack_commands.h"
#include "codec/pack/pack_constants.h"

namespace qob {

using namespace pack;

namespace {

// Chain steps of the search at a position, methods 4 and 5.
constexpr std::array<int, Pack::METHOD_COUNT - Pack::FAST_METHOD_COUNT> SEARCH_DEPTHS = {80, 250};
static_assert(FAST_METHODS.size() == Pack::FAST_METHOD_COUNT);
static_assert(stream::WINDOW_SIZE <= PositionTable::LIMIT, "a position table must hold every window position");

std::uint32_t CheckedDictionary(std::uint32_t size) {
  if (size < Pack::MIN_DICTIONARY || size > Pack::MAX_DICTIONARY || (size & (size - 1)) != 0)
    throw std::invalid_argument("dictionary size must be 64 KB, 128 KB, 256 KB, 512 KB or 1 MB");
  return size;
}

}  // namespace

Pack::Pack(std::uint32_t dictionarySize, PackIO& io)
    : Io(io),
      Coder(io),
      DictionarySize(CheckedDictionary(dictionarySize)),
      Mask(dictionarySize - 1),
      MaxDistance(dictionarySize - DISTANCE_MARGIN),
      Crc(Crc32Table().data()) {
  ResetParameters(false, 0);
}

void Pack::EnsureWindow(bool full) {
  if (Window != nullptr && (FullWindow || !full)) return;
  const std::uint32_t size = full ? stream::WINDOW_SIZE : DictionarySize;
  // Zero like the decoder's new window: bytes a search reads before the input reaches
  // them must not depend on what the memory held. Nothing of a smaller window is kept: a
  // decoder that asks for the full one fills it, and the index is rebuilt from it.
  Window = std::make_unique<std::uint8_t[]>(size + WINDOW_MIRROR);
  FullWindow = size == stream::WINDOW_SIZE;
}

std::uint8_t* Pack::GetWindow() {
  EnsureWindow(true);
  IndexFullyUsed = true;  // the caller may change bytes the hash entries were made from
  return Window.get();
}

void Pack::ResetParameters(bool solid, int methodIndex) {
  if (!solid) {
    History.fill(0);
    HistoryIndex = 0;
    LastDistance = LastLength = 0;
    LastRead = 0;
    Wrapped = HasData = false;
    EndPosition = SavedPosition = 0;
    ClearIndex();
    Channels = {};
    ChannelDelta = 0;
    CurrentChannel = 0;
    ChannelCount = 1;
  }
  HasPrefound = false;
  LiteralRun = SkipLeft = 0;
  const auto method = static_cast<std::size_t>(methodIndex);
  Fast = methodIndex < FAST_METHOD_COUNT ? &FAST_METHODS[method] : nullptr;
  SearchDepth = methodIndex < FAST_METHOD_COUNT ? 0 : SEARCH_DEPTHS[method - FAST_METHOD_COUNT];
  LookDepth1 = SearchDepth / 4;
  LookDepth2 = std::max(1, SearchDepth / 32);
  Parse = methodIndex == METHOD_COUNT - 1;
  Detector.Reset();
  AudioMode = false;
  Switches[0] = AudioSwitch{};
  SwitchIndex = 0;
  NextSwitch = -1;
}

void Pack::ClearIndex() {
  if (FastIndex ? FastHead == nullptr : !Hash5) return;
  if (!IndexFullyUsed && ReadSinceClear <= SMALL_STREAM) {
    // The stream never wrapped: every entry it made belongs to a position below the bytes
    // it read, and the window still holds the bytes each was hashed from.
    for (std::uint32_t p = 0; p < ReadSinceClear; ++p) {
      if (FastIndex) {
        ClearFastPosition(p);
      } else {
        ClearPosition(p);
      }
    }
  } else {
    ClearTables(FastIndex);
  }
  ReadSinceClear = 0;
  IndexFullyUsed = false;
}

void Pack::ClearTables(bool fast) {
  if (fast) {
    std::fill_n(FastHead.get(), FAST_BUCKETS, FastBucket{});
    return;
  }
  std::fill_n(PairTable.get(), PAIR_TABLE_SIZE, 0);
  std::fill_n(Hash3.get(), HASH_SIZE, 0);
  Hash4->Clear(0, HASH_SIZE);
  Hash5->Clear(0, HASH_SIZE);
  // The fast finder's reads did not keep the chain clean.
  Chain->Clear(0, DictionarySize);
}

void Pack::PrepareIndex(bool solid, int methodIndex) {
  const bool fast = methodIndex < FAST_METHOD_COUNT;
  const bool allocated = fast ? FastHead != nullptr : Hash5.has_value();
  const bool switched = fast != FastIndex || !allocated;
  const bool rebuild = solid && HasData && (switched || RebuildPending);
  if (!allocated) {
    // Tables come zeroed: a run that uses one finder only never holds the other's.
    if (fast) {
      FastHead = std::make_unique<FastBucket[]>(FAST_BUCKETS);
    } else {
      PairTable = std::make_unique<std::uint8_t[]>(PAIR_TABLE_SIZE);
      Hash3 = std::make_unique<std::uint16_t[]>(HASH_SIZE);
      Hash4.emplace(HASH_SIZE);
      Hash5.emplace(HASH_SIZE);
      Chain.emplace(DictionarySize);
    }
  } else if (switched || rebuild) {
    // Left from the last time this finder was in use, or made from the decoder's bytes.
    ClearTables(fast);
  }
  FastIndex = fast;
  RebuildPending = false;
  if (rebuild) IndexWindow();
}

void Pack::IndexWindow() {
  IndexFullyUsed = true;
  // Oldest first, so that the chains lead from the newest occurrence back.
  const std::uint32_t from = (SavedPosition + 1) & Mask;
  if (!FastIndex) {
    InsertRange(from, DictionarySize - 1);
    return;
  }
  for (std::uint32_t i = 0; i + 1 < DictionarySize; ++i) InsertFast((from + i) & Mask);
}

void Pack::CompressFile(bool solid, int methodIndex) {
  if (methodIndex < 0 || methodIndex >= METHOD_COUNT) throw std::invalid_argument("method index must be 0..4");
  // A new stream must not swallow the end of the last one: the coder's reset drops
  // whatever a caller has not flushed.
  if (!solid) Flush();
  Coder.Reset(solid);
  Coder.PutCommand(CMD_FILE_START);
  Coder.EncodeBlockIfFull();
  EnsureWindow(false);
  ResetParameters(solid, methodIndex);
  PrepareIndex(solid, methodIndex);
  EndPosition = SavedPosition;
  CurrentPosition = SavedPosition;
  Ahead = 0;
  ReadInput(!(solid && HasData));
  if (LastRead > 0) CodeInput();
  Coder.PutCommand(CMD_FILE_END);
  Coder.EncodeBlockIfFull();
  // An audio block ends with the file: the next file starts in LZ mode.
  if (AudioMode) Coder.EncodeBlock();
}

void Pack::Flush() {
  Coder.EncodeBlock();
  Coder.FlushBits();
}

void Pack::ReadInput(bool full) {
  if (!full && EndPosition == 0) Wrapped = true;
  // After the first read, reads end on 2 KB boundaries and so never cross the ring's end.
  const std::uint32_t amount =
      full ? std::min(FIRST_READ, DictionarySize - EndPosition) : READ_ALIGN - (EndPosition & (READ_ALIGN - 1));
  if (!FastIndex) Chain->Clear(EndPosition, amount);
  std::uint32_t count = Io.ReadSource(Window.get() + EndPosition, amount);
  count = std::min(count, amount);
  LastRead = count;
  ReadSinceClear += count;
  if (count > 0) HasData = true;
  if (EndPosition < WINDOW_MIRROR) RefreshMirror();

  NextSwitch = -1;
  SwitchIndex = 0;
  Switches[0] = AudioSwitch{};
  if (Audio != AudioOption::Off && count > 0) {
    Detector.Analyze(Window.get(), EndPosition, count, Mask, Audio == AudioOption::Forced, Switches);
    for (AudioSwitch& entry : Switches) {
      if (entry.Position < 0) break;
      entry.Position = (entry.Position + EndPosition) & Mask;
    }
    NextSwitch = Switches[0].Position;
  }
  EndPosition = (EndPosition + count) & Mask;
  Ahead += count;
}

void Pack::RefreshMirror() { std::memcpy(Window.get() + DictionarySize, Window.get(), WINDOW_MIRROR); }

void Pack::CodeInput() {
  for (;;) {
    // Keep enough read ahead for matches and the look-ahead, unless the input is over.
    const std::uint32_t keep = LastRead == 0 ? 0 : KEEP_AHEAD;
    while (Ahead > keep) {
      const std::uint32_t p = CurrentPosition;
      MaxLength = std::min(Ahead, MAX_MATCH);
      if (NextSwitch >= 0 && ((static_cast<std::uint32_t>(NextSwitch) - p) & Mask) < SWITCH_REACH) TakeSwitch();
      std::uint32_t covered = 1;
      if (AudioMode) {
        CodeAudioPosition(p);
      } else {
        covered = FastIndex ? CodeFastPosition(p) : CodeLzPosition(p);
      }
      CurrentPosition = (p + covered) & Mask;
      Ahead -= covered;
    }
    if (LastRead == 0) break;
    ReadInput(false);
  }
  SavedPosition = CurrentPosition;
}

void Pack::TakeSwitch() {
  const AudioSwitch entry = Switches[static_cast<std::size_t>(SwitchIndex)];
  ++SwitchIndex;
  NextSwitch = Switches[static_cast<std::size_t>(SwitchIndex)].Position;
  if (entry.Mode != 0) {
    // The decoder restarts at channel 0 when its channel is beyond the new count.
    ChannelCount = entry.Mode;
    if (CurrentChannel >= ChannelCount) CurrentChannel = 0;
    AudioMode = true;
    Coder.EncodeBlock();
    Coder.PutCommand(CMD_AUDIO_START, static_cast<std::uint8_t>(ChannelCount));
  } else if (AudioMode) {
    // The channel stays as it is: the decoder keeps it through LZ blocks.
    AudioMode = false;
    Coder.EncodeBlock();
    Coder.PutCommand(CMD_LZ_START);
  }
}

void Pack::ImportState(const StreamHandover& state) {
  Channels = state.Channels;
  CurrentChannel = std::clamp(state.CurrentChannel, 0, stream::MAX_AUDIO_CHANNELS - 1);
  ChannelDelta = state.ChannelDelta;
  ChannelCount = std::clamp(state.ChannelCount, 1, stream::MAX_AUDIO_CHANNELS);
  Wrapped = state.Wrapped;
  HasData = state.HasData;
  SavedPosition = state.SavedPosition & stream::WINDOW_MASK;
  Coder.ImportTables(state);
}

void Pack::RebuildIndex() {
  std::uint8_t* window = Window.get();
  if (DictionarySize < stream::WINDOW_SIZE) {
    if (SavedPosition < DictionarySize) {
      // The decoder's older bytes lie below the end of its 1 MB window; in the smaller
      // ring they belong above the saved position.
      std::memmove(window + SavedPosition, window + SavedPosition - DictionarySize + stream::WINDOW_SIZE,
                   DictionarySize - SavedPosition);
    } else {
      std::memmove(window, window + SavedPosition - DictionarySize, DictionarySize);
      SavedPosition = 0;
      Wrapped = true;
    }
  }
  RefreshMirror();
  IndexFullyUsed = true;
  // The next file's method decides which finder's tables are built from the window.
  RebuildPending = true;
}

void Pack::CodeAudioPosition(std::uint32_t p) {
  const std::uint8_t delta =
      EncodeAudioByte(Channels[static_cast<std::size_t>(CurrentChannel)], ChannelDelta, Window[p]);
  Coder.PutCommand(static_cast<std::uint8_t>(CMD_AUDIO_FIRST + CurrentChannel), delta);
  Coder.EncodeBlockIfFull();
  CurrentChannel = CurrentChannel + 1 < ChannelCount ? CurrentChannel + 1 : 0;

  // Audio positions serve later LZ matches through the chains only. The fast look-ahead
  // may have entered this position already, before the switch to audio.
  if (FastIndex) {
    if (HasPrefound && PrefoundPosition == p) {
      HasPrefound = false;
    } else {
      InsertFast(p);
    }
    return;
  }
  const std::uint32_t h5 = HashAt(Crc, Window.get() + p).H5;
  Chain->Set(p, Hash5->Get(h5));
  Hash5->Set(h5, p);
}

}  // namespace qob
