/*
 * Puts the add operation's work list in order in two steps. FinishWorkList sorts by exact name and
 * marks each later duplicate ITEM_SKIP; SortForAdding then stable-sorts the list into writing
 * order through CompareForAdding, which sends those skipped items last. Both steps read names
 * through list.NameOf and break ties by InsertionIndex, so the first-inserted copy of a name is
 * the one that survives.
 */
#include "operations/scan/work_list.h"

#include <algorithm>

#include "core/file/file_attributes.h"
#include "core/text/case.h"
#include "operations/scan/disk_paths.h"

namespace qob {

namespace {

// Names without an extension come first, then the extensions (from the last ".")
// compared without case.
int CompareExtensions(std::string_view a, std::string_view b) {
  const std::size_t dotA = a.rfind('.');
  const std::size_t dotB = b.rfind('.');
  // If either name lacks a dot, both lacking one compare equal, and otherwise the one without a
  // dot comes first: "README" before "a.txt" gives -1.
  if (dotA == std::string_view::npos || dotB == std::string_view::npos) {
    if (dotA == dotB) return 0;
    return dotA == std::string_view::npos ? -1 : 1;
  }
  // Each part keeps its dot, so "a.TXT" and "b.txt" compare ".TXT" with ".txt" and come out equal;
  // a leading dot as in ".bashrc" counts as an extension.
  return CompareNoCase(a.substr(dotA), b.substr(dotB));
}

// Three-way comparison of two items in the order of writing.
int CompareForAdding(const AddList& list, const AddFileItem& a, const AddFileItem& b, bool useGroups) {
  // Skipped items go after all others, and two skipped items compare equal, so the stable sort
  // keeps them in their existing order.
  if ((a.State == ITEM_SKIP) != (b.State == ITEM_SKIP)) return a.State == ITEM_SKIP ? 1 : -1;
  if (a.State == ITEM_SKIP) return 0;

  // Any state but ITEM_NEW counts as an item of the old archive; those come before new items and
  // keep their OldPosition order.
  const bool oldA = a.State != ITEM_NEW;
  const bool oldB = b.State != ITEM_NEW;
  if (oldA && oldB) return a.OldPosition < b.OldPosition ? -1 : a.OldPosition > b.OldPosition ? 1 : 0;
  if (oldA != oldB) return oldA ? -1 : 1;

  const bool folderA = (a.Attributes & FILE_ATTR_FOLDER) != 0;
  const bool folderB = (b.Attributes & FILE_ATTR_FOLDER) != 0;
  if (folderA != folderB) return folderA ? -1 : 1;
  if (useGroups) {
    if (a.Group != b.Group) return a.Group < b.Group ? -1 : 1;
    const std::string_view nameA = DiskNameOf(list.NameOf(a));
    const std::string_view nameB = DiskNameOf(list.NameOf(b));
    if (int order = CompareExtensions(nameA, nameB); order != 0) return order;
    if (int order = CompareNoCase(nameA, nameB); order != 0) return order;
    if (a.Size != b.Size) return a.Size < b.Size ? -1 : 1;
  }
  // The final tie-break; it returns 0 only when both items have the same InsertionIndex.
  return a.InsertionIndex < b.InsertionIndex ? -1 : a.InsertionIndex > b.InsertionIndex ? 1 : 0;
}

}  // namespace

void FinishWorkList(AddList& list) {
  std::vector<AddFileItem>& items = list.Items;
  if (items.size() < 2) return;
  // Equal names are ordered by InsertionIndex, so the earliest inserted copy of a name sits first
  // among its duplicates.
  std::sort(items.begin(), items.end(), [&list](const AddFileItem& a, const AddFileItem& b) {
    if (int order = list.NameOf(a).compare(list.NameOf(b)); order != 0) return order < 0;
    return a.InsertionIndex < b.InsertionIndex;
  });
  // Walks back from the end and marks every item whose name equals the one before it. For "a"
  // inserted at 1, 3 and 5, the copies at 3 and 5 are skipped. The size check above keeps size() -
  // 1 from wrapping.
  for (std::size_t i = items.size() - 1; i > 0; --i)
    if (list.NameOf(items[i]) == list.NameOf(items[i - 1])) items[i].State = ITEM_SKIP;
}

void SortForAdding(Operation& op, AddList& list, bool useGroups, const std::vector<std::string>& listPaths) {
  // Runs before the sort, so the comparison sees the groups taken from listPaths.
  if (useGroups) ApplyFileOrder(op, list, listPaths);
  std::stable_sort(list.Items.begin(), list.Items.end(), [&](const AddFileItem& a, const AddFileItem& b) {
    return CompareForAdding(list, a, b, useGroups) < 0;
  });
}

}  // namespace qob
