#pragma once
// Putting the work list in order: dropping the files that several masks found, and the
// order in which the add operation writes the items.

#include <string>
#include <vector>

#include "core/operation/operation.h"
#include "operations/scan/add_list.h"
#include "operations/scan/file_order.h"

namespace qob {

// Sorts the items by name and sets ITEM_SKIP on every item whose name an earlier
// inserted item has too, so each file is added once, as the first mask found it. Names
// are compared exactly: on Linux a.txt and A.txt are two files.
void FinishWorkList(AddList& list);

// Sorts the items into the order of writing: items to skip last; items of the old
// archive first, in their old order; then new files, folders first, and then in the
// order found or, with useGroups (solid archives), by file order group (ApplyFileOrder
// runs first, from listPaths), extension, file name, size and the order found.
void SortForAdding(Operation& op, AddList& list, bool useGroups,
                   const std::vector<std::string>& listPaths = FileOrderListPaths());

}  // namespace qob
