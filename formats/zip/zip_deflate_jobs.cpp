#include "formats/zip/zip_deflate_jobs.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "codec/io/codec_io.h"
#include "core/file/file.h"
#include "formats/zip/zip_deflate_packer.h"

namespace qob {

namespace {

// Bits 1 and 2 of the general purpose flags: how hard the deflater worked, as libzip
// marks the entries it deflates itself (fast below level 3, maximum above 7).
constexpr zip_uint16_t DEFLATE_LEVEL_FLAGS_MASK = 0x0006;
constexpr zip_uint16_t DEFLATE_FAST = 0x0004;
constexpr zip_uint16_t DEFLATE_MAXIMUM = 0x0002;

zip_uint16_t DeflateLevelFlags(int level) {
  if (level < 3) return DEFLATE_FAST;
  return level > 7 ? DEFLATE_MAXIMUM : 0;
}

}  // namespace

ZipDeflateJobs::ZipDeflateJobs(Operation& op, const AddPipeline& pipeline, int level,
                               const std::string& spillFolder)
    : Op(op), Level(level) {
  Pool = std::make_unique<CompressionPool>(
      op, CompressionPoolSettings{.Threads = std::max(pipeline.Threads, 1),
                                  .MakePacker =
                                      [&op, level](const std::atomic<bool>* abandoned) {
                                        return std::make_unique<ZipDeflatePacker>(op, level, abandoned);
                                      },
                                  .MemoryBound = pipeline.MemoryBound,
                                  .SpillFolder = spillFolder});
}

ZipDeflateJobs::~ZipDeflateJobs() {
  Pool.reset();
  for (Entry& entry : Entries) zip_error_fini(&entry.Error);
}

zip_source_t* ZipDeflateJobs::Plan(zip_t* archive, const std::string& diskName, std::int64_t size,
                                   std::int64_t modified) {
  // Opened now as well as when its job starts: a file that will not open is left out
  // with its message here, as any other source that libzip could not take.
  File probe(Op);
  if (!probe.Open(diskName)) return nullptr;
  probe.Close();
  Entry& entry = Entries.emplace_back();
  entry.Owner = this;
  entry.DiskName = diskName;
  entry.Size = size;
  entry.Modified = modified;
  zip_error_init(&entry.Error);
  return zip_source_function(archive, &ZipDeflateJobs::Callback, &entry);
}

void ZipDeflateJobs::Placed(zip_uint64_t index) {
  Entries.back().Index = index;
  Entries.back().Placed = true;
}

void ZipDeflateJobs::Begin() {
  for (Entry& entry : Entries)
    if (entry.Placed) Order.push_back(&entry);
  std::sort(Order.begin(), Order.end(), [](const Entry* a, const Entry* b) { return a->Index < b->Index; });
  Fill();
}

void ZipDeflateJobs::StopForFailure() {
  if (Failure) StopForJobFailure(Op, Failure);
}

void ZipDeflateJobs::Fill() {
  while (NextStart < Order.size() && Pool->HasRoom()) {
    Entry& entry = *Order[NextStart++];
    entry.Started = true;
    auto source = std::make_unique<File>(Op);
    if (!source->Open(entry.DiskName)) {
      entry.OpenError = errno;
      continue;
    }
    entry.HasJob = true;
    entry.Job = Pool->Start(FileHeaderRecord{}, std::move(source), entry.Size, 0);
  }
}

bool ZipDeflateJobs::Take(Entry& entry) {
  if (entry.Taken) return true;
  if (Failure) return false;
  if (NextTake >= Order.size() || Order[NextTake] != &entry)
    throw std::logic_error("libzip asked for a deflated entry out of its order");
  ++NextTake;
  Fill();
  if (!entry.HasJob) {
    // It opened when planned and not when its job was to start: gone since.
    Failure = std::make_exception_ptr(SourceReadFailed{entry.OpenError});
    return false;
  }
  // The file's bar follows this job while libzip waits for it; the workers that run
  // out of jobs meanwhile are given the next files.
  Op.Progress().StartFile(entry.DiskName);
  while (NextStart < Order.size() && !Pool->WaitForJobOrRoom(entry.Job)) Fill();
  entry.Packed = Pool->Take(entry.Job);
  entry.Read = entry.Packed->Read;
  entry.PackedSize = entry.Packed->Packed->Size();
  entry.Taken = true;
  Op.Progress().SetFile(entry.Read.UnpSize, entry.Size);
  return true;
}

zip_int64_t ZipDeflateJobs::Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto& entry = *static_cast<Entry*>(state);
  try {
    return entry.Owner->Handle(entry, data, length, command);
  } catch (...) {
    // Nothing may be thrown through libzip: the failure waits for StopForFailure.
    if (!entry.Owner->Failure) entry.Owner->Failure = std::current_exception();
    zip_error_set(&entry.Error, ZIP_ER_READ, 0);
    return -1;
  }
}

zip_int64_t ZipDeflateJobs::Handle(Entry& entry, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  switch (command) {
    case ZIP_SOURCE_OPEN:
      if (!Take(entry) || !entry.Packed) {
        zip_error_set(&entry.Error, ZIP_ER_READ, 0);
        return -1;
      }
      entry.Position = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t got =
          entry.Packed->Packed->ReadAt(entry.Position, static_cast<std::uint8_t*>(data), length);
      entry.Position += static_cast<std::int64_t>(got);
      return static_cast<zip_int64_t>(got);
    }
    case ZIP_SOURCE_CLOSE:
      // Written: the buffer serves a later job, and the file is closed.
      if (entry.Packed) {
        Pool->Recycle(std::move(entry.Packed->Packed));
        entry.Packed.reset();
      }
      return 0;
    case ZIP_SOURCE_FREE:
      return 0;  // the entry belongs to this object
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &entry.Error);
      if (!st) return -1;
      if (!Take(entry)) {
        zip_error_set(&entry.Error, ZIP_ER_READ, 0);
        return -1;
      }
      zip_stat_init(st);
      st->size = static_cast<zip_uint64_t>(entry.Read.UnpSize);
      st->comp_size = static_cast<zip_uint64_t>(entry.PackedSize);
      st->comp_method = ZIP_CM_DEFLATE;
      st->encryption_method = ZIP_EM_NONE;
      st->crc = entry.Read.FileCRC;
      st->mtime = static_cast<time_t>(entry.Modified);
      st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD |
                   ZIP_STAT_CRC | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
      auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &entry.Error);
      if (!attributes) return -1;
      attributes->general_purpose_bit_flags = DeflateLevelFlags(Level);
      attributes->general_purpose_bit_mask = DEFLATE_LEVEL_FLAGS_MASK;
      attributes->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
      return 0;
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&entry.Error, data, length);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_GET_FILE_ATTRIBUTES, ZIP_SOURCE_ERROR,
                                            ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&entry.Error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace qob
