/*
 * Forwards each disk question to the core's file-system functions. System returns one shared
 * instance made on first use, and a test's subclass can stand in its place.
 */
#include "archive/volumes/volume_disk.h"

#include "core/file/file_system.h"
#include "core/file/removable_disk.h"

namespace qob {

bool VolumeDisk::IsRemovable(const std::string& path) const {
  return IsRemovableDrive(path);
}

std::int64_t VolumeDisk::FreeSpace(const std::string& path) const {
  return FreeDiskSpace(path);
}

void VolumeDisk::Erase(Operation& op, const std::string& path) const {
  EraseDisk(op, path);
}

const VolumeDisk& VolumeDisk::System() {
  static const VolumeDisk system;
  return system;
}

}  // namespace qob
