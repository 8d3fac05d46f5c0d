#include "operations/extract/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/file/beneath_path.h"
#include "core/prompts/prompts.h"

namespace qob {

namespace {

// Opens the folder of a place; false with errno (and linkMet for a link on the way).
bool OpenPlace(const std::string& destination, const std::string& relative, OutputPlace& place,
               std::string& linkMet) {
  const std::size_t slash = relative.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : relative.substr(0, slash);
  place.Leaf = slash == std::string::npos ? relative : relative.substr(slash + 1);
  place.Name = PathBeneath(destination, relative);
  place.OpenExisting = false;
  BeneathFolder opened = OpenFolderBeneath(destination, folder, true);
  place.Folder = std::move(opened.Descriptor);
  linkMet = std::move(opened.LinkMet);
  errno = opened.Error;
  return place.Folder.Get() >= 0;
}

bool IsBeingRead(const struct stat& st, const std::vector<FileIdentity>& reading) {
  return std::find(reading.begin(), reading.end(), FileIdentity::Of(st)) != reading.end();
}

// Writing to the name would change a file that is known by another name as well.
bool LeadsToAnotherFile(const struct stat& st) {
  return S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1);
}

bool IsLinkToSpecialFile(const OutputPlace& place, const struct stat& st) {
  struct stat target;
  return S_ISLNK(st.st_mode) && fstatat(place.Folder.Get(), place.Leaf.c_str(), &target, 0) == 0 &&
         !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode);
}

}  // namespace

Claim ClaimOutput(Operation& op, const std::string& destination, const std::string& relative,
                  const std::vector<FileIdentity>& reading, std::int64_t archivedSize, DosTime archivedTime,
                  OutputPlace& place, std::string& linkMet) {
  if (!OpenPlace(destination, relative, place, linkMet))
    return linkMet.empty() ? Claim::Failed : Claim::LinkInPath;
  int mode = op.OverwriteMode();
  for (;;) {
    struct stat st;
    if (fstatat(place.Folder.Get(), place.Leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Claim::Ready;
    // Checked before any question: no answer and no overwrite mode may empty the
    // archive in the middle of its reading.
    if (S_ISREG(st.st_mode) && IsBeingRead(st, reading)) return Claim::ArchiveItself;
    if (IsLinkToSpecialFile(place, st)) {
      place.OpenExisting = true;
      return Claim::Ready;
    }
    if (mode == OVERWRITE_SKIP) return Claim::Skipped;
    if (mode == OVERWRITE_ASK) {
      std::string name = place.Name;
      const OverwriteAnswer answer = AskReplace(op, name, archivedSize, archivedTime);
      if (answer == OverwriteAnswer::No) return Claim::Skipped;
      if (answer == OverwriteAnswer::Cancel) return Claim::Cancelled;
      if (answer == OverwriteAnswer::Rename) {
        // The new name is looked at in turn; its folder is the one the user typed.
        const std::size_t slash = name.rfind('/');
        const std::string folder =
            slash == std::string::npos ? std::string() : name.substr(0, std::max<std::size_t>(slash, 1));
        if (!OpenPlace(folder, slash == std::string::npos ? name : name.substr(slash + 1), place, linkMet))
          return Claim::Failed;
        place.Name = name;
        continue;
      }
    }
    // The question is answered: the output replaces the link and leaves its target alone.
    if (LeadsToAnotherFile(st) && unlinkat(place.Folder.Get(), place.Leaf.c_str(), 0) != 0)
      return Claim::Failed;
    return Claim::Ready;
  }
}

bool CreateExtractedFile(File& file, const OutputPlace& place) {
  if (place.OpenExisting) return file.Open(place.Name, true);
  const int folder = place.Folder.Get();
  if (file.CreateAt(folder, place.Leaf, place.Name)) return true;
  const int firstError = errno;
  struct stat st;
  // A read-only file in the way: the overwrite rules have let it be replaced.
  if (firstError != EACCES || fstatat(folder, place.Leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode) || fchmodat(folder, place.Leaf.c_str(), (st.st_mode & 07777) | S_IWUSR, 0) != 0) {
    errno = firstError;
    return false;
  }
  return file.CreateAt(folder, place.Leaf, place.Name);
}

bool CreateExtractedLink(const OutputPlace& place, const std::string& target) {
  const int folder = place.Folder.Get();
  struct stat st;
  // Whatever the overwrite rules let go is replaced, but a folder is not, as a file
  // output would not replace it either.
  if (fstatat(folder, place.Leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (unlinkat(folder, place.Leaf.c_str(), 0) != 0) return false;
  }
  return symlinkat(target.c_str(), folder, place.Leaf.c_str()) == 0;
}

bool IsRegularOutput(const File& file) {
  struct stat st;
  return file.IsOpen() && fstat(file.Descriptor(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace qob
