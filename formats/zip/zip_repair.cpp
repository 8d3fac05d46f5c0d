/*
 * Rebuilds a damaged ZIP archive into a new one. ScanZipLocalHeaders walks the damaged file's
 * local headers; each sound entry becomes a RawEntrySource whose bytes libzip copies without
 * packing them again, and each lost entry is reported with its reason. ZipRebuild keeps the
 * damaged file, the sources and the ZipRewrite alive together, because libzip reads the sources
 * only when the rewrite writes. The steps run in a fixed order: open the damaged file, open the
 * new work archive, scan, add, report losses, write the work file, ask about an existing target,
 * then rename the work file into place.
 */
#include "formats/zip/zip_repair.h"

#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <list>

#include "core/bytes/little_endian.h"
#include "core/file/file_attributes.h"
#include "core/prompts/prompts.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "formats/interfaces/byte_source.h"
#include "formats/zip/zip_local_scan.h"
#include "formats/zip/zip_rewrite.h"

namespace qob {

namespace {

constexpr const char* REBUILT_NAME = "_reconst.zip";
// Extra fields libzip writes itself from what it is told: never copied.
constexpr std::uint16_t EXTRA_ZIP64 = 0x0001;

// The compressed data of a found entry, handed to libzip as data that is compressed
// already: libzip copies it as it is, with the method, sizes and CRC the scan checked.
class RawEntrySource {
 public:
  // Entry is held by reference, so the ZipFoundEntry must stay in Scan.Found until libzip has
  // closed or discarded the archive.
  RawEntrySource(const ByteSource& file, const ZipFoundEntry& entry) : File(file), Entry(entry) {
    zip_error_init(&Error);
  }
  ~RawEntrySource() { zip_error_fini(&Error); }
  RawEntrySource(const RawEntrySource&) = delete;
  RawEntrySource& operator=(const RawEntrySource&) = delete;

  // libzip calls back with this pointer, so the object must not move while the source is in use.
  zip_source_t* Make(zip_t* archive) { return zip_source_function(archive, &RawEntrySource::Callback, this); }

 private:
  static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    return static_cast<RawEntrySource*>(state)->Handle(data, length, command);
  }

  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    const ZipEntryHeader& header = Entry.Header;
    switch (command) {
      case ZIP_SOURCE_OPEN:
        Position = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        // Reads never pass the packed size. A 64 KiB request at position 0 of a 1000-byte entry
        // reads 1000 bytes; the next request gets count 0 and returns 0, which libzip takes as the
        // end of the data.
        const std::uint64_t count = std::min<std::uint64_t>(length, header.PackedSize - Position);
        if (count == 0) return 0;
        std::size_t got = 0;
        const auto result = File.ReadAt(Entry.DataAt + static_cast<std::int64_t>(Position),
                                        std::span(static_cast<std::uint8_t*>(data), count), &got);
        // A read that yields no bytes before the packed size is reached counts as a read error
        // (EIO), because returning 0 would end the entry short.
        if (result == ByteSource::Got::Failed || got == 0) {
          zip_error_set(&Error, ZIP_ER_READ, result == ByteSource::Got::Failed ? errno : EIO);
          return -1;
        }
        Position += got;
        return static_cast<zip_int64_t>(got);
      }
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE:
        return 0;  // the object belongs to the rebuild
      case ZIP_SOURCE_STAT: {
        // ZIP_SOURCE_GET_ARGS checks that libzip's buffer can hold a zip_stat_t and sets Error
        // when it cannot.
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &Error);
        if (!st) return -1;
        zip_stat_init(st);
        st->size = header.UnpackedSize;
        st->comp_size = header.PackedSize;
        st->comp_method = static_cast<zip_uint16_t>(header.Method);
        st->encryption_method = ZIP_EM_NONE;
        st->crc = header.Crc;
        // libzip uses only the fields marked valid; the entry's name and time are set separately
        // in Add.
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD |
                     ZIP_STAT_CRC;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&Error, data, length);
      case ZIP_SOURCE_SUPPORTS:
        // The bitmap names exactly the commands handled above; any other command reaches default
        // and fails with ZIP_ER_OPNOTSUPP.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, -1);
      default:
        zip_error_set(&Error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  const ByteSource& File;
  const ZipFoundEntry& Entry;
  std::uint64_t Position = 0;
  zip_error_t Error;
};

class ZipRebuild {
 public:
  explicit ZipRebuild(Operation& op) : Op(op), Rewrite(op) {}

  void Run() {
    const std::string& name = Op.Cmd.ArchiveName;
    // An archive that cannot be opened ends the run with the open exit code before any output
    // exists.
    if (!Damaged.Open(name)) {
      const int error = errno;
      Op.Report(Text(TXT_CANNOT_OPEN, {name}));
      Op.ReportSystemError(error);
      Op.StopOperation(EXIT_OPEN);
    }
    std::string target = Op.Cmd.DestinationFolder;
    // With an empty destination only the bare name remains, so the result lands in the current
    // folder; "out" becomes "out/_reconst.zip".
    if (!target.empty() && target.back() != '/') target += '/';
    target += REBUILT_NAME;
    Op.Ui().ShowOperationText(Text(TXT_BUILD_OUTPUT, {target}));
    Rewrite.OpenNew(target);

    // At each position the scan reports, the callback checks for a user break and sets the overall
    // progress against the damaged file's size.
    Scan = ScanZipLocalHeaders(Damaged, [&](std::int64_t position) {
      Op.CheckUserBreak();
      Op.Progress().SetOverall(position, Damaged.Size());
    });
    // Entries are added in the order the scan found them, and losses are reported only after every
    // found entry has been tried.
    for (const ZipFoundEntry& entry : Scan.Found) Add(entry);
    for (const ZipLostEntry& lost : Scan.Lost) ReportLost(lost);
    if (Added == 0) {
      Op.Warn(LoadText(TXT_NO_FILES_REPAIRED));
      return;
    }
    Op.Ui().ShowOperationText(
        Text(TXT_ZIP_REBUILD_SUMMARY, {std::to_string(Added), std::to_string(Scan.Lost.size())}));
    // Write returns false when the work file holds nothing to commit; then there is no prompt and
    // no rename.
    if (!Rewrite.Write()) return;
    // N or C leaves the existing file and drops the rebuilt one.
    if (!ClaimNewName(Op, target, Op.OverwriteMode())) return;
    // With a umask of 022 the rebuilt archive gets mode 0644.
    Rewrite.Place(target, 0666 & ~ProcessUmask());
  }

 private:
  void Add(const ZipFoundEntry& entry) {
    zip_t* archive = Rewrite.Zip();
    // An entry counts as a folder only when its name ends in "/" and it unpacks to 0 bytes; such a
    // name that has data is added as a file.
    const bool folder = !entry.Name.empty() && entry.Name.back() == '/' && entry.Header.UnpackedSize == 0;
    // The local header's UTF-8 flag chooses the encoding; without the flag, libzip gets the name
    // as raw bytes.
    const zip_flags_t encoding = (entry.Header.Flags & ZIP_FLAG_UTF8) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW;
    zip_int64_t index = -1;
    if (folder) {
      index = zip_dir_add(archive, entry.Name.c_str(), encoding);
    } else {
      Sources.emplace_back(Damaged, entry);
      zip_source_t* source = Sources.back().Make(archive);
      // ZIP_FL_OVERWRITE makes a later entry with the same name replace the earlier one instead of
      // failing.
      if (source) index = zip_file_add(archive, entry.Name.c_str(), source, encoding | ZIP_FL_OVERWRITE);
      // zip_file_add leaves the source with the caller when it fails, so the source is freed here.
      if (source && index < 0) zip_source_free(source);
    }
    if (index < 0) {
      // A failed add is only a warning; clearing libzip's error keeps it from being reported again
      // for a later entry.
      Op.Warn(Text(TXT_ZIP_ENTRY_ERROR, {entry.Name, zip_error_strerror(zip_get_error(archive))}));
      zip_error_clear(archive);
      return;
    }
    Op.Ui().ShowOperationText(Text(TXT_FOUND_ENTRY, {entry.Name}));
    const auto at = static_cast<zip_uint64_t>(index);
    // DosTime holds the DOS time in its low 16 bits and the DOS date in its high 16 bits.
    zip_file_set_dostime(archive, at, static_cast<zip_uint16_t>(entry.Header.DosTime & 0xFFFF),
                         static_cast<zip_uint16_t>(entry.Header.DosTime >> 16), 0);
    const mode_t mode = folder ? (S_IFDIR | 0755) : (S_IFREG | 0644);
    // The mode goes into the high 16 bits of the external attributes and the DOS folder bit 0x10
    // into the low ones, so a folder gets (040755 << 16) | 0x10.
    zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(mode) << 16 | (folder ? 0x10 : 0));
    CopyExtraFields(at, entry.Extra);
    ++Added;
  }

  // The local header's extra fields (times, Unix owner, Unicode names) go into both
  // headers of the new entry; libzip refuses the ones it writes itself, and those it
  // refuses are left to it.
  void CopyExtraFields(zip_uint64_t index, const std::vector<std::uint8_t>& extra) {
    std::size_t at = 0;
    // Each field is a 16-bit id and a 16-bit length, both little endian, followed by that many
    // bytes. A 9-byte block with length 5 is one whole field; a field that runs past the end stops
    // the walk, and the rest is dropped.
    while (at + 4 <= extra.size()) {
      const std::uint16_t id = LoadLE16(extra.data() + at);
      const std::uint16_t length = LoadLE16(extra.data() + at + 2);
      if (at + 4 + length > extra.size()) break;
      if (id != EXTRA_ZIP64 &&
          zip_file_extra_field_set(Rewrite.Zip(), index, id, ZIP_EXTRA_FIELD_NEW, extra.data() + at + 4,
                                   length, ZIP_FL_LOCAL | ZIP_FL_CENTRAL) != 0)
        zip_error_clear(Rewrite.Zip());
      at += 4 + length;
    }
  }

  void ReportLost(const ZipLostEntry& lost) {
    switch (lost.Reason) {
      case ZipEntryLoss::DamagedData:
        // Only damaged data carries the CRC exit code; the other losses warn with the default
        // code.
        Op.Warn(Text(TXT_ZIP_LOST_DAMAGED, {lost.Name}), EXIT_CRC);
        break;
      case ZipEntryLoss::Encrypted:
        Op.Warn(Text(TXT_ZIP_LOST_ENCRYPTED, {lost.Name}));
        break;
      case ZipEntryLoss::UnknownMethod:
        Op.Warn(Text(TXT_ZIP_LOST_METHOD, {lost.Name}));
        break;
    }
  }

  Operation& Op;
  // Declared before the rewrite, which outlives neither: libzip reads them until it is
  // closed or discarded.
  ByteSource Damaged;
  // std::list never moves its elements when more are added, which the this pointers held by libzip
  // rely on.
  std::list<RawEntrySource> Sources;  // they must not move
  ZipRewrite Rewrite;
  ZipScanResult Scan;
  // Counts only successful adds; when it stays zero, nothing is written or placed.
  std::size_t Added = 0;
};

}  // namespace

void RepairZipArchive(Operation& op) {
  ZipRebuild(op).Run();
}

}  // namespace qob
