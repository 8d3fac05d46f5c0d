// The add operation's view of the old archive: which entry a file replaces, which
// entries and blocks are kept or dropped, and the order of writing.

#include "archive/format/qob_format.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/add/archive_update.h"
#include "operations/add/entry_header.h"
#include "operations/add/old_entries.h"
#include "operations/add/work_archive.h"
#include "operations/scan/work_list.h"

namespace qob {

void ArchiveUpdate::NameNewItems() {
  ArchiveNames.assign(List.Items.size(), std::string());
  StoredSizes.assign(List.Items.size(), -1);
  for (std::size_t i = 0; i < List.Items.size(); ++i) {
    AddFileItem& item = List.Items[i];
    if (item.State != ITEM_NEW) continue;
    std::string name = ArchiveNameForItem(Op, List, item);
    if (name.empty()) {
      // Nothing of the name is left to store ("/" itself, or a base folder with path mode 2).
      item.State = ITEM_SKIP;
      continue;
    }
    // Names inside archives separate folders with "\": a disk name holding one is stored
    // as it is, but comes back as folders. The user is told, and the operation does not
    // end as a plain success.
    if (List.NameOf(item).find('\\') != std::string::npos)
      Op.Warn(Text(TXT_NAME_HOLDS_SEPARATOR, {List.NameOf(item)}));
    // Two files under one archive name: the first found replaces the old entry.
    NewItemsByName.emplace(Op.Cmd.NameInCase(name), i);
    ArchiveNames[item.InsertionIndex] = std::move(name);
  }
}

std::size_t ArchiveUpdate::AppendOldItem(const std::string& name, std::uint16_t state,
                                         std::int64_t position) {
  AddFileItem& item = List.Append(name);
  item.State = state;
  item.OldPosition = position;
  ArchiveNames.push_back(name);
  StoredSizes.push_back(-1);
  return List.Items.size() - 1;
}

void ArchiveUpdate::ReadOld() {
  CreateWorkArchive(Op, New, Old.Name(), Cmd.VolumesOn != 0);
  New.CopyHead(&Old, NewComment ? &*NewComment : nullptr);
  Old.SkipArchiveHeader();
  FirstBlock = Old.Tell();

  bool keepSubblocks = false;  // the block before was kept
  for (;;) {
    Op.CheckUserBreak();
    const std::int64_t position = Old.Tell();
    OldEnd = position;
    if (Old.NextBlock(0) == 0) break;
    const BlockHeader block = Old.CurrentBlock;
    if (block.HeadType == BLOCK_FILE) {
      Old.Seek(position, SEEK_FROM_START);
      // A header whose checksum fails has been reported by the reader.
      if (Old.NextBlock(BLOCK_FILE) == 0 || Old.BrokenFileHeader) Op.StopOperation(EXIT_CRC);
      keepSubblocks = MatchOldEntry(position);
    } else if (block.HeadType == BLOCK_SUBBLOCK) {
      // A subblock belongs to the block before it and shares its fate.
      if (keepSubblocks) AppendOldItem(std::string(), ITEM_COPY_BLOCK, position);
    } else if (DroppedByRewrite(block)) {
      keepSubblocks = false;
    } else {
      AppendOldItem(std::string(), ITEM_COPY_BLOCK, position);
      keepSubblocks = true;
    }
    Old.SkipBlock();
  }
  StopIfOldWalkEndedEarly(Op, Old);
}

// Matches the entry just read with the files found, by the name the archive stores.
// Returns whether the entry is kept as it is.
bool ArchiveUpdate::MatchOldEntry(std::int64_t position) {
  const FileHeaderRecord& header = Old.FileHeader;
  std::uint16_t state = ITEM_COPY;
  auto found = NewItemsByName.find(header.WorkingName);
  if (found != NewItemsByName.end()) {
    AddFileItem& item = List.Items[found->second];
    NewItemsByName.erase(found);
    item.OldPosition = position;
    const bool replace = (!Cmd.FreshenOnly && !Cmd.UpdateOnly) || header.FileTime < item.ModTime;
    item.State = state = replace ? ITEM_REPLACE : ITEM_COPY;
  } else {
    state = Cmd.Synchronize ? ITEM_DROP : ITEM_COPY;
    AddFileItem& item = List.Items[AppendOldItem(header.WorkingName, state, position)];
    item.Size = header.UnpSize;
    item.Attributes = WindowsAttributesOf(header.HostOS, header.Flags, header.FileAttr);
    item.ModTime = header.FileTime;
  }
  if (header.UnpVer == UNPACK_VERSION_15 || state != ITEM_COPY) NeedsRepack = true;
  if (state == ITEM_COPY) DecodeTotal += header.UnpSize;
  return state == ITEM_COPY;
}

void ArchiveUpdate::PrepareItems() {
  ProgressTotal = 0;
  for (AddFileItem& item : List.Items) {
    if (Cmd.FreshenOnly && item.State == ITEM_NEW) item.State = ITEM_SKIP;
    if (item.State == ITEM_NEW || item.State == ITEM_REPLACE) ProgressTotal += item.Size;
  }
  SortForAdding(Op, List, SolidStream && !Cmd.NoSolidSort);
}

}  // namespace qob
