#pragma once
// The file order list "qobfiles.lst": one mask per line, grouping the files of a solid
// archive so that similar files are compressed next to each other. A file's group is
// the index of the first line that matches it; comment lines (";...") keep their index
// but match nothing; the line "$default" gives the group of files that no line
// matches (DEFAULT_FILE_GROUP without it).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/operation/operation.h"
#include "core/text/string_list.h"
#include "operations/scan/add_list.h"

namespace qob {

inline constexpr std::string_view FILE_ORDER_LIST_NAME = "qobfiles.lst";

class FileOrder {
 public:
  // The lines as ReadListFile gives them: trimmed, empty lines dropped.
  explicit FileOrder(const StringList& lines);

  // The group of a disk path (only its file name is compared).
  std::uint32_t GroupOf(std::string_view name) const;

 private:
  struct Line {
    enum class Kind { Never, Extension, Mask } How;
    std::string Text;  // the extension, or the mask with "\" separators
  };
  std::vector<Line> Lines;
  std::uint32_t DefaultGroup = DEFAULT_FILE_GROUP;
};

// Where the list is looked for, in order: the user's configuration folder
// ($XDG_CONFIG_HOME/ambrix, else ~/.config/ambrix), then the program's folder.
std::vector<std::string> FileOrderListPaths();

// Sets the group of every item from the first list of listPaths that can be read;
// when none can, the groups stay as they are.
void ApplyFileOrder(Operation& op, AddList& list,
                    const std::vector<std::string>& listPaths = FileOrderListPaths());

}  // namespace qob
