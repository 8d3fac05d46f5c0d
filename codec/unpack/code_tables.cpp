// Reading the code tables carried in the stream, and handing the tables in force to a
// compressor that continues the stream.

#include <algorithm>

#include "codec/unpack/bit_cursor.h"
#include "codec/unpack/canonical_code.h"
#include "codec/unpack/unpack.h"
#include "codec/unpack/unpack_limits.h"

namespace qob {

using namespace stream;

bool Unpack::ReadCodeTables() {
  if (!Input.Ensure(*Io, TABLE_AHEAD) || Input.Overrun()) return false;
  AudioBlock = Input.Read(1) != 0;
  // Without the delta bit the lengths are absolute; with it they are differences to the
  // lengths read last.
  if (Input.Read(1) == 0) PreviousLengths.fill(0);
  int tableSize = LZ_TABLE_SIZE;
  if (AudioBlock) {
    ChannelCount = static_cast<std::int32_t>(Input.Read(2)) + 1;
    if (CurrentChannel >= ChannelCount) CurrentChannel = 0;
    tableSize = ChannelCount * AUDIO_SYMBOLS;
  }

  std::array<std::uint8_t, BITLENGTH_SYMBOLS> bitLengths{};
  for (auto& length : bitLengths) length = static_cast<std::uint8_t>(Input.Read(4));
  BuildDecodeTable(bitLengths.data(), BITLENGTH_SYMBOLS, BitLengthTable);

  std::array<std::uint8_t, PREVIOUS_LENGTHS> lengths{};
  for (int i = 0; i < tableSize;) {
    if (!Input.Ensure(*Io, CODE_LENGTH_AHEAD) || Input.Overrun()) return false;
    BitCursor bits(Input.Peek64());
    const std::uint32_t symbol = bits.Decode(BitLengthTable);
    if (symbol < 16) {
      lengths[i] = static_cast<std::uint8_t>((symbol + PreviousLengths[i]) & 15);
      ++i;
    } else {
      std::uint8_t value = 0;
      std::uint32_t run = 0;
      if (symbol == 16) {
        if (i == 0) return false;  // a repeat with nothing before it: the stream is damaged
        value = lengths[i - 1];
        run = bits.Take(2) + 3;
      } else if (symbol == 17) {
        run = bits.Take(3) + 3;
      } else {
        run = bits.Take(7) + 11;
      }
      for (; run > 0 && i < tableSize; --run) lengths[i++] = value;
    }
    Input.Skip(bits.Used);
  }

  if (AudioBlock) {
    for (int channel = 0; channel < ChannelCount; ++channel)
      BuildDecodeTable(lengths.data() + channel * AUDIO_SYMBOLS, AUDIO_SYMBOLS, AudioTables[channel]);
  } else {
    BuildDecodeTable(lengths.data(), MAIN_SYMBOLS, MainTable);
    BuildDecodeTable(lengths.data() + MAIN_SYMBOLS, DISTANCE_SYMBOLS, DistanceTable);
    BuildDecodeTable(lengths.data() + MAIN_SYMBOLS + DISTANCE_SYMBOLS, REPEAT_SYMBOLS, RepeatLengthTable);
  }
  std::copy_n(lengths.begin(), tableSize, PreviousLengths.begin());
  return true;
}

void Unpack::CheckTrailingTables() {
  // A table change coded at the very end of a file's data must be in force when the next
  // file of a solid stream starts. Fewer than five bytes left are only the last byte's
  // padding.
  if (Input.BytesLeft() < 5) return;
  BitCursor bits(Input.Peek64());
  const std::uint32_t symbol = bits.Decode(AudioBlock ? AudioTables[CurrentChannel] : MainTable);
  Input.Skip(bits.Used);
  const int change = AudioBlock ? SYM_AUDIO_NEW_TABLES : SYM_NEW_TABLES;
  if (symbol == static_cast<std::uint32_t>(change)) {
    // This file's bytes are complete either way; tables that fail to read leave the next
    // file of the stream to fail its checksum.
    ReadCodeTables();
  }
}

void Unpack::ExportState(StreamHandover& handover) const {
  const int offset = AudioBlock ? CurrentChannel * AUDIO_SYMBOLS : 0;
  const SymbolCode change =
      AudioBlock ? CanonicalCodeOf(PreviousLengths.data() + offset, AUDIO_SYMBOLS, SYM_AUDIO_NEW_TABLES)
                 : CanonicalCodeOf(PreviousLengths.data(), MAIN_SYMBOLS, SYM_NEW_TABLES);
  handover.Channels = Channels;
  handover.CurrentChannel = CurrentChannel;
  handover.ChannelDelta = ChannelDelta;
  handover.ChannelCount = ChannelCount;
  handover.Wrapped = Wrapped;
  handover.HasData = OutputWritten;
  handover.SavedPosition = FlushPosition;
  handover.PreviousLengths = PreviousLengths;
  handover.TableChangeCode = change.Code;
  handover.TableChangeLength = change.Length;
  handover.AudioBlock = AudioBlock;
}

}  // namespace qob
