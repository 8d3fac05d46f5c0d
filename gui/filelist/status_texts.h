#pragma once
// The two status-bar texts of the file list: what is chosen ("Selected 1 folder and
// 1,234 bytes in 2 files") and what the listed folder holds ("Total ...").

#include <QString>
#include <cstdint>

namespace ambrix {

struct RowCounts {
  int Folders = 0;
  int Files = 0;
  std::uint64_t FileBytes = 0;  // the unpacked sizes of the files
};

// Empty when nothing is counted; else the lead word ("Selected" or "Total") and the
// counts in the numbered texts, with the sizes in the user's number format.
QString CountsText(int leadTextId, const RowCounts& counts);

inline constexpr int TEXT_SELECTED = 420;
inline constexpr int TEXT_TOTAL = 426;

}  // namespace ambrix

namespace qob {
struct ArchiveInfo;
}

namespace ambrix {

// The address box's line for an open archive: "name[/folder] - [solid ][SFX ]QOB
// archive|volume, unpacked size N bytes[, authenticity verification]".
QString ArchiveLine(const QString& fileName, const QString& folderInside, const qob::ArchiveInfo& info);

}  // namespace ambrix
