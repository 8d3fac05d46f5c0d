#pragma once
// The command-line templates of the external archivers: for each archive type that
// Ambrix lists but does not extract itself, the tool that does the work, the Debian
// package that brings it, and one template per operation (empty: the tool cannot do it).
// The templates are the only place that knows the tools' options.

#include <array>
#include <string_view>

namespace qob {

enum ExtOperation : int {
  EXT_EXTRACT_WITH_PATHS = 0,
  EXT_EXTRACT_WITHOUT_PATHS = 1,
  EXT_TEST = 2,
  EXT_DELETE = 3,
  EXT_COMMENT = 4,
  EXT_SFX = 5,
  EXT_PRINT = 6,  // the entries' data to standard output, nothing else there
};
inline constexpr int EXT_OPERATION_COUNT = 7;

struct ExtTemplates {
  std::string_view TypeName;
  std::string_view Tool;           // the program the templates start
  std::string_view DebianPackage;  // what to install when the tool is missing
  std::array<std::string_view, EXT_OPERATION_COUNT> Commands;
};

// The templates of the format index (FMT_CAB, FMT_ARJ, FMT_LZH); nullptr for any other.
const ExtTemplates* TemplatesFor(int format);

}  // namespace qob
