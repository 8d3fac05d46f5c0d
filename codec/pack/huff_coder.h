#pragma once
// HuffCoder, the compressor's second stage. The compressor puts its decisions as byte
// commands (pack_commands.h) into a buffer; per block of commands the coder counts the
// symbols, builds Huffman tables that fit the block, writes the tables and then the
// codes. Blocks may span several files of a solid group: at every file boundary the
// output is byte-aligned and written out, and the header queue is told, so that each
// file's packed data can be cut out of the stream exactly.

#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/common/stream_format.h"
#include "codec/common/stream_handover.h"
#include "codec/pack/bit_writer.h"
#include "codec/pack/pack_commands.h"
#include "codec/pack/pack_header_queue.h"
#include "codec/pack/pack_io.h"

namespace qob {

class HuffCoder {
public:
  explicit HuffCoder(PackIO& io);
  HuffCoder(const HuffCoder&) = delete;
  HuffCoder& operator=(const HuffCoder&) = delete;

  // Unless solid: empties the command buffer and the bit output, and forgets the tables
  // (the next block starts the stream with fresh tables and no table-change code).
  void Reset(bool solid);

  // Appends command bytes. The caller keeps room for the next command by calling
  // EncodeBlockIfFull after each one.
  void PutCommand(std::uint8_t byte) { Commands[CommandFill++] = byte; }
  void PutCommand(std::uint8_t command, std::uint8_t operand) {
    Commands[CommandFill] = command;
    Commands[CommandFill + 1] = operand;
    CommandFill += 2;
  }
  void EncodeBlockIfFull() {
    if (CommandFill >= pack::BLOCK_FULL) EncodeBlock();
  }
  // Codes the commands waiting in the buffer as one block (nothing when it is empty).
  // Counting rewrites the buffer in place, so a block whose writing threw cannot be
  // coded again: the stream it belonged to is dropped with Reset.
  void EncodeBlock();
  // Pads the output to a byte boundary and hands it to PackIO.
  void FlushBits() { Bits.AlignAndWriteOut(); }

  // Command bytes waiting to be coded.
  std::size_t PendingCommandBytes() const { return CommandFill; }

  // The queue is told of file boundaries and finished blocks; null for none.
  void SetHeaderQueue(PackHeaderQueue* queue) { Queue = queue; }

  // Continues a stream that a decoder has read: the code lengths of its last tables, the
  // code that announces new tables to it, and where its audio coding stands.
  void ImportTables(const StreamHandover& state);

  // The code lengths the last tables gave (main, distance and history-length tables one
  // after the other, unless the block was audio), and a number that changes whenever
  // they may have: method 5's parse prices its choices by them.
  const std::array<std::uint8_t, stream::PREVIOUS_LENGTHS>& LastCodeLengths() const {
    return PreviousLengths;
  }
  bool LastTablesAudio() const { return AudioBlock; }
  std::uint32_t TablesVersion() const { return Version; }

private:
  struct Tables;

  void CountSymbols(std::size_t from, Tables& tables);
  void MakeCodes(Tables& tables);
  void WriteTables(const Tables& tables);
  void WriteTableChange();
  void WriteCommands(std::size_t from, const Tables& tables, bool tablesAtFileStart);

  pack::BitWriter Bits;
  PackHeaderQueue* Queue = nullptr;

  std::array<std::uint8_t, pack::COMMAND_BUFFER_SIZE> Commands{};
  std::size_t CommandFill = 0;
  std::size_t PreviousBlockSize = 0;
  std::uint32_t Version = 0;

  bool FreshTables = false;
  bool AudioBlock = false;
  int ChannelCount = 1;
  // The channel whose table the decoder uses next (it keeps counting across blocks).
  int CurrentChannel = 0;
  // Set by a reset without solid: the first file start of the stream is not solid, so no
  // table-change code precedes its tables.
  bool StreamStart = true;

  std::uint16_t TableChangeCode = 0;
  std::uint8_t TableChangeLength = 0;
  // The code lengths the decoder holds from the last tables, the base of delta coding.
  std::array<std::uint8_t, stream::PREVIOUS_LENGTHS> PreviousLengths{};
};

}  // namespace qob
