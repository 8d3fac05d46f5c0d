#pragma once
// What the volume switches ask of the disk a volume lives on. The core's file-system
// services answer by default; a test puts a removable disk of its own in their place.

#include <cstdint>
#include <string>

#include "core/operation/operation.h"

namespace qob {

class VolumeDisk {
 public:
  virtual ~VolumeDisk() = default;

  // The mount that holds path (or would hold it) is a removable or optical drive.
  virtual bool IsRemovable(const std::string& path) const;
  // The bytes the user may still write there.
  virtual std::int64_t FreeSpace(const std::string& path) const;
  // Empties the removable mount that holds path.
  virtual void Erase(Operation& op, const std::string& path) const;

  // The core's services.
  static const VolumeDisk& System();
};

}  // namespace qob
