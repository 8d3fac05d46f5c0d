#pragma once
// Where the authenticity test of an archive that is extracted or tested begins (before
// its first block is read: the whole test, reported) and ends (when the archive is
// done: the block's header is checked again, unreported), and the same for each volume
// the walk moves on to.

#include "archive/reader/archive.h"
#include "archive/volumes/volume_switcher.h"
#include "core/operation/operation.h"

namespace qob {

void BeginArchiveAuthenticityTest(Operation& op, Archive& archive);
void EndArchiveAuthenticityTest(Operation& op, Archive& archive);

// Extraction's volume switch: the test ends for each finished volume and begins for the
// next one.
class TestingVolumeSwitcher final : public VolumeSwitcher {
 public:
  TestingVolumeSwitcher(Operation& op, Archive& archive, VolumeQuestions& questions)
      : VolumeSwitcher(op, archive, questions), Op(op) {}

 protected:
  void EndVolumeAuthenticityTest(Archive& volume) override { EndArchiveAuthenticityTest(Op, volume); }
  void BeginVolumeAuthenticityTest(Archive& volume) override { BeginArchiveAuthenticityTest(Op, volume); }

 private:
  Operation& Op;
};

}  // namespace qob
