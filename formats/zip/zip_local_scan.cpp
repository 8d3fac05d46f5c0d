#include "formats/zip/zip_local_scan.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>

#include "core/bytes/little_endian.h"

namespace qob {

namespace {

using Got = ByteSource::Got;

constexpr std::uint32_t ZIP_DESCRIPTOR_SIGNATURE = 0x08074B50;  // "PK", 7, 8
constexpr std::uint16_t METHOD_STORED = 0;
constexpr std::uint16_t METHOD_DEFLATED = 8;
// The highest "version needed" a header of a real entry holds (6.3); larger values are
// taken for bytes that only look like a header.
constexpr std::uint8_t MAX_VERSION_NEEDED = 63;
constexpr std::size_t SEARCH_WINDOW = 1 << 20;
constexpr std::size_t DATA_CHUNK = 1 << 16;

std::uint64_t Load64(const std::uint8_t* p) {
  return LoadLE32(p) | static_cast<std::uint64_t>(LoadLE32(p + 4)) << 32;
}

// What the data of one entry turned out to be.
struct DataFacts {
  std::uint64_t Packed = 0;
  std::uint64_t Unpacked = 0;
  std::uint32_t Crc = 0;
};

class Scanner {
 public:
  explicit Scanner(const ByteSource& source) : Source(source), Window(SEARCH_WINDOW), Chunk(DATA_CHUNK) {}

  // The first position at or after from where the signature stands; -1 when none does.
  std::int64_t Find(std::int64_t from, std::uint32_t signature) {
    while (from + 4 <= Source.Size()) {
      std::size_t got = 0;
      if (Source.ReadAt(from, Window, &got) == Got::Failed || got < 4) return -1;
      for (std::size_t i = 0; i + 4 <= got; ++i)
        if (Window[i] == 'P' && LoadLE32(Window.data() + i) == signature)
          return from + static_cast<std::int64_t>(i);
      from += static_cast<std::int64_t>(got - 3);
    }
    return -1;
  }

  // The CRC of `size` bytes at `at`; nothing when the file ends first.
  std::optional<std::uint32_t> StoredCrc(std::int64_t at, std::uint64_t size) {
    uLong crc = crc32(0, nullptr, 0);
    while (size > 0) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, Chunk.size()));
      if (Source.ReadAt(at, std::span(Chunk.data(), want)) != Got::All) return std::nullopt;
      crc = crc32(crc, Chunk.data(), static_cast<uInt>(want));
      at += static_cast<std::int64_t>(want);
      size -= want;
    }
    return static_cast<std::uint32_t>(crc);
  }

  // Inflates the deflate stream at `at`, no further than limit bytes when it is known:
  // its packed and unpacked sizes and CRC; nothing when it does not decompress or does
  // not end within its bytes.
  std::optional<DataFacts> Inflated(std::int64_t at, std::optional<std::uint64_t> limit) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
    std::array<std::uint8_t, DATA_CHUNK> out{};
    DataFacts facts;
    uLong crc = crc32(0, nullptr, 0);
    std::uint64_t fed = 0;
    int status = Z_OK;
    while (status == Z_OK) {
      if (stream.avail_in == 0) {
        std::uint64_t want = Chunk.size();
        if (limit) want = std::min<std::uint64_t>(want, *limit - fed);
        std::size_t got = 0;
        if (want == 0 ||
            Source.ReadAt(at + static_cast<std::int64_t>(fed), std::span(Chunk.data(), want), &got) ==
                Got::Failed ||
            got == 0)
          break;
        stream.next_in = Chunk.data();
        stream.avail_in = static_cast<uInt>(got);
        fed += got;
      }
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      status = inflate(&stream, Z_NO_FLUSH);
      if (status == Z_BUF_ERROR && stream.avail_in == 0) status = Z_OK;  // more input wanted
      crc = crc32(crc, out.data(), static_cast<uInt>(out.size() - stream.avail_out));
    }
    facts.Packed = stream.total_in;
    facts.Unpacked = stream.total_out;
    facts.Crc = static_cast<std::uint32_t>(crc);
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    return facts;
  }

  // The length of the data descriptor at `at` that holds exactly these facts (with or
  // without its signature, with 4- or 8-byte sizes); 0 when none does.
  std::int64_t DescriptorLength(std::int64_t at, const DataFacts& facts) {
    std::array<std::uint8_t, 24> bytes{};
    std::size_t got = 0;
    if (Source.ReadAt(at, bytes, &got) == Got::Failed) return 0;
    for (const std::size_t signature : {std::size_t{4}, std::size_t{0}}) {
      if (signature == 4 && (got < 4 || LoadLE32(bytes.data()) != ZIP_DESCRIPTOR_SIGNATURE)) continue;
      for (const std::size_t width : {std::size_t{4}, std::size_t{8}}) {
        const std::size_t length = signature + 4 + 2 * width;
        if (got < length) continue;
        const std::uint8_t* p = bytes.data() + signature;
        const std::uint64_t packed = width == 4 ? LoadLE32(p + 4) : Load64(p + 4);
        const std::uint64_t unpacked = width == 4 ? LoadLE32(p + 8) : Load64(p + 12);
        if (LoadLE32(p) == facts.Crc && packed == facts.Packed && unpacked == facts.Unpacked)
          return static_cast<std::int64_t>(length);
      }
    }
    return 0;
  }

  // Stored data whose sizes follow it: the first descriptor behind it that gives the
  // distance to itself as the packed size and matches the data's CRC.
  std::optional<std::pair<DataFacts, std::int64_t>> StoredWithDescriptor(std::int64_t dataAt) {
    for (std::int64_t at = dataAt; (at = Find(at, ZIP_DESCRIPTOR_SIGNATURE)) >= 0; ++at) {
      DataFacts facts;
      facts.Packed = facts.Unpacked = static_cast<std::uint64_t>(at - dataAt);
      std::array<std::uint8_t, 8> fields{};
      if (Source.ReadAt(at + 4, fields) != Got::All) continue;
      const auto crc = StoredCrc(dataAt, facts.Packed);
      if (!crc || *crc != LoadLE32(fields.data())) continue;
      facts.Crc = *crc;
      if (const std::int64_t length = DescriptorLength(at, facts)) return std::pair(facts, length);
    }
    return std::nullopt;
  }

  ZipScanResult Run(const std::function<void(std::int64_t)>& onPosition) {
    ZipScanResult result;
    std::int64_t position = 0;
    while ((position = Find(position, ZIP_LOCAL_SIGNATURE)) >= 0) {
      if (onPosition) onPosition(position);
      position = TryEntry(position, result);
    }
    return result;
  }

 private:
  // Checks the entry whose header may stand at `at`; the position to search on from.
  std::int64_t TryEntry(std::int64_t at, ZipScanResult& result) {
    const std::int64_t next = at + 4;
    std::array<std::uint8_t, ZIP_LOCAL_SIZE> bytes{};
    ZipFoundEntry entry;
    ZipEntryHeader& header = entry.Header;
    if (Source.ReadAt(at, bytes) != Got::All || !DecodeZipLocalHeader(bytes, header) ||
        header.NameLength == 0 || header.VersionNeeded > MAX_VERSION_NEEDED)
      return next;
    std::vector<std::uint8_t> variable(header.NameLength + header.ExtraLength);
    if (Source.ReadAt(at + static_cast<std::int64_t>(ZIP_LOCAL_SIZE), variable) != Got::All) return next;
    entry.HeaderAt = at;
    entry.Name.assign(variable.begin(), variable.begin() + header.NameLength);
    entry.Extra.assign(variable.begin() + header.NameLength, variable.end());
    ApplyZipExtraField(entry.Extra, entry.Name, false, header);
    entry.DataAt = at + static_cast<std::int64_t>(ZIP_LOCAL_SIZE + variable.size());
    if (entry.DataAt > Source.Size()) return next;

    const auto lose = [&](ZipEntryLoss reason) {
      result.Lost.push_back({at, entry.Name, reason});
      return next;
    };
    if (header.Flags & ZIP_FLAG_ENCRYPTED) return lose(ZipEntryLoss::Encrypted);
    if (header.Method != METHOD_STORED && header.Method != METHOD_DEFLATED)
      return lose(ZipEntryLoss::UnknownMethod);

    const bool sizesFollow = (header.Flags & ZIP_FLAG_DATA_DESCRIPTOR) != 0;
    std::optional<DataFacts> facts;
    std::int64_t descriptor = 0;
    if (!sizesFollow && header.PackedSize > static_cast<std::uint64_t>(Source.Size() - entry.DataAt))
      return lose(ZipEntryLoss::DamagedData);
    if (header.Method == METHOD_DEFLATED) {
      facts = Inflated(entry.DataAt, sizesFollow ? std::nullopt : std::optional(header.PackedSize));
      if (facts && sizesFollow) {
        descriptor = DescriptorLength(entry.DataAt + static_cast<std::int64_t>(facts->Packed), *facts);
        if (descriptor == 0) facts.reset();
      }
    } else if (sizesFollow && header.PackedSize == 0) {
      if (auto found = StoredWithDescriptor(entry.DataAt)) std::tie(facts, descriptor) = *found;
    } else if (const auto crc = StoredCrc(entry.DataAt, header.PackedSize)) {
      facts = DataFacts{header.PackedSize, header.PackedSize, *crc};
    }
    const bool matches =
        facts && (sizesFollow || (facts->Crc == header.Crc && facts->Packed == header.PackedSize &&
                                  facts->Unpacked == header.UnpackedSize));
    if (!matches) return lose(ZipEntryLoss::DamagedData);
    header.PackedSize = facts->Packed;
    header.UnpackedSize = facts->Unpacked;
    header.Crc = facts->Crc;
    const std::int64_t end = entry.DataAt + static_cast<std::int64_t>(facts->Packed) + descriptor;
    result.Found.push_back(std::move(entry));
    return end;
  }

  const ByteSource& Source;
  std::vector<std::uint8_t> Window;
  std::vector<std::uint8_t> Chunk;
};

}  // namespace

ZipScanResult ScanZipLocalHeaders(const ByteSource& source,
                                  const std::function<void(std::int64_t)>& onPosition) {
  return Scanner(source).Run(onPosition);
}

}  // namespace qob
