/*
 * Moves what an external tool extracted into a private staging folder over into the real
 * destination. MakeStagingFolder creates that folder with mkdtemp inside the destination.
 * MoveStagedFiles opens it and lets a Walker descend through it with descriptor-relative calls.
 * The Walker renames each regular file and recreates each folder under the output name the
 * extraction's entry-name rules give it, recording one failure per path it cannot place. Anything
 * else is never moved, and the staging folder is removed as a whole at the end.
 */
#include "formats/external/extraction_staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/file/beneath_path.h"
#include "core/file/raw_descriptor.h"
#include "core/file/remove_tree.h"
#include "operations/extract/entry_names.h"

namespace qob {

namespace {

// Folders deeper than this below the staging folder are not walked.
constexpr int MAX_STAGED_DEPTH = 256;

// One walk's state: the options it places by, held by reference, and the failures that
// MoveStagedFiles returns.
struct Walker {
  const MoveOptions& Options;
  std::vector<MoveFailure> Failures;

  // The output name of a staged path ("/" between parts) inside the destination,
  // "/" between parts; empty when nothing of it is left.
  std::string OutputOf(const std::string& staged) const {
    // Staged "dir/a.txt" becomes "dir\a.txt", the archive form SafeEntryName and OutputNameOf work
    // on; their result is turned back to "/" form.
    std::string archiveForm = staged;
    for (char& c : archiveForm)
      if (c == '/') c = '\\';
    std::string output = OutputNameOf(SafeEntryName(archiveForm), Options.BaseFolder, !Options.WithPaths);
    for (char& c : output)
      if (c == '\\') c = '/';
    return output;
  }

  void PlaceFile(int fromFolder, const char* leaf, const std::string& staged) {
    const std::string output = OutputOf(staged);
    if (output.empty()) return;
    // "sub/a.txt" splits into folder "sub" and name "a.txt"; a bare "a.txt" gives an empty folder,
    // the destination itself.
    const std::size_t slash = output.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : output.substr(0, slash);
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    BeneathFolder target = OpenFolderBeneath(Options.Destination, folder, true);
    if (target.Descriptor.Get() < 0) {
      Failures.push_back({PathBeneath(Options.Destination, folder), target.Error});
      return;
    }
    struct stat existing {};
    // Read without following links, so a link in the target's place is seen as the link. With
    // SkipExisting, any existing entry wins and the staged file is removed with the staging
    // folder.
    if (::fstatat(target.Descriptor.Get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
      if (Options.SkipExisting) return;
      // A link in the file's place is replaced by the file, never written through.
      if (S_ISDIR(existing.st_mode)) {
        // A folder cannot be replaced by a file through rename, so it is reported as EISDIR
        // instead.
        Failures.push_back({PathBeneath(Options.Destination, output), EISDIR});
        return;
      }
    }
    if (::renameat(fromFolder, leaf, target.Descriptor.Get(), name.c_str()) != 0)
      Failures.push_back({PathBeneath(Options.Destination, output), errno});
  }

  void PlaceFolder(const std::string& staged) {
    // A names-only extraction makes no folders; OutputOf already places its files flat.
    if (!Options.WithPaths) return;
    const std::string output = OutputOf(staged);
    if (output.empty()) return;
    BeneathFolder made = OpenFolderBeneath(Options.Destination, output, true);
    if (made.Descriptor.Get() < 0) Failures.push_back({PathBeneath(Options.Destination, output), made.Error});
  }

  void Walk(int folder, const std::string& prefix, int depth) {
    // The descriptor is duplicated because closedir closes the one fdopendir took, and the caller
    // still owns folder.
    DIR* listing = ::fdopendir(::dup(folder));
    if (!listing) return;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    // All names are read before any is moved, so the renames cannot disturb the listing being
    // read.
    for (const std::string& name : names) {
      const std::string staged = prefix.empty() ? name : prefix + '/' + name;
      struct stat st {};
      // An entry that vanished since the listing is skipped.
      if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISREG(st.st_mode)) {
        PlaceFile(folder, name.c_str(), staged);
      } else if (S_ISDIR(st.st_mode) && depth < MAX_STAGED_DEPTH) {
        // The folder is made before descending, so empty staged folders appear too; nesting beyond
        // MAX_STAGED_DEPTH is neither placed nor walked.
        PlaceFolder(staged);
        const OwnedDescriptor inner(
            ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (inner.Get() >= 0) Walk(inner.Get(), staged, depth + 1);
      }
    }
  }
};

}  // namespace

std::string MakeStagingFolder(const std::string& destination) {
  // An empty destination means the current folder.
  std::string name = (destination.empty() ? std::string(".") : destination) + "/.QobExtXXXXXX";
  if (!::mkdtemp(name.data())) return {};
  return name;
}

std::vector<MoveFailure> MoveStagedFiles(const std::string& staging, const MoveOptions& options) {
  Walker walker{options, {}};
  // If the staging path cannot be opened as a folder, nothing moves, but the tree is still
  // removed.
  const OwnedDescriptor root(::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (root.Get() >= 0) walker.Walk(root.Get(), std::string(), 0);
  RemoveTree(staging);
  return walker.Failures;
}

}  // namespace qob
