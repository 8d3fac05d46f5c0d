#pragma once
// The volume switch's questions answered with the operation's dialogs: the prompts of
// core/prompts and the user interface, as adding, extraction and test ask them.

#include <string>

#include "archive/volumes/volume_questions.h"

namespace qob {

class Operation;

class VolumePrompts final : public VolumeQuestions {
 public:
  explicit VolumePrompts(Operation& op) : Op(op) {}

  void InsertNextVolume(const std::string& name) override;
  NewVolumeAnswer CreateVolume(const std::string& name) override;
  bool RetryFullDisk(const std::string& name) override;
  bool CreateVolumeFile(File& volume, std::string& name, bool& refused) override;
  bool ClaimVolumeName(std::string& name, bool& refused) override;
  bool RetryCreate(const std::string& name) override;

 private:
  Operation& Op;
};

}  // namespace qob
