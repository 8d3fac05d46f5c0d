#pragma once
// One run of the add operation (UpdateArchive): the work list, the old archive and the
// new one, the codec and the counts, through the steps of the operation:
//   Prepare      the archive's name, the file scan, the volume settings;
//   Open         the old archive checked, or the new one created;
//   ReadOld      the work archive begun and the old archive's blocks matched with the
//                files found, which decides what becomes of every entry and file;
//   SetUpCodec   the compressor and, for a solid archive, the decoder;
//   ProcessItems the new archive written in the work list's order;
//   Finish       the new archive put in place, then the move's deletions.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/reader/archive.h"
#include "codec/io/packed_buffer.h"
#include "core/file/archive_lock.h"
#include "core/file/dos_time.h"
#include "core/operation/operation.h"
#include "operations/add/add.h"
#include "operations/add/compression_pool.h"
#include "operations/add/entry_compressor.h"
#include "operations/add/entry_header.h"
#include "operations/add/moved_files.h"
#include "operations/add/rewrite_codec.h"
#include "operations/add/solid_decoding.h"
#include "operations/scan/add_list.h"

namespace qob {

class ArchiveUpdate {
 public:
  ArchiveUpdate(Operation& op, const AddPipeline& pipeline);
  ArchiveUpdate(const ArchiveUpdate&) = delete;
  ArchiveUpdate& operator=(const ArchiveUpdate&) = delete;

  void Run();

 private:
  // Preparation and opening.
  void Prepare();
  void ScanFiles();
  void EraseTargetDisk();
  void Open();
  void OpenExisting();
  void CreateNew();

  // The old archive and the work list.
  void NameNewItems();
  void ReadOld();
  bool MatchOldEntry(std::int64_t position);
  std::size_t AppendOldItem(const std::string& name, std::uint16_t state, std::int64_t position);
  void PrepareItems();

  // Writing.
  void SetUpCodec();
  void ProcessItems();
  void ProcessItem(AddFileItem& item);
  void CopyEntry(AddFileItem& item);
  void AddFromDisk(AddFileItem& item);
  bool OpenSource(const AddFileItem& item, File& source);
  void LeaveOutUnopened(AddFileItem& item, int error);
  void NoteAdded(const AddFileItem& item, std::int64_t stored);
  NewEntryOptions EntryOptions() const;
  void AddDataless(const AddFileItem& item, const std::string& archiveName);
  void PrepareSourceRead(const FileHeaderRecord& header, File& source, std::int64_t size);
  std::int64_t AddFileData(const AddFileItem& item, const std::string& archiveName, File& source);
  std::int64_t AddSeparately(const AddFileItem& item, const std::string& archiveName,
                             const FileHeaderRecord& header, File& source);
  std::int64_t AddBuffered(const AddFileItem& item, const std::string& archiveName,
                           const FileHeaderRecord& header, File& source);
  std::int64_t WriteBuffered(const AddFileItem& item, const std::string& archiveName,
                             const FileHeaderRecord& header, File& source, const PendingFileHeader& read,
                             const PackedBuffer& packed);
  std::int64_t StoreIfPackingEnlarged(const AddFileItem& item, const std::string& archiveName, File& source,
                                      std::int64_t read);
  bool StoringMayReplacePacking() const;
  std::int64_t StoreInstead(const AddFileItem& item, const std::string& archiveName, File& source,
                            std::int64_t read);
  std::string SpillFolder() const;

  // Writing with worker threads (archive_update_parallel.cpp).
  bool CompressesInParallel() const;
  void ProcessItemsInParallel();
  bool StartsJob(const AddFileItem& item) const;
  void CheckPasswordForWorkers();
  void WriteCompressed(AddFileItem& item, const FileHeaderRecord& header, CompressionPool& pool, JobId job);
  CompressedEntry TakeCompressed(CompressionPool& pool, JobId job);

  void StartGroupIfExtensionChanges(const std::string& archiveName);
  void EndGroupAfterFile(const std::string& volumeAtStart);

  // Finishing.
  void Finish();
  void PutInPlace();
  std::vector<StoredSource> StoredSources();
  void RemoveFinishedVolumes() noexcept;

  Operation& Op;
  const CommandData& Cmd;
  const AddPipeline Pipeline;
  // What the run works out from the command in Prepare, which the command itself keeps
  // as given: the archive's name once dated (-ag) or given the self-extracting extension
  // with the recovery record's size fixed for volumes, the volume size (the target's free
  // space for -v0) and the solid flags that apply (-sv means nothing without volumes).
  FinishingBlocks Finishing;
  std::int64_t VolumeSize = 0;
  std::uint32_t SolidFlags = 0;
  AddList List;
  // Per insertion index: the item's name in the archive, and what was stored of it.
  std::vector<std::string> ArchiveNames;
  std::vector<std::int64_t> StoredSizes;  // -1: nothing stored
  // New files not yet matched with an old entry, by their name as the archive stores it.
  std::unordered_map<std::string, std::size_t> NewItemsByName;
  // Held from the reading of the old archive until the new one has its name.
  ArchiveLock Lock;
  Archive Old;
  Archive New;  // the work archive of an update, or the new archive; the current volume
  std::unique_ptr<RewriteCodec> Codec;
  std::unique_ptr<SolidDecoding> Decoding;
  // The compressor of non-solid entries, and the buffered path's buffer, made for the
  // first entry that needs them.
  std::unique_ptr<EntryCompressor> Compressor;
  std::unique_ptr<PackedBuffer> Buffer;

  bool Exists = false;       // an archive is updated (else one is created)
  bool SolidStream = false;  // the new archive's files form solid streams
  bool NeedsRepack = false;  // an old solid stream loses or changes an entry
  bool Repacking = false;    // the old solid stream is decoded into the new one
  bool Appending = false;    // new files continue the old solid stream as it is
  bool HandedOver = false;
  bool Completed = false;  // the new archive is in place: its volumes stay whatever follows
  int Method = 3;
  std::uint32_t Dictionary = 0;
  std::int64_t FirstBlock = 0;  // the old archive's first block after its header
  std::int64_t OldEnd = 0;      // where the old archive's last block ends
  std::int64_t ProgressTotal = 0;
  std::int64_t DecodeTotal = 0;  // bytes of old entries a repack decodes
  std::int64_t ChangeCount = 0;  // entries added, replaced or dropped
  std::int64_t OpenFailures = 0;
  // The archive comment a comment file gives; nothing keeps the old archive's.
  std::optional<CommentBlock> NewComment;
  std::optional<std::string> PreviousExtension;  // of the file added last
  std::int64_t GroupFiles = 0;
};

}  // namespace qob
