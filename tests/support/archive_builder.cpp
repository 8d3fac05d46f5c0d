/*
 * Builds a test archive in two passes. CompressEntries runs every compressed entry through a
 * single Pack and cuts the output into one span per file. BuildArchive then walks the entries in
 * order, takes the next span for each compressed one, encrypts it when a password is set, and
 * hands each header and its data to VolumeWriter. VolumeWriter keeps the current volume in memory
 * and writes it only when the next volume starts or on Finish.
 */
#include "tests/support/archive_builder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <utility>

#include "archive/format/qob_format.h"
#include "archive/volumes/volume_name.h"
#include "codec/checksum/crc32.h"
#include "codec/cipher/cipher_state.h"
#include "codec/pack/pack.h"

namespace qob::test {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t DICTIONARY = 0x100000;
constexpr std::uint16_t DICTIONARY_FLAGS = 4 << LHD_DICT_SHIFT;  // 1024 KB

// The compressor's ends in memory; the spans of each file's packed data are taken from
// the file boundaries the block coder reports.
class MemoryPackOutput final : public PackIO, public PackHeaderQueue {
 public:
  // Only a view is kept, so the data must stay alive while the file is compressed; the read
  // position starts over for each file.
  void SetSource(const std::string& data) {
    Source = data;
    SourceAt = 0;
  }
  std::uint32_t ReadSource(std::uint8_t* buffer, std::uint32_t count) override {
    const std::size_t n = std::min<std::size_t>(count, Source.size() - SourceAt);
    std::memcpy(buffer, Source.data() + SourceAt, n);
    SourceAt += n;
    return static_cast<std::uint32_t>(n);
  }
  void WritePacked(const std::uint8_t* data, std::size_t count) override {
    Packed.insert(Packed.end(), data, data + count);
  }
  // A span opens empty at the current length of Packed and FinishFile closes it there, so it
  // covers exactly the bytes written between the two calls.
  void StartFile() override { Spans.emplace_back(Packed.size(), Packed.size()); }
  void FinishFile() override { Spans.back().second = Packed.size(); }
  void BlockEncoded() override {}

  Bytes Packed;
  std::vector<std::pair<std::size_t, std::size_t>> Spans;

 private:
  std::string_view Source;
  std::size_t SourceAt = 0;
};

bool HasData(const BuildEntry& entry) {
  return !entry.Folder;
}

// The packed data of the compressed entries, in their order.
std::vector<Bytes> CompressEntries(const std::vector<BuildEntry>& entries, const BuildOptions& options) {
  // A non-solid build flushes after every file so that its data ends inside its own span; a solid
  // build continues the stream from the second compressed entry on.
  MemoryPackOutput output;
  Pack pack(DICTIONARY, output);
  pack.SetHeaderQueue(&output);
  bool first = true;
  for (const BuildEntry& entry : entries) {
    if (!HasData(entry) || !entry.Compressed) continue;
    output.SetSource(entry.Data);
    // Method 1..5 becomes 0..4 here; with the default 3, 2 is passed, and the header records
    // METHOD_STORE + 3.
    pack.CompressFile(options.Solid && !first, options.Method - 1);
    if (!options.Solid) pack.Flush();
    first = false;
  }
  pack.Flush();
  std::vector<Bytes> packed;
  for (const auto& [begin, end] : output.Spans)
    packed.emplace_back(output.Packed.begin() + static_cast<std::ptrdiff_t>(begin),
                        output.Packed.begin() + static_cast<std::ptrdiff_t>(end));
  return packed;
}

// The block cipher, keyed from the password at the start of the file; the data is
// padded with zeros to whole blocks, as the archive writer pads it.
Bytes Encrypt(Bytes data, const std::string& password) {
  // Rounds the size up to a whole number of blocks; empty data stays empty. A new CipherState per
  // call keys each file afresh.
  data.resize((data.size() + CIPHER_BLOCK_SIZE - 1) / CIPHER_BLOCK_SIZE * CIPHER_BLOCK_SIZE, 0);
  CipherState cipher;
  cipher.SetKey(password);
  for (std::size_t at = 0; at < data.size(); at += CIPHER_BLOCK_SIZE) cipher.EncryptBlock(data.data() + at);
  return data;
}

// Collects the volumes of the archive and writes each when it is complete.
class VolumeWriter {
 public:
  VolumeWriter(std::string firstName, std::uint16_t mainFlags, std::int64_t limit)
      : FirstName(std::move(firstName)), MainFlags(mainFlags), Limit(limit) {
    // The first volume opens at once, so an empty entry list still yields one file with the marker
    // and archive header.
    StartVolume();
  }

  void StartVolume() {
    // The full volume is written before the next is named; later names come from AdvanceVolumeName
    // of the previous one.
    if (!Names.empty()) WriteCurrent();
    Names.push_back(Names.empty() ? FirstName : AdvanceVolumeName(Names.back()));
    Current.assign(MARKER_BLOCK.begin(), MARKER_BLOCK.end());
    ArchiveHeader header;
    header.Flags = MainFlags;
    header.HeadSize = ARCHIVE_HEADER_SIZE;
    Append(*EncodeArchiveHeader(header));
    EntriesInVolume = false;
  }

  std::int64_t Room() const {
    // Without a limit there is always room; with one the value can go negative, since every part
    // takes at least one byte.
    return Limit > 0 ? Limit - static_cast<std::int64_t>(Current.size())
                     : std::numeric_limits<std::int64_t>::max();
  }
  bool Splits() const { return Limit > 0; }
  // True until a part lands in this volume, so a volume too small even for a header still receives
  // one part.
  bool Empty() const { return !EntriesInVolume; }

  void AppendEntry(const Bytes& header, const std::uint8_t* data, std::size_t size) {
    Append(header);
    Current.insert(Current.end(), data, data + size);
    EntriesInVolume = true;
  }

  std::vector<std::string> Finish() {
    WriteCurrent();
    return Names;
  }

 private:
  void Append(const Bytes& bytes) { Current.insert(Current.end(), bytes.begin(), bytes.end()); }
  void WriteCurrent() {
    std::ofstream file(Names.back(), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(Current.data()), static_cast<std::streamsize>(Current.size()));
    if (!file) throw std::runtime_error("cannot write the test archive " + Names.back());
  }

  std::string FirstName;
  std::uint16_t MainFlags;
  std::int64_t Limit;
  std::vector<std::string> Names;
  Bytes Current;
  bool EntriesInVolume = false;
};

// PackSize and FileCRC are left to the caller, which sets them per part; a folder gets
// LHD_DIRECTORY instead of the dictionary flags, and a size of 0.
FileHeaderRecord HeaderOf(const BuildEntry& entry, std::uint16_t flags, const BuildOptions& options) {
  FileHeaderRecord header;
  header.HeadType = BLOCK_FILE;
  header.HostOS = entry.HostOS;
  header.FileTime = entry.Time;
  header.UnpVer = entry.Version;
  header.Method = entry.Compressed ? static_cast<std::uint8_t>(METHOD_STORE + options.Method) : METHOD_STORE;
  header.FileAttr = entry.Attributes | (entry.Folder ? std::uint32_t{FILE_ATTR_FOLDER} : 0u);
  header.UnpSize = entry.Folder ? 0 : static_cast<std::int64_t>(entry.Data.size());
  header.StoredName = entry.Name;
  header.WorkingName = WorkingNameOf(entry.Name);
  header.Flags = flags | (entry.Folder ? LHD_DIRECTORY : DICTIONARY_FLAGS);
  if (!entry.Password.empty()) header.Flags |= LHD_PASSWORD;
  return header;
}

Bytes Encoded(FileHeaderRecord header) {
  auto bytes = EncodeFileHeader(header);
  if (!bytes) throw std::invalid_argument("the entry's header cannot be encoded: " + header.StoredName);
  return *bytes;
}

}  // namespace

std::vector<std::string> BuildArchive(const std::string& path, const std::vector<BuildEntry>& entries,
                                      const BuildOptions& options) {
  const std::vector<Bytes> compressed = CompressEntries(entries, options);
  std::size_t nextCompressed = 0;

  std::uint16_t mainFlags = 0;
  if (options.Solid) mainFlags |= MHD_SOLID;
  if (options.VolumeSize > 0) mainFlags |= MHD_VOLUME;
  VolumeWriter volumes(path, mainFlags, options.VolumeSize);

  for (const BuildEntry& entry : entries) {
    Bytes packed;
    std::uint16_t flags = 0;
    if (HasData(entry) && entry.Compressed) {
      // Every compressed entry after the first continues the solid stream.
      if (options.Solid && nextCompressed > 0) flags |= LHD_SOLID;
      packed = compressed.at(nextCompressed++);
    } else if (HasData(entry)) {
      packed.assign(entry.Data.begin(), entry.Data.end());
    }
    if (!entry.Password.empty() && HasData(entry)) packed = Encrypt(std::move(packed), entry.Password);
    // The checksum is that of the plain data, not of the packed or encrypted bytes; WrongCrc flips
    // its lowest bit.
    std::uint32_t fileCrc = entry.Folder ? 0 : Crc32(entry.Data);
    if (entry.WrongCrc) fileCrc ^= 1;

    // The file's parts, one per volume it reaches.
    std::size_t at = 0;
    // A do-while, so an entry with no bytes (a folder or an empty file) still writes one header,
    // with PackSize 0.
    do {
      FileHeaderRecord header = HeaderOf(entry, flags, options);
      const auto headerSize = static_cast<std::int64_t>(Encoded(header).size());
      const auto remaining = static_cast<std::int64_t>(packed.size() - at);
      // A new volume starts when the header plus one byte (or just the header, when nothing
      // remains) no longer fits, but only once the volume holds a part. Example: limit 100, 80
      // used, header 30, 50 bytes left: room 20 is below 31, so the part moves on.
      if (volumes.Splits() && !volumes.Empty() &&
          volumes.Room() < headerSize + std::min<std::int64_t>(remaining, 1))
        volumes.StartVolume();
      std::int64_t part = remaining;
      if (volumes.Splits())
        part = std::min(remaining, std::max<std::int64_t>(volumes.Room() - headerSize, 1));
      const bool last = at + static_cast<std::size_t>(part) == packed.size();

      if (at > 0) header.Flags |= LHD_SPLIT_BEFORE;
      if (!last) header.Flags |= LHD_SPLIT_AFTER;
      // Parts before the last carry the CRC of their own packed bytes; only the last carries the
      // file's.
      header.FileCRC = last ? fileCrc : Crc32(packed.data() + at, static_cast<std::size_t>(part));
      header.PackSize = part;
      volumes.AppendEntry(Encoded(header), packed.data() + at, static_cast<std::size_t>(part));
      at += static_cast<std::size_t>(part);
      // A part that is not the last has filled its volume, so the next part begins a new one.
      if (!last) volumes.StartVolume();
    } while (at < packed.size());
  }
  return volumes.Finish();
}

}  // namespace qob::test
