#include "codec/unpack/unpack.h"

#include <algorithm>
#include <cstring>

#include "codec/common/audio_predictor.h"
#include "codec/unpack/bit_buffer.h"
#include "codec/unpack/bit_cursor.h"
#include "codec/unpack/unpack_limits.h"

namespace qob {

using namespace stream;

Unpack::Unpack(UnpackIO* io) : Io(io) {}

Unpack::~Unpack() = default;

void Unpack::AttachWindow(std::uint8_t* window) {
  if (window != nullptr) {
    Window = window;
    ExternalWindow = true;
    OwnedWindow.reset();
  } else {
    if (!OwnedWindow) OwnedWindow.reset(new std::uint8_t[WINDOW_SIZE]);
    Window = OwnedWindow.get();
    ExternalWindow = false;
  }
  WindowWrapped = true;  // contents unknown: zero all of it
  ResetState(false);
}

void Unpack::SetUnpackedSize(std::int64_t size) {
  RemainingOutput = size;
}

void Unpack::ResetState(bool solid) {
  // The input position is reset by BitInput::Start. A solid file keeps everything else.
  if (solid) return;
  CurrentChannel = 0;
  ChannelDelta = 0;
  ChannelCount = 1;
  Channels = {};
  DistanceHistory = {};
  HistoryCounter = 0;
  LastLength = 0;
  LastDistance = 0;
  ZeroWindow();
  PreviousLengths.fill(0);
  WritePosition = 0;
  FlushPosition = 0;
  // The audio flag and the decode tables stay: a non-solid file always begins with tables.
}

void Unpack::ZeroWindow() {
  // Writes only ever advance from position 0 until they wrap, so an owned window that has
  // not wrapped is zero from the write position on. A caller's window may have been
  // written by its owner in between.
  const bool whole = ExternalWindow || WindowWrapped || WritePosition < FlushPosition;
  std::memset(Window, 0, whole ? WINDOW_SIZE : WritePosition);
  WindowWrapped = false;
}

void Unpack::Decode(bool currentFormat, bool solid) {
  if (Window == nullptr) AttachWindow(nullptr);
  if (currentFormat)
    DecodeCurrentFormat(solid);
  else
    DecodeVersion15(solid);
}

void Unpack::DecodeCurrentFormat(bool solid) {
  if (Suspended) {
    if (FileEnded) return;
    WritePosition = FlushPosition;  // decoding goes on where the handed-out bytes end
  } else {
    Damaged = false;
    FileEnded = false;
    ResetState(solid);
    if (!Input.Start(*Io)) {
      EndAsDamaged();
      FileEnded = true;
      return;
    }
    if (!solid && !ReadCodeTables())
      EndAsDamaged();
    else
      --RemainingOutput;  // the loop runs while the count is not negative
  }
  if (!RunMainLoop()) return;
  if (!Damaged) CheckTrailingTables();
  FileEnded = true;
  FlushWindow();
}

bool Unpack::RunMainLoop() {
  while (RemainingOutput >= 0) {
    if (!Input.Ensure(*Io, MAIN_LOOP_AHEAD) || Input.Overrun()) {
      EndAsDamaged();
      break;
    }
    if (((FlushPosition - WritePosition) & WINDOW_MASK) < FLUSH_MARGIN && FlushPosition != WritePosition) {
      FlushWindow();
      if (Suspended) return false;
    }
    const std::int64_t steps = StepsWithoutChecks();
    if (!(AudioBlock ? DecodeAudioRun(steps) : DecodeLzRun(steps))) {
      EndAsDamaged();
      break;
    }
  }
  return true;
}

std::int64_t Unpack::StepsWithoutChecks() const {
  // The checks above are made once per run of steps rather than once per step. A run is
  // as long as the checks could not have fired before any of its steps: every step
  // starts with at least MAIN_LOOP_AHEAD bytes buffered (or, once the data has ended,
  // not past its end), and with at least FLUSH_MARGIN bytes of room before the first
  // unflushed byte. So input, flushes and suspensions come exactly where checks before
  // every step would put them.
  const std::int64_t left = Input.BytesLeft();
  const std::int64_t inputSteps = Input.HasEnded() ? (8 * left - 7) / LONGEST_STEP_BITS + 1
                                                   : (left - MAIN_LOOP_AHEAD) / LONGEST_STEP_BYTES + 1;
  // Equal positions mean everything is flushed: the whole window is free.
  const std::uint32_t free = (FlushPosition - WritePosition) & WINDOW_MASK;
  const std::uint32_t room = free == 0 ? WINDOW_SIZE : free;
  const std::int64_t windowSteps = (room - FLUSH_MARGIN) / LONGEST_MATCH + 1;
  return std::min(inputSteps, windowSteps);
}

bool Unpack::DecodeLzRun(std::int64_t steps) {
  // The hot loop keeps positions, counts and the match history in locals: stores into the
  // window may alias any member, which would otherwise be reloaded after every byte.
  std::uint8_t* const window = Window;
  const std::uint8_t* const input = Input.Data();
  BitBuffer bits(input, Input.Position());
  std::uint32_t writePosition = WritePosition;
  std::int64_t remaining = RemainingOutput;
  std::array<std::uint32_t, 4> history = DistanceHistory;
  std::uint32_t historyCounter = HistoryCounter;
  std::uint32_t lastDistance = LastDistance;
  std::uint32_t lastLength = LastLength;
  auto save = [&] {
    Input.SetPosition(bits.Position(input));
    WritePosition = writePosition;
    RemainingOutput = remaining;
    DistanceHistory = history;
    HistoryCounter = historyCounter;
    LastDistance = lastDistance;
    LastLength = lastLength;
  };

  for (; steps > 0 && remaining >= 0; --steps) {
    // A step takes at most LONGEST_STEP_BITS, fewer than a refill leaves.
    static_assert(LONGEST_STEP_BITS <= 56);
    bits.Refill();
    const DecodedSymbol decoded = DecodeSymbol(MainTable, bits.Bits);
    bits.Drop(decoded.Length);
    const std::uint32_t symbol = decoded.Symbol;
    if (symbol < 256) {
      window[writePosition] = static_cast<std::uint8_t>(symbol);
      writePosition = (writePosition + 1) & WINDOW_MASK;
      --remaining;
      continue;
    }
    if (symbol == SYM_NEW_TABLES) {
      save();
      return ReadCodeTables();
    }

    std::uint32_t length = 0;
    std::uint32_t distance = 0;
    if (symbol >= SYM_LONG_FIRST) {
      const std::uint32_t slot = symbol - SYM_LONG_FIRST;
      length = LENGTH_BASE[slot] + 3 + bits.Take(LENGTH_BITS[slot]);
      const DecodedSymbol distanceSlot = DecodeSymbol(DistanceTable, bits.Bits);
      bits.Drop(distanceSlot.Length);
      distance = DISTANCE_BASE[distanceSlot.Symbol] + 1 + bits.Take(DISTANCE_BITS[distanceSlot.Symbol]);
      length += (distance >= LONGER_FROM_1) + (distance >= LONGER_FROM_2);
    } else if (symbol >= SYM_SHORT_FIRST) {
      const std::uint32_t k = symbol - SYM_SHORT_FIRST;
      length = 2;
      distance = SHORT_BASE[k] + 1 + bits.Take(SHORT_BITS[k]);
    } else if (symbol >= SYM_HISTORY_FIRST) {
      distance = history[(historyCounter - (symbol - SYM_REPEAT_LAST)) & 3];
      const DecodedSymbol slot = DecodeSymbol(RepeatLengthTable, bits.Bits);
      bits.Drop(slot.Length);
      length = LENGTH_BASE[slot.Symbol] + 2 + bits.Take(LENGTH_BITS[slot.Symbol]);
      length += (distance >= HISTORY_LONGER_FROM) + (distance >= LONGER_FROM_1) + (distance >= LONGER_FROM_2);
    } else {  // SYM_REPEAT_LAST
      length = lastLength;
      distance = lastDistance;
    }
    history[historyCounter & 3] = distance;
    ++historyCounter;
    lastDistance = distance;
    lastLength = length;
    CopyMatch(length, distance, writePosition, remaining);
  }
  save();
  return true;
}

bool Unpack::DecodeAudioRun(std::int64_t steps) {
  for (; steps > 0 && RemainingOutput >= 0; --steps) {
    BitCursor bits(Input.Peek64());
    const std::uint32_t symbol = bits.Decode(AudioTables[CurrentChannel]);
    Input.Skip(bits.Used);
    if (symbol == SYM_AUDIO_NEW_TABLES) return ReadCodeTables();
    Window[WritePosition] = DecodeAudioByte(Channels[CurrentChannel], ChannelDelta, symbol);
    WritePosition = (WritePosition + 1) & WINDOW_MASK;
    if (++CurrentChannel >= ChannelCount) CurrentChannel = 0;
    --RemainingOutput;
  }
  return true;
}

inline void Unpack::CopyMatch(std::uint32_t length, std::uint32_t distance, std::uint32_t& writePosition,
                              std::int64_t& remaining) {
  // A valid stream never matches past the file's end; a damaged one must not make the
  // output longer than the file.
  const std::int64_t wanted = remaining + 1;
  remaining -= length;
  std::uint32_t count = length <= wanted ? length : static_cast<std::uint32_t>(wanted);

  std::uint8_t* const window = Window;
  const std::uint32_t to = writePosition;
  const std::uint32_t from = to - distance;  // wraps to a huge number when distance > to
  if (to < UNMASKED_LIMIT && from < UNMASKED_LIMIT) {
    std::uint8_t* d = window + to;
    const std::uint8_t* s = window + from;
    writePosition = to + count;
    if (distance >= 8) {
      // Eight bytes at a time never read a byte this copy has yet to write. Nothing is
      // written past the match: those bytes are still the oldest history. So the last
      // piece is copied as the eight (or four) bytes that end with the match, again over
      // bytes just written, which come out the same.
      if (count >= 8) {
        const std::uint32_t last = count - 8;
        for (std::uint32_t at = 0; at < last; at += 8) std::memcpy(d + at, s + at, 8);
        std::memcpy(d + last, s + last, 8);
      } else if (count >= 4) {
        std::memcpy(d, s, 4);
        std::memcpy(d + count - 4, s + count - 4, 4);
      } else {
        for (; count > 0; --count) *d++ = *s++;
      }
    } else if (distance == 1) {
      std::memset(d, *s, count);
    } else {
      for (std::uint32_t i = 0; i < count; ++i) d[i] = s[i];
    }
  } else {
    std::uint32_t position = to;
    for (std::uint32_t i = 0; i < count; ++i) {
      window[position] = window[(position - distance) & WINDOW_MASK];
      position = (position + 1) & WINDOW_MASK;
    }
    writePosition = position;
  }
}

void Unpack::FlushWindow() {
  const std::uint32_t from = FlushPosition;
  const std::uint32_t to = WritePosition;
  if (from == to) return;
  OutputWritten = true;
  if (from < to) {
    Io->WriteUnpacked(Window + from, to - from);
  } else {
    // Reaching the window's end exactly counts as a wrap too: the whole window then holds
    // decoded bytes.
    Wrapped = true;
    WindowWrapped = true;
    Io->WriteUnpacked(Window + from, WINDOW_SIZE - from);
    if (to > 0) Io->WriteUnpacked(Window, to);
  }
  FlushPosition = to;
}

void Unpack::EndAsDamaged() {
  Damaged = true;
  RemainingOutput = -1;
}

}  // namespace qob
