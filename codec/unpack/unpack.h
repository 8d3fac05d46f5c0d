#pragma once
// Unpack turns the packed data of one archived file back into the file's bytes: an LZ77
// decoder over a 1 MB sliding window whose symbols are Huffman coded with code tables
// carried in the stream, plus audio blocks whose bytes are prediction errors of an
// adaptive linear predictor over up to four interleaved channels. Older files (unpack
// version 15) are decoded by the version-15 decoder over the same window and input.
//
// A run of files shares one object. A file's order of calls: SetUnpackedSize, then
// Decode; AttachWindow once before the first file. Unpack checks no checksum: the caller
// compares the CRC of what came out through UnpackIO. Damaged input ends the file's
// decoding early (IsDamaged) and never reads or writes outside the window or the input
// buffer; the output never exceeds the unpacked size.

#include <array>
#include <cstdint>
#include <memory>

#include "codec/common/audio_channel.h"
#include "codec/common/stream_format.h"
#include "codec/common/stream_handover.h"
#include "codec/unpack/bit_input.h"
#include "codec/unpack/decode_table.h"
#include "codec/unpack/unpack15_state.h"
#include "codec/unpack/unpack_io.h"

namespace qob {

class Unpack {
public:
  explicit Unpack(UnpackIO* io);
  ~Unpack();
  Unpack(const Unpack&) = delete;
  Unpack& operator=(const Unpack&) = delete;

  // Null: the object allocates and owns a 1 MB window. Otherwise window (1 MB,
  // stream::WINDOW_SIZE bytes) is used and stays the caller's: the compressor passes its
  // own window so that a solid stream decoded here can be continued there. Either way the
  // whole state is reset and the window zeroed.
  void AttachWindow(std::uint8_t* window);

  // The unpacked size of the next file; called before each file.
  void SetUnpackedSize(std::int64_t size);

  // Decodes one file's packed data, or resumes it when suspended. currentFormat selects
  // this format's decoder (unpack version above 15), else the version-15 decoder; solid:
  // the file continues the stream of the previous one (window, history, tables and
  // adaptive state carry over).
  void Decode(bool currentFormat, bool solid);

  // Pull mode: UnpackIO::WriteUnpacked sets this to make Decode return right after the
  // flush; a later Decode with the flag still set resumes without reset and without
  // reading. The consumer clears it after the file.
  void SetSuspended(bool suspended) { Suspended = suspended; }

  // The file's bytes are all produced (or its decoding ended as damaged).
  bool IsFinished() const { return RemainingOutput < 0; }

  // The file's decoding ended before its bytes were all produced: a read error, data that
  // ended early or cannot be decoded.
  bool IsDamaged() const { return Damaged; }

  // What a compressor needs to continue this stream after its last file.
  void ExportState(StreamHandover& handover) const;

private:
  friend class Version15Decoder;  // unpack15.cpp: shares the window, input and history

  void ResetState(bool solid);
  void ZeroWindow();
  void DecodeCurrentFormat(bool solid);
  void DecodeVersion15(bool solid);
  bool RunMainLoop();  // false: suspended after a flush
  std::int64_t StepsWithoutChecks() const;
  // Decode up to steps symbols, ending early at the file's end or after a table read.
  // False when the stream is damaged.
  bool DecodeLzRun(std::int64_t steps);
  bool DecodeAudioRun(std::int64_t steps);
  bool ReadCodeTables();
  void CheckTrailingTables();
  void CopyMatch(std::uint32_t length, std::uint32_t distance, std::uint32_t& writePosition,
                 std::int64_t& remaining);
  void FlushWindow();
  void EndAsDamaged();

  UnpackIO* Io;

  DecodeTable MainTable;
  DecodeTable DistanceTable;
  DecodeTable RepeatLengthTable;
  std::array<DecodeTable, stream::MAX_AUDIO_CHANNELS> AudioTables;
  DecodeTable BitLengthTable;

  std::array<std::uint32_t, 4> DistanceHistory{};
  std::uint32_t HistoryCounter = 0;  // next ring slot, used modulo 4
  std::uint32_t LastDistance = 0;
  std::uint32_t LastLength = 0;
  std::uint32_t WritePosition = 0;  // always within the window
  std::uint32_t FlushPosition = 0;  // first window byte not yet handed to Io

  BitInput Input;
  Version15State Version15;  // adaptive codes of the version-15 decoder
  std::array<std::uint8_t, stream::PREVIOUS_LENGTHS> PreviousLengths{};

  std::array<AudioChannel, stream::MAX_AUDIO_CHANNELS> Channels{};
  bool AudioBlock = false;
  std::int32_t ChannelCount = 1;
  std::int32_t CurrentChannel = 0;
  std::int32_t ChannelDelta = 0;

  std::uint8_t* Window = nullptr;
  std::unique_ptr<std::uint8_t[]> OwnedWindow;
  bool ExternalWindow = false;
  // Whether the window may hold bytes beyond the write position since it was last zeroed:
  // a reset then zeroes only what was used, which matters for runs of many small files.
  bool WindowWrapped = false;

  std::int64_t RemainingOutput = -1;  // bytes still to produce, less one
  bool Suspended = false;
  bool Wrapped = false;  // a flush wrote a region that wrapped past the window end
  bool OutputWritten = false;
  bool Damaged = false;
  bool FileEnded = false;  // the end of the file was processed: resuming has nothing to do
};

}  // namespace qob
