#pragma once
// The owner of extraction's CodecIO. One CodecIO lives through the whole call, so that a
// solid stream goes on from volume to volume, while each archive has a volume switch of
// its own: this hands the switch in the middle of an entry's data to the switch of the
// archive being read.

#include <cstdint>
#include <stdexcept>

#include "archive/volumes/volume_switcher.h"
#include "codec/io/codec_owner.h"

namespace qob {

class ReadingVolumes final : public CodecOwner {
 public:
  // The switch of the archive being read; null between archives.
  VolumeSwitcher* Current = nullptr;

  bool ContinueInNextVolume(CodecIO& io) override {
    return Current != nullptr && Current->ContinueInNextVolume(io);
  }

  // Extraction reads volumes and never writes them.
  void StartNextVolume(CodecIO&) override { throw std::logic_error("extraction does not write volumes"); }
  std::int64_t VolumeRoom() const override { return 0; }
  void UseVolumeRoom(std::int64_t) override {}
  bool RepackSolid() const override { return false; }
  PendingFileHeader* CurrentPendingHeader() override { return nullptr; }
};

}  // namespace qob
