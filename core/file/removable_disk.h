#pragma once
// Removable disks: the mount that holds a path counts as a removable drive when its
// block device says it is removable, or is an optical drive. Volumes written to such a
// disk may erase it first.

#include <string>

#include "core/operation/operation.h"

namespace qob {

// The file system that holds path (or, when path does not exist yet, its folder) lives
// on a removable or optical block device.
bool IsRemovableDrive(const std::string& path);

// On a removable drive only: shows "Erasing disk ..." with the mount point and removes
// everything on that mount. Symbolic links are removed, never followed. Nothing
// happens anywhere else, nor on the file system of "/" or of the home folder, which a
// system started from a removable stick may well be on.
void EraseDisk(Operation& op, const std::string& path);

// Whether the block device major:minor is removable, as the sysfs tree under sysfsRoot
// ("/sys") describes it: /dev/block/MAJ:MIN leads to the device; a partition is judged
// by its parent disk.
bool IsRemovableBlockDevice(const std::string& sysfsRoot, unsigned major, unsigned minor);

}  // namespace qob
