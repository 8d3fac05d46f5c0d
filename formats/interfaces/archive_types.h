#pragma once
// The records that the archive shell, the listing readers and the command objects of
// every archive type share: the format index, one listed entry, the facts a reader
// reports beside it, and the summary of an open archive.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qob {

// Every archive type has a fixed index, used in the shell's tables, in requests and in
// the archive summary.
enum FormatIndex : int {
  FMT_NONE = -1,
  FMT_QOB = 0,
  FMT_ZIP = 1,
  FMT_CAB = 2,
  FMT_ARJ = 3,
  FMT_LZH = 4,
};
inline constexpr int FORMAT_COUNT = 5;

// The type names of the formats, by index: what GetTypeName of each reader returns.
inline constexpr std::array<std::string_view, FORMAT_COUNT> FORMAT_TYPE_NAMES = {"QOB", "ZIP", "CAB", "ARJ",
                                                                                 "LZH"};

// Bits of ListItem::Flags.
enum ListItemFlag : std::uint32_t {
  ITEM_ENCRYPTED = 0x01,
  ITEM_CONTINUED_BEFORE = 0x02,  // starts in a previous volume
  ITEM_CONTINUED_AFTER = 0x04,   // goes on in the next volume
};

// One archive entry (also a disk file, or a name that a request carries).
struct ListItem {
  // The full path inside the archive, "\" between folders; after the shell has read it,
  // it never ends in "\".
  std::string Name;
  std::string TypeText;  // the file list's type description; readers leave it empty
  std::uint64_t UnpackedSize = 0;
  std::uint64_t PackedSize = 0;
  std::uint32_t Attributes = 0;  // FileAttribute bits; FILE_ATTR_FOLDER marks a folder
  std::uint32_t UnixMode = 0;    // st_mode of an entry made on Unix; 0 for other systems
  std::int64_t Modified = 0;     // modification time, POSIX seconds (UTC)
  std::uint32_t Flags = 0;       // ListItemFlag bits
  std::int32_t Index = 0;        // the file list's running number; readers leave 0

  bool IsFolder() const { return (Attributes & 0x10) != 0; }
};

// What a reader knows about an entry beyond its ListItem. The shell starts every read
// with a fresh record.
struct ItemDetails {
  std::string Host;           // the system that made the entry ("Windows", "DOS", ...); empty when unnamed
  bool SolidArchive = false;  // QOB: the archive is solid
  bool HasComment = false;
  bool Encrypted = false;
  std::int32_t Dictionary = 0;  // KB
  std::int32_t Version = 0;     // needed to extract: major * 256 + minor (2.0 is 512)
  bool ContinuedBefore = false;
  bool ContinuedAfter = false;
  // The entry's stored checksum of its data (CRC-32, or the 16-bit CRC of LZH entries);
  // CrcKnown is false when the format keeps none for entries (CAB).
  std::uint32_t Crc = 0;
  bool CrcKnown = false;
  std::string Method;  // the compression method as the format names it ("-lh5-", "Stored", ...)
  // The entry's header fails its checksum: it is listed as read, and the listing says so.
  bool HeaderBroken = false;
};

// What the listing knows of an archive's authenticity information.
enum class AuthenticityState : int {
  NONE,         // no block
  UNCHECKED,    // a block the reader found; nobody has verified it yet
  VALID,        // it verifies, by a creator certified under the trusted key
  NOT_TRUSTED,  // intact and signed, but the creator's key is not certified by the trusted key
  BROKEN,       // damaged, or a signature that does not verify
};

// The summary of the open archive. The reader's Close fills the archive-level facts
// (type name, SFX offset and the archive flags); the shell fills the format and the sums
// over the entries while it reads the list.
struct ArchiveInfo {
  std::string TypeName;  // "QOB", "ZIP", ...
  int Format = FMT_NONE;
  // The first host name met, then ", " and a second, different one; never more than
  // two; "Unknown" when no entry named one.
  std::string Hosts;
  std::int32_t Version = 0;  // the highest version needed to extract over all entries
  std::int64_t Entries = 0;
  std::uint64_t Unpacked = 0;
  std::uint64_t Packed = 0;
  std::int64_t SfxOffset = 0;  // where the archive starts; above 0 behind an SFX module
  bool Volume = false;
  bool Comment = false;
  bool RecoveryRecord = false;
  bool Locked = false;
  bool Solid = false;
  std::int32_t Dictionary = 0;  // the largest entry dictionary, KB
  bool Encrypted = false;       // some entry is encrypted
  bool Authenticity = false;
  // The header states the listing shows. Readers fill what their format has; the rest
  // stays at "unknown" or "none".
  bool EncryptedHeaders = false;   // the entry list itself is enciphered
  std::uint64_t RecoverySize = 0;  // bytes of the recovery record; 0 when unknown or none
  double RecoveryPercent = -1;     // its size against the data it protects; -1 when unknown
  AuthenticityState Signature = AuthenticityState::NONE;
  std::string Signer;  // the creator the authenticity block names
  // A volume set: the listing starts from its first volume and reads on to its last.
  std::string FirstVolume;         // the volume the list began with, when not the file opened
  int VolumeNumber = 0;            // the opened file's place in the set, 1 for the first; 0 unknown
  int VolumesRead = 0;             // volumes whose entries are in the list
  bool StartsEarlier = false;      // the set's first volume was not found: entries before are missing
  std::string MissingVolume;       // the next volume, not found although the set goes on
  std::int64_t BrokenHeaders = 0;  // entry headers that failed their checksum (the shell counts)
};

// What a listing reader's ReadItem found.
enum ReadResult : int {
  READ_END = 0,        // no more entries
  READ_OK = 1,         // an entry was filled
  READ_BROKEN = 2,     // the headers do not advance or are malformed
  READ_TRUNCATED = 3,  // the archive ends inside a header, or a header points past its end
  READ_FAILED = 4,     // a seek or a read failed
};

// The operations a command object can run on the open archive, as offered by the window
// (GetSupportedOps).
enum SupportedOp : unsigned {
  OP_TEST = 0x01,
  OP_DELETE = 0x02,
  OP_COMMENT = 0x04,
  OP_PROTECT = 0x08,
  OP_LOCK = 0x10,
  OP_SFX = 0x20,
};

}  // namespace qob
