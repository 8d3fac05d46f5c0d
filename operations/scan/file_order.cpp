/*
 * Turns the lines of a file order list into classified lines and gives each add-list item the
 * index of the first line that matches it. The constructor makes comments and "$default" lines
 * that never match but keep their index, and bare "*.ext" lines extension compares; every other
 * line is a mask. GroupOf walks the lines in order, and ApplyFileOrder uses only the first
 * readable list of the given paths.
 */
#include "operations/scan/file_order.h"

#include <cstdlib>

#include "core/file/file_system.h"
#include "core/text/case.h"
#include "core/text/masks.h"
#include "core/text/paths.h"
#include "operations/scan/disk_paths.h"

namespace qob {

namespace {

// The text after the last "." of a file name; nothing when it has no dot.
bool ExtensionOf(std::string_view fileName, std::string_view& extension) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return false;
  // Example: "a.tar.gz" gives "gz"; "name." gives an empty extension and still returns true.
  extension = fileName.substr(dot + 1);
  return true;
}

}  // namespace

FileOrder::FileOrder(const StringList& lines) {
  for (const std::string& text : lines.All()) {
    // Mask is the default kind; the text takes "\" separators, as the mask functions expect.
    Line line{Line::Kind::Mask, WithArchiveSeparators(text)};
    if (text.starts_with(';')) {
      line.How = Line::Kind::Never;
    } else if (CompareNoCase(text, "$default") == 0) {
      // The "$default" line's own index becomes the group of unmatched files; a later "$default"
      // line replaces an earlier one.
      DefaultGroup = static_cast<std::uint32_t>(Lines.size());
      line.How = Line::Kind::Never;
    } else if (text.size() > 2 && text.starts_with("*.") && !HasWildcards(std::string_view(text).substr(2))) {
      // "*.ext" names an extension: compared with the text after the name's last dot.
      line = {Line::Kind::Extension, text.substr(2)};
    }
    // Every line is kept, so each line's index is its position in the list.
    Lines.push_back(std::move(line));
  }
}

std::uint32_t FileOrder::GroupOf(std::string_view name) const {
  const std::string_view fileName = DiskNameOf(name);
  // Only the file name is compared; the folders of the path never affect the group.
  const std::string matched = WithArchiveSeparators(fileName);
  for (std::size_t index = 0; index < Lines.size(); ++index) {
    const Line& line = Lines[index];
    bool matches = false;
    std::string_view extension;
    switch (line.How) {
      case Line::Kind::Never:
        break;
      case Line::Kind::Extension:
        matches = ExtensionOf(fileName, extension) && CompareNoCase(extension, line.Text) == 0;
        break;
      case Line::Kind::Mask:
        matches = CompareWithMask(line.Text, matched, MASK_NAME_ONLY, false);
        break;
    }
    if (matches) return static_cast<std::uint32_t>(index);
  }
  // Example: lines ";x", "*.txt", "$default" give "a.txt" group 1 and "a.c" group 2.
  return DefaultGroup;
}

std::vector<std::string> FileOrderListPaths() {
  std::vector<std::string> paths;
  const std::string fileName(FILE_ORDER_LIST_NAME);
  // A relative $XDG_CONFIG_HOME is ignored, as the base directory rules ask.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (config != nullptr && config[0] == '/') {
    paths.push_back(std::string(config) + "/ambrix/" + fileName);
  } else if (home != nullptr && home[0] != '\0') {
    paths.push_back(std::string(home) + "/.config/ambrix/" + fileName);
  }
  // The program folder is always the last path tried.
  paths.push_back(ProgramFolderFile(fileName));
  return paths;
}

void ApplyFileOrder(Operation& op, AddList& list, const std::vector<std::string>& listPaths) {
  for (const std::string& path : listPaths) {
    StringList lines;
    // An unreadable list is skipped for the next path; the return below means later lists are
    // never read once one has been applied.
    if (!ReadListFile(op, path, lines, false, false)) continue;
    const FileOrder order(lines);
    for (AddFileItem& item : list.Items) item.Group = order.GroupOf(list.NameOf(item));
    return;
  }
}

}  // namespace qob
