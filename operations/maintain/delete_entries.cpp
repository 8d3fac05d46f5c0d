// Deleting entries: the entries that stay go into a work archive, which then takes the
// old archive's place.

#include <unistd.h>

#include <cerrno>
#include <memory>

#include "archive/format/file_header.h"
#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "core/file/archive_lock.h"
#include "core/prompts/prompts.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/add/entry_header.h"
#include "operations/add/old_entries.h"
#include "operations/add/rewrite_codec.h"
#include "operations/add/solid_decoding.h"
#include "operations/add/work_archive.h"
#include "operations/extract/entry_selection.h"
#include "operations/maintain/maintain.h"
#include "operations/maintain/old_blocks.h"
#include "operations/maintain/rewrite_steps.h"

namespace qob {

namespace {

class EntryDeletion {
 public:
  explicit EntryDeletion(Operation& op) : Op(op), Old(op), Work(op) {}

  void Run() {
    const int refused = OpenForChange(Op, Old, Lock, Op.Cmd.ArchiveName, 0);
    if (refused != EXIT_SUCCESS_CODE) Op.StopOperation(refused);
    Blocks = ListOldBlocks(Op, Old);
    std::int64_t deleted = 0;
    std::int64_t kept = 0;
    for (const OldBlock& block : Blocks) {
      if (block.Type != BLOCK_FILE) continue;
      if (IsSelected(Op.Cmd, block.Header.WorkingName)) {
        ++deleted;
        // The summary counts files: a folder entry goes without being one.
        if (!IsFolderEntry(block.Header.Flags)) DeletedSizes.push_back(block.Header.UnpSize);
      } else {
        ++kept;
        KeptSize += block.Header.UnpSize;
      }
    }
    if (deleted == 0) {
      // Nothing is written: the archive stays exactly as it was.
      Op.Warn(LoadText(TXT_NO_FILES_TO_DELETE));
      return;
    }
    if (kept == 0) {
      DeleteWholeArchive();
      CountDeleted();
      return;
    }
    const FinishingBlocks finishing = RewriteFinishing(Op, Old, Blocks, Op.Cmd.RecoverySectors);
    CreateWorkArchive(Op, Work, Old.Name(), false);
    Work.CopyHead(&Old);
    if (Old.Solid) {
      Repack(finishing);
    } else {
      Copy();
    }
    ReplaceWithWorkArchive(Op, Work, Old, finishing);
    CountDeleted();
  }

 private:
  // Counted once the change is in place: a deletion that stopped deleted nothing.
  void CountDeleted() {
    for (const std::int64_t size : DeletedSizes) Op.Progress().CountDone(size);
  }

  bool Keep(const OldBlock& entry) {
    const std::string& name = entry.Header.WorkingName;
    if (IsSelected(Op.Cmd, name)) {
      ShowCopyAction(Op, name, false, false);
      return false;
    }
    ShowCopyAction(Op, name, Old.Solid, !Old.Solid);
    return true;
  }

  void Copy() {
    ForEachKeptBlock(
        Blocks, [&](const OldBlock& entry) { return Keep(entry); },
        [&](const OldBlock& block) { CopyBlockAsItIs(Op, Old, Work, block); });
  }

  // Every entry of a solid stream depends on the ones before it: the old stream is
  // decoded from its start, deleted entries included, and the entries that stay are
  // packed again into a new stream.
  void Repack(const FinishingBlocks& finishing) {
    RewriteCodec codec(Op, Work, UsableDictionary(Op.Cmd.Dictionary), finishing);
    Op.Progress().SetOverall(0, KeptSize);
    Old.SkipArchiveHeader();
    SolidDecoding decoding(codec, Old, Old.Tell());
    ForEachKeptBlock(
        Blocks, [&](const OldBlock& entry) { return Keep(entry); },
        [&](const OldBlock& block) {
          if (block.Type == BLOCK_FILE) {
            decoding.RepackEntry(block.Position);
          } else {
            CopyOldBlock(codec, Old, block.Position);
          }
        });
    codec.Flush();
  }

  void DeleteWholeArchive() {
    for (const OldBlock& block : Blocks)
      if (block.Type == BLOCK_FILE) ShowCopyAction(Op, block.Header.WorkingName, false, false);
    const std::string name = Old.Name();
    const std::int64_t size = Old.Length();
    Old.Close();
    if (::unlink(name.c_str()) != 0) {
      const int error = errno;
      Op.Report(Text(TXT_CANNOT_DELETE, {name}));
      Op.ReportSystemError(error);
      Op.StopOperation(EXIT_OPEN);
    }
    Op.Progress().AddWritten({name, size, -1});
  }

  Operation& Op;
  ArchiveLock Lock;
  Archive Old;
  Archive Work;
  std::vector<OldBlock> Blocks;
  std::int64_t KeptSize = 0;
  std::vector<std::int64_t> DeletedSizes;  // of the entries selected, in archive order
};

}  // namespace

void DeleteEntries(Operation& op) {
  EntryDeletion(op).Run();
}

}  // namespace qob
