/*
 * EncodeBlock codes one block. Its first command fixes whether the block is LZ or audio and
 * whether its tables start fresh. CountSymbols then counts the symbols, MakeCodes builds lengths
 * and canonical codes for each table, WriteTables run-length and delta codes the lengths, and
 * WriteCommands emits the codes. PreviousLengths, the table-change code, CurrentChannel,
 * PreviousBlockSize and Version carry over from block to block. The change code that a block's own
 * tables give is written in front of the next block's tables, except at the start of a stream.
 */
#include "codec/pack/huff_coder.h"

#include <algorithm>
#include <cassert>

#include "codec/pack/code_lengths.h"

namespace qob {

using namespace pack;

namespace {

// Where each table of a block lives in the one array of code lengths, as the decoder
// lays them out: the LZ tables one after the other, or one audio table per channel.
constexpr int MAIN_AT = 0;
constexpr int DISTANCE_AT = stream::MAIN_SYMBOLS;
constexpr int REPEAT_AT = stream::MAIN_SYMBOLS + stream::DISTANCE_SYMBOLS;

// Symbols of the code that codes the code lengths.
constexpr int BL_REPEAT = 16;      // the previous length 3..6 times
constexpr int BL_ZEROS = 17;       // 3..10 zero lengths
constexpr int BL_MANY_ZEROS = 18;  // 11..138 zero lengths

// Previous blocks shorter than this had tables too rough to be a good base for deltas.
constexpr std::size_t DELTA_BASE_MIN_BLOCK = 1000;

}  // namespace

// Frequencies, lengths and codes of one block, indexed by the same layout as the decoder's length
// array.
struct HuffCoder::Tables {
  std::array<std::uint32_t, stream::PREVIOUS_LENGTHS> Freq{};
  std::array<std::uint8_t, stream::PREVIOUS_LENGTHS> Lengths{};
  std::array<std::uint16_t, stream::PREVIOUS_LENGTHS> Codes{};
  int Size = 0;         // code lengths the block's tables hold
  int NextChannel = 0;  // the channel the decoder is at after the block
};

// Reset(false) starts a fresh stream and sets Version to 1.
HuffCoder::HuffCoder(PackIO& io) : Bits(io) { Reset(false); }

void HuffCoder::Reset(bool solid) {
  // A solid reset keeps the buffer, bit output and tables, so the next file continues the same
  // stream.
  if (solid) return;
  ++Version;
  CommandFill = 0;
  Bits.Reset();
  PreviousBlockSize = 0;
  PreviousLengths.fill(0);
  AudioBlock = false;
  ChannelCount = 1;
  CurrentChannel = 0;
  StreamStart = true;
  TableChangeCode = 0;
  TableChangeLength = 0;
}

// After the reset the imported values replace the defaults; clearing StreamStart makes the first
// block announce its tables with the imported change code.
void HuffCoder::ImportTables(const StreamHandover& state) {
  Reset(false);
  PreviousLengths = state.PreviousLengths;
  TableChangeCode = static_cast<std::uint16_t>(state.TableChangeCode);
  TableChangeLength = state.TableChangeLength;
  AudioBlock = state.AudioBlock;
  ChannelCount = std::clamp(state.ChannelCount, 1, stream::MAX_AUDIO_CHANNELS);
  CurrentChannel = std::clamp(state.CurrentChannel, 0, stream::MAX_AUDIO_CHANNELS - 1);
  StreamStart = false;
  // Version moves again after Reset, so a parse that priced by old lengths sees the imported ones
  // as new.
  ++Version;
}

void HuffCoder::EncodeBlock() {
  if (CommandFill == 0) return;
  std::size_t from = 0;
  bool tablesAtFileStart = false;
  // Only the buffer's first command sets the block kind; a file start stays in the commands (from
  // = 0) so WriteCommands writes the tables after aligning for that file.
  switch (Commands[0]) {
    case CMD_FILE_START:
      // A file's first tables follow its header, so that the file's packed data is whole.
      AudioBlock = false;
      FreshTables = true;
      tablesAtFileStart = true;
      break;
    case CMD_LZ_START:
      AudioBlock = false;
      FreshTables = true;
      from = 1;
      break;
    case CMD_AUDIO_START:
      AudioBlock = true;
      ChannelCount = std::clamp<int>(Commands[1], 1, stream::MAX_AUDIO_CHANNELS);
      FreshTables = false;
      from = 2;
      break;
    // Any other first command continues the previous block's kind, and delta tables are allowed.
    default:
      FreshTables = false;
      break;
  }
  // The decoder restarts at channel 0 when a table read leaves it beyond the count.
  if (AudioBlock && CurrentChannel >= ChannelCount) CurrentChannel = 0;

  Tables tables;
  CountSymbols(from, tables);
  MakeCodes(tables);
  if (!tablesAtFileStart) {
    WriteTableChange();
    WriteTables(tables);
  }
  WriteCommands(from, tables, tablesAtFileStart);

  // Kept in command bytes; WriteTables compares it with DELTA_BASE_MIN_BLOCK for the next block.
  PreviousBlockSize = CommandFill;
  CommandFill = 0;
  ++Version;
  // Taken from this block's tables, at the channel the decoder reaches after it, to be written
  // before the next block's tables.
  const int changeSymbol =
      AudioBlock ? tables.NextChannel * stream::AUDIO_SYMBOLS + stream::SYM_AUDIO_NEW_TABLES : stream::SYM_NEW_TABLES;
  TableChangeCode = tables.Codes[changeSymbol];
  TableChangeLength = tables.Lengths[changeSymbol];
  CurrentChannel = tables.NextChannel;
  if (Queue != nullptr) Queue->BlockEncoded();
}

void HuffCoder::CountSymbols(std::size_t from, Tables& tables) {
  auto& freq = tables.Freq;
  int channel = CurrentChannel;
  for (std::size_t at = from; at < CommandFill;) {
    const std::uint8_t command = Commands[at];
    switch (command) {
      case CMD_LITERAL:
        ++freq[MAIN_AT + Commands[at + 1]];
        at += 2;
        break;
      case CMD_LONG_MATCH: {
        // The distance is stored as three bytes, low byte first.
        const std::uint32_t distance =
            Commands[at + 2] | (Commands[at + 3] << 8) | (static_cast<std::uint32_t>(Commands[at + 4]) << 16);
        const int slot = DistanceSlot(distance);
        // The command is rewritten in place as CMD_LONG_SLOTTED + slot, so WriteCommands finds the
        // slot without recomputing it.
        Commands[at] = static_cast<std::uint8_t>(CMD_LONG_SLOTTED + slot);
        ++freq[MAIN_AT + stream::SYM_LONG_FIRST + LENGTH_SLOT[Commands[at + 1]]];
        ++freq[DISTANCE_AT + slot];
        at += 5;
        break;
      }
      case CMD_SHORT_MATCH:
        ++freq[MAIN_AT + stream::SYM_SHORT_FIRST + SHORT_SLOT[Commands[at + 1]]];
        at += 2;
        break;
      case CMD_REPEAT:
        ++freq[MAIN_AT + stream::SYM_REPEAT_LAST];
        at += 1;
        break;
      case CMD_HISTORY:
        // The low 2 bits of the operand choose one of four history symbols; the length goes to the
        // repeat table.
        ++freq[MAIN_AT + stream::SYM_HISTORY_FIRST + (Commands[at + 1] & 3)];
        ++freq[REPEAT_AT + LENGTH_SLOT[Commands[at + 2]]];
        at += 3;
        break;
      case CMD_FILE_START:
      case CMD_FILE_END:
        at += 1;
        break;
      default: {
        assert(command >= CMD_AUDIO_FIRST && command < CMD_AUDIO_FIRST + stream::MAX_AUDIO_CHANNELS);
        const int c = command - CMD_AUDIO_FIRST;
        ++freq[c * stream::AUDIO_SYMBOLS + Commands[at + 1]];
        // Decoding cycles through the channels: with ChannelCount 2, a command on channel 1 leaves
        // the decoder at channel 0.
        channel = c + 1 < ChannelCount ? c + 1 : 0;
        at += 2;
        break;
      }
    }
  }
  tables.NextChannel = channel;
  // The symbol that announces the next block's tables needs a code in every block: the
  // next block (or the decoder's look past a file's end) will decode it with these tables.
  if (AudioBlock) {
    ++freq[channel * stream::AUDIO_SYMBOLS + stream::SYM_AUDIO_NEW_TABLES];
  } else {
    ++freq[MAIN_AT + stream::SYM_NEW_TABLES];
  }
}

void HuffCoder::MakeCodes(Tables& tables) {
  auto build = [&tables](int at, int count) {
    BuildCodeLengths(&tables.Freq[at], count, &tables.Lengths[at]);
    BuildCanonicalCodes(&tables.Lengths[at], count, &tables.Codes[at]);
  };
  if (AudioBlock) {
    // Each channel has its own table of AUDIO_SYMBOLS lengths at c * AUDIO_SYMBOLS.
    for (int c = 0; c < ChannelCount; ++c) build(c * stream::AUDIO_SYMBOLS, stream::AUDIO_SYMBOLS);
    tables.Size = ChannelCount * stream::AUDIO_SYMBOLS;
  } else {
    build(MAIN_AT, stream::MAIN_SYMBOLS);
    build(DISTANCE_AT, stream::DISTANCE_SYMBOLS);
    build(REPEAT_AT, stream::REPEAT_SYMBOLS);
    tables.Size = stream::LZ_TABLE_SIZE;
  }
}

void HuffCoder::WriteTableChange() {
  // At a stream start the decoder has no tables yet to decode a change symbol, so none is written.
  if (!StreamStart) Bits.Put(TableChangeCode, TableChangeLength);
}

void HuffCoder::WriteTables(const Tables& tables) {
  StreamStart = false;
  // Delta coding needs a previous block of at least 1000 command bytes, and tables that do not
  // start fresh.
  const bool delta = PreviousBlockSize >= DELTA_BASE_MIN_BLOCK && !FreshTables;
  Bits.Put(AudioBlock ? 1 : 0, 1);
  Bits.Put(delta ? 1 : 0, 1);
  // The channel count, 1 to 4, is written as count - 1 in 2 bits.
  if (AudioBlock) Bits.Put(static_cast<std::uint32_t>(ChannelCount - 1), 2);
  // Without the delta bit the decoder forgets all its previous lengths.
  if (!delta) PreviousLengths.fill(0);

  // Run-length code the lengths into the 19-symbol alphabet.
  struct Item {
    std::uint8_t Symbol, ExtraBits, Extra;
  };
  std::array<Item, stream::PREVIOUS_LENGTHS> items;
  int itemCount = 0;
  std::array<std::uint32_t, stream::BITLENGTH_SYMBOLS> freq{};
  const auto& len = tables.Lengths;
  const int size = tables.Size;
  for (int i = 0; i < size;) {
    Item item;
    // Three or more zeros form a run, with at most 135 beyond the first three: 20 zeros give extra
    // 17, so symbol 18 with extra 9; up to 10 zeros use symbol 17 with 3 bits.
    if (i < size - 2 && len[i] == 0 && len[i + 1] == 0 && len[i + 2] == 0) {
      int extra = 0;
      while (extra < 135 && i + 3 + extra < size && len[i + 3 + extra] == 0) ++extra;
      item = extra > 7 ? Item{BL_MANY_ZEROS, 7, static_cast<std::uint8_t>(extra - 8)}
                       : Item{BL_ZEROS, 3, static_cast<std::uint8_t>(extra)};
      i += 3 + extra;
    } else if (i > 0 && i < size - 2 && len[i] == len[i - 1] && len[i + 1] == len[i - 1] && len[i + 2] == len[i - 1]) {
      int extra = 0;
      while (extra < 3 && i + 3 + extra < size && len[i + 3 + extra] == len[i - 1]) ++extra;
      item = Item{BL_REPEAT, 2, static_cast<std::uint8_t>(extra)};
      i += 3 + extra;
    } else {
      // Any other length is coded as its difference from the previous one, modulo 16: length 7
      // after 9 gives symbol 14; without delta the previous lengths are zero, so the symbol is the
      // length itself.
      item = Item{static_cast<std::uint8_t>((len[i] - PreviousLengths[i]) & 15), 0, 0};
      i += 1;
    }
    ++freq[item.Symbol];
    items[itemCount++] = item;
  }

  std::array<std::uint8_t, stream::BITLENGTH_SYMBOLS> bitLengths{};
  std::array<std::uint16_t, stream::BITLENGTH_SYMBOLS> bitCodes{};
  BuildCodeLengths(freq.data(), stream::BITLENGTH_SYMBOLS, bitLengths.data());
  BuildCanonicalCodes(bitLengths.data(), stream::BITLENGTH_SYMBOLS, bitCodes.data());
  // All 19 lengths of the bit-length code are written raw, 4 bits each, before the items.
  for (std::uint8_t l : bitLengths) Bits.Put(l, 4);
  for (int k = 0; k < itemCount; ++k) {
    const Item& item = items[k];
    Bits.Put(bitCodes[item.Symbol], bitLengths[item.Symbol]);
    if (item.ExtraBits != 0) Bits.Put(item.Extra, item.ExtraBits);
  }

  // The decoder keeps the lengths beyond this block's tables as they were.
  std::copy_n(len.begin(), size, PreviousLengths.begin());
}

void HuffCoder::WriteCommands(std::size_t from, const Tables& tables, bool tablesAtFileStart) {
  const auto& codes = tables.Codes;
  const auto& lengths = tables.Lengths;
  auto putSymbol = [&](int symbol) { Bits.Put(codes[symbol], lengths[symbol]); };
  for (std::size_t at = from; at < CommandFill;) {
    const std::uint8_t command = Commands[at];
    // Long matches were rewritten in CountSymbols: the length symbol and its extra bits come
    // first, then the distance slot and its extra bits.
    if (command >= CMD_LONG_SLOTTED) {
      const int distanceSlot = command - CMD_LONG_SLOTTED;
      const std::uint32_t lengthCode = Commands[at + 1];
      const int lengthSlot = LENGTH_SLOT[lengthCode];
      putSymbol(MAIN_AT + stream::SYM_LONG_FIRST + lengthSlot);
      if (stream::LENGTH_BITS[lengthSlot] != 0)
        Bits.Put(lengthCode - stream::LENGTH_BASE[lengthSlot], stream::LENGTH_BITS[lengthSlot]);
      putSymbol(DISTANCE_AT + distanceSlot);
      const std::uint32_t distance =
          Commands[at + 2] | (Commands[at + 3] << 8) | (static_cast<std::uint32_t>(Commands[at + 4]) << 16);
      const int bits = stream::DISTANCE_BITS[distanceSlot];
      if (bits != 0) Bits.Put(distance - stream::DISTANCE_BASE[distanceSlot], bits);
      at += 5;
      continue;
    }
    switch (command) {
      case CMD_LITERAL:
        putSymbol(MAIN_AT + Commands[at + 1]);
        at += 2;
        break;
      case CMD_SHORT_MATCH: {
        const std::uint32_t distance = Commands[at + 1];
        const int slot = SHORT_SLOT[distance];
        putSymbol(MAIN_AT + stream::SYM_SHORT_FIRST + slot);
        Bits.Put(distance - stream::SHORT_BASE[slot], stream::SHORT_BITS[slot]);
        at += 2;
        break;
      }
      case CMD_REPEAT:
        putSymbol(MAIN_AT + stream::SYM_REPEAT_LAST);
        at += 1;
        break;
      case CMD_HISTORY: {
        const std::uint32_t lengthCode = Commands[at + 2];
        const int slot = LENGTH_SLOT[lengthCode];
        putSymbol(MAIN_AT + stream::SYM_HISTORY_FIRST + (Commands[at + 1] & 3));
        putSymbol(REPEAT_AT + slot);
        if (stream::LENGTH_BITS[slot] != 0) Bits.Put(lengthCode - stream::LENGTH_BASE[slot], stream::LENGTH_BITS[slot]);
        at += 3;
        break;
      }
      case CMD_FILE_START:
        // Each file boundary aligns the output and hands it over before the queue is told, so
        // every file's packed data ends on a whole byte.
        Bits.AlignAndWriteOut();
        if (Queue != nullptr) Queue->StartFile();
        if (tablesAtFileStart) {
          WriteTableChange();
          // A file-start block's tables follow the alignment, so they belong to the new file's
          // data.
          WriteTables(tables);
          tablesAtFileStart = false;
        }
        at += 1;
        break;
      case CMD_FILE_END:
        Bits.AlignAndWriteOut();
        if (Queue != nullptr) Queue->FinishFile();
        at += 1;
        break;
      default:
        // An audio command's operand is coded with the table of its channel.
        putSymbol((command - CMD_AUDIO_FIRST) * stream::AUDIO_SYMBOLS + Commands[at + 1]);
        at += 2;
        break;
    }
  }
}

}  // namespace qob
