// The add operation's writing: the codec set up for the kind of archive, then every item
// of the work list in order.

#include <sys/stat.h>

#include <cerrno>

#include "archive/format/qob_format.h"
#include "core/file/file_attributes.h"
#include "core/prompts/prompts.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/case.h"
#include "core/text/paths.h"
#include "operations/add/archive_update.h"
#include "operations/add/old_entries.h"
#include "operations/add/store_file.h"
#include "operations/authenticity/identity.h"
#include "operations/scan/disk_paths.h"

namespace qob {

namespace {

// Before a file whose data would not fit beside what waits in the compressor, the
// waiting commands are coded: a block then holds whole files where it can.
constexpr std::int64_t FLUSH_BEFORE_FILE = 0x8000;

std::string ExtensionOf(const std::string& archiveName) {
  const std::string_view name = NameOf(archiveName);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

}  // namespace

void ArchiveUpdate::SetUpCodec() {
  if (Exists && Old.Solid) {
    if (!Cmd.Password.empty()) {
      Op.ReportForArchive(LoadText(TXT_CANNOT_UPDATE_SOLID_WITH_PASSWORD));
      Op.StopOperation(EXIT_USER_ERROR);
    }
    // A solid stream is never continued by storing.
    if (Method == 0) Method = 1;
  }
  Codec = std::make_unique<RewriteCodec>(Op, New, Dictionary, Finishing);
  Codec->SetAudioOption(AudioOptionOf(Cmd.Multimedia));
  Op.Progress().SetOverall(0, ProgressTotal);
  if (Cmd.VolumesOn) {
    Codec->Io.VolumeWriting = true;
    // Every volume keeps room for its signed block, which carries the creator's name.
    if (Cmd.AddAuthenticity) Codec->Owner.UserName = SigningCreatorName();
    Codec->Owner.VolumeSize = VolumeSize;
    Codec->Owner.RecoverySectors = Finishing.RecoverySectors;
    Codec->Owner.ComputeVolumeRoom();
  }
  if (!Exists || !Old.Solid) return;
  Decoding = std::make_unique<SolidDecoding>(*Codec, Old, FirstBlock);
  if (NeedsRepack) {
    Repacking = true;
    Op.Progress().AddOverallTotal(DecodeTotal);
  } else {
    // The old stream is decoded into the compressor's own window, which then goes on
    // from where the old stream ended.
    Appending = true;
    Codec->Decoder.AttachWindow(Codec->Packer().GetWindow());
  }
}

void ArchiveUpdate::ProcessItems() {
  if (CompressesInParallel()) {
    ProcessItemsInParallel();
    return;
  }
  for (AddFileItem& item : List.Items) {
    Op.CheckUserBreak();
    ProcessItem(item);
  }
}

void ArchiveUpdate::ProcessItem(AddFileItem& item) {
  switch (item.State) {
    case ITEM_COPY_BLOCK:
      CopyOldBlock(*Codec, Old, item.OldPosition);
      break;
    case ITEM_DROP:
      // In a solid archive the dropped entry is still decoded, with the next entry
      // that is kept, since the entries after it depend on it.
      ++ChangeCount;
      break;
    case ITEM_COPY:
      CopyEntry(item);
      break;
    case ITEM_NEW:
    case ITEM_REPLACE:
      AddFromDisk(item);
      break;
    default:
      break;
  }
}

void ArchiveUpdate::CopyEntry(AddFileItem& item) {
  if (Repacking) {
    Decoding->RepackEntry(item.OldPosition);
  } else {
    // Entries that new files will continue must name a dictionary as large as the one
    // the new files may reach back over.
    std::optional<std::uint16_t> raise;
    if (Appending) raise = DictionaryFlags(Dictionary);
    CopyOldEntry(*Codec, Old, item.OldPosition, raise);
  }
}

NewEntryOptions ArchiveUpdate::EntryOptions() const {
  return {Method, Dictionary, !Cmd.Password.empty(), Codec->Continuation};
}

void ArchiveUpdate::AddFromDisk(AddFileItem& item) {
  const std::string& diskName = List.NameOf(item);
  const std::string& archiveName = ArchiveNames[item.InsertionIndex];
  const bool dataless = IsDataless(item.Attributes);
  File source(Op);
  if (!dataless && !OpenSource(item, source)) {
    LeaveOutUnopened(item, errno);
    return;
  }
  if (Appending && !HandedOver) {
    Decoding->DecodeThrough(OldEnd);
    Decoding->HandOverToCompressor();
    HandedOver = true;
  }
  ShowFileAction(Op, diskName, item.State == ITEM_REPLACE, false, false);
  if (dataless) {
    AddDataless(item, archiveName);
    NoteAdded(item, 0);
  } else {
    NoteAdded(item, AddFileData(item, archiveName, source));
  }
}

bool ArchiveUpdate::OpenSource(const AddFileItem& item, File& source) {
  // A link kept as a link (-ol) has its target text for contents.
  const std::string& diskName = List.NameOf(item);
  return S_ISLNK(item.UnixMode) ? source.OpenLinkText(diskName) : source.Open(diskName);
}

// The file is left out; an old entry it was to replace stays as it is.
void ArchiveUpdate::LeaveOutUnopened(AddFileItem& item, int error) {
  Op.Report(Text(TXT_CANNOT_OPEN, {List.NameOf(item)}));
  Op.ReportSystemError(error);
  Op.RaiseExitCode(EXIT_WARNING);
  Op.Progress().AddOverallTotal(-item.Size);
  ++OpenFailures;
  Op.Progress().CountFailed();
  if (item.State == ITEM_REPLACE) {
    item.State = ITEM_COPY;
    CopyEntry(item);
  } else {
    item.State = ITEM_SKIP;
  }
}

void ArchiveUpdate::NoteAdded(const AddFileItem& item, std::int64_t stored) {
  StoredSizes[item.InsertionIndex] = stored;
  if (!(item.Attributes & FILE_ATTR_FOLDER)) Op.Progress().CountDone(stored);
  ++ChangeCount;
}

void ArchiveUpdate::AddDataless(const AddFileItem& item, const std::string& archiveName) {
  Codec->Flush();
  const std::int64_t start = New.Tell();
  New.WriteFileHeader(NewEntryHeader(item, archiveName, EntryOptions()));
  if (Codec->Io.VolumeWriting)
    Codec->Owner.Room = std::max<std::int64_t>(Codec->Owner.Room - (New.Tell() - start), 0);
}

void ArchiveUpdate::PrepareSourceRead(const FileHeaderRecord& header, File& source, std::int64_t size) {
  CodecIO& io = Codec->Io;
  io.AttachSourceDecoder(nullptr);
  io.SetTestMode(false);
  io.SetSkipUnpackedChecksum(false);
  io.SetShowProgress(true);
  io.SetFiles(&source, &New);
  io.RunTotal = size;
  io.SetSourceLimit((header.Flags & LHD_LARGE) ? NO_SOURCE_LIMIT : SMALL_HEADER_READ_LIMIT);
}

// Returns the bytes stored: what was read, whatever the size was when the file was found.
std::int64_t ArchiveUpdate::AddFileData(const AddFileItem& item, const std::string& archiveName,
                                        File& source) {
  StartGroupIfExtensionChanges(archiveName);
  const FileHeaderRecord header = NewEntryHeader(item, archiveName, EntryOptions());
  const std::string volumeAtStart = New.Name();
  PrepareSourceRead(header, source, item.Size);
  std::int64_t read = 0;
  if (Method == 0) {
    read = StoreFile(*Codec, header, source).UnpSize;
  } else if (!SolidStream) {
    read = AddSeparately(item, archiveName, header, source);
  } else {
    if (item.Size + static_cast<std::int64_t>(Codec->Packer().PendingCommandBytes()) > FLUSH_BEFORE_FILE)
      Codec->Flush();
    Codec->QueueHeader(header, std::nullopt, EntryOrigin::DiskFile, source.Name());
    Codec->Packer().CompressFile(Codec->Continuation, Method - 1);
    read = Codec->Queue.EndSource().UnpSize;
    Codec->Continuation = true;
  }
  if (SolidStream) EndGroupAfterFile(volumeAtStart);
  PreviousExtension = ExtensionOf(archiveName);
  return read;
}

// A non-solid entry: its own stream, from the compressor of separate entries, written
// live into the archive or buffered first.
std::int64_t ArchiveUpdate::AddSeparately(const AddFileItem& item, const std::string& archiveName,
                                          const FileHeaderRecord& header, File& source) {
  if (!Compressor)
    Compressor =
        std::make_unique<EntryCompressor>(Op, Dictionary, AudioOptionOf(Cmd.Multimedia));
  if (Pipeline.BufferEntries) return AddBuffered(item, archiveName, header, source);
  Codec->BeginFinalEntry(header, source.Name());
  const PendingFileHeader read = Compressor->Compress(header, source, item.Size, Method - 1, Codec->Io);
  Codec->EndFinalEntry(read);
  return StoreIfPackingEnlarged(item, archiveName, source, read.UnpSize);
}

// The entry compressed into a buffer first, then handed to the archive's writer: unless
// its packed data came out larger than the file, when the file is stored instead, as the
// live path would have done (nothing of the buffer reached the archive).
std::int64_t ArchiveUpdate::AddBuffered(const AddFileItem& item, const std::string& archiveName,
                                        const FileHeaderRecord& header, File& source) {
  if (!Buffer) Buffer = std::make_unique<PackedBuffer>(Pipeline.MemoryBound, SpillFolder());
  Buffer->Clear();
  PendingFileHeader read;
  try {
    read = Compressor->Compress(header, source, item.Size, Method - 1, *Buffer);
  } catch (const SpillFailed& failure) {
    StopForSpillFailure(Op, failure);
  }
  return WriteBuffered(item, archiveName, header, source, read, *Buffer);
}

// Where buffers spill: the pipeline's folder, else the work archive's.
std::string ArchiveUpdate::SpillFolder() const {
  if (!Pipeline.SpillFolder.empty()) return Pipeline.SpillFolder;
  const std::string folder(DiskFolderOf(New.Name()));
  return folder.empty() ? "." : folder;
}

// A buffered entry handed to the archive's writer: unless its packed data came out
// larger than the file, when the file is stored instead.
std::int64_t ArchiveUpdate::WriteBuffered(const AddFileItem& item, const std::string& archiveName,
                                          const FileHeaderRecord& header, File& source,
                                          const PendingFileHeader& read, const PackedBuffer& packed) {
  if (StoringMayReplacePacking() && packed.Size() > read.UnpSize) {
    // The buffered data thrown away is no output of the operation.
    Op.Progress().AddPackedOutput(-static_cast<std::int64_t>(packed.Size()));
    return StoreInstead(item, archiveName, source, read.UnpSize);
  }
  Codec->WriteBufferedEntry(header, source.Name(), read, packed);
  return read.UnpSize;
}

// Packed data larger than the file is thrown away and the file stored instead, where
// the data can still be taken back: not after a volume was finished and not in a solid
// stream the next file continues. Entries with a password stay packed.
bool ArchiveUpdate::StoringMayReplacePacking() const {
  return !Codec->Io.VolumeWriting && Cmd.Password.empty();
}

std::int64_t ArchiveUpdate::StoreIfPackingEnlarged(const AddFileItem& item, const std::string& archiveName,
                                                   File& source, std::int64_t read) {
  const std::optional<WrittenEntry>& last = Codec->Queue.LastWritten();
  if (!last || last->Origin != EntryOrigin::DiskFile || !StoringMayReplacePacking()) return read;
  if (last->Header.PackSize <= last->Header.UnpSize) return read;
  New.Seek(last->HeaderPosition, SEEK_FROM_START);
  if (!New.Truncate()) Op.RaiseError(ErrorKind::Write, EXIT_WRITE);
  // The packed data thrown away is no output of the operation.
  Op.Progress().AddPackedOutput(-last->Header.PackSize);
  return StoreInstead(item, archiveName, source, read);
}

std::int64_t ArchiveUpdate::StoreInstead(const AddFileItem& item, const std::string& archiveName,
                                         File& source, std::int64_t read) {
  source.Seek(0, SEEK_FROM_START);
  Op.Progress().AddOverallDone(-read);
  const FileHeaderRecord header = NewEntryHeader(item, archiveName, EntryOptions());
  PrepareSourceRead(header, source, item.Size);
  return StoreFile(*Codec, header, source).UnpSize;
}

void ArchiveUpdate::StartGroupIfExtensionChanges(const std::string& archiveName) {
  if (!SolidStream || !(SolidFlags & SOLID_PER_EXTENSION) || !PreviousExtension) return;
  if (Codec->Continuation && CompareNoCase(ExtensionOf(archiveName), *PreviousExtension) != 0) {
    Codec->EndSolidGroup();
    GroupFiles = 0;
  }
}

void ArchiveUpdate::EndGroupAfterFile(const std::string& volumeAtStart) {
  ++GroupFiles;
  const bool full =
      (SolidFlags & SOLID_EVERY_N) && Cmd.SolidGroupSize > 0 && GroupFiles >= Cmd.SolidGroupSize;
  const bool newVolume = (SolidFlags & SOLID_PER_VOLUME) && New.Name() != volumeAtStart;
  if (full || newVolume) {
    Codec->EndSolidGroup();
    GroupFiles = 0;
  }
}

}  // namespace qob
