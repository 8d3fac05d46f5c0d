// The folders of folder entries, made beneath the destination when their entry comes;
// finish_folders.h finishes them when the archive is done.

#include "archive/format/qob_format.h"
#include "core/file/beneath_path.h"
#include "core/file/dos_time.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/extract/extraction.h"

namespace qob {

// The folder and those on its way are made beneath the destination, never through a
// link; its time and permissions wait until its files are in it.
void Extraction::MakeFolder(const std::string& relative, const FileHeaderRecord& header) {
  const std::string& destination = Op.Cmd.DestinationFolder;
  BeneathFolder folder = OpenFolderBeneath(destination, relative, true);
  if (!folder.LinkMet.empty()) return ReportLinkInPath(header.WorkingName, folder.LinkMet);
  if (folder.Descriptor.Get() < 0) {
    Op.Warn(Text(TXT_CANNOT_CREATE_FOLDER, {PathBeneath(destination, relative)}));
    Op.ReportSystemError(folder.Error);
    return;
  }
  if (header.NameCut) Op.Warn(Text(TXT_NAME_CUT, {PathBeneath(destination, relative)}));
  Folders.push_back({relative, FromDosTime(header.FileTime), header.HostOS, header.FileAttr});
}

}  // namespace qob
