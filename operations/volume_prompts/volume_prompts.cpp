/*
 * Answers each VolumeQuestions question with the operation's dialogs or the core prompts, turning
 * buttons and skip reasons into the answers the volume switch expects.
 */
#include "operations/volume_prompts/volume_prompts.h"

#include "core/prompts/prompts.h"

namespace qob {

void VolumePrompts::InsertNextVolume(const std::string& name) {
  AskNextVolume(Op, name);
}

NewVolumeAnswer VolumePrompts::CreateVolume(const std::string& name) {
  Op.Ui().Sound(0);
  // Yes and CreateAll map to their own answers.
  switch (Op.Ui().ShowCreateVolumeDialog(name)) {
    case CreateVolumeButton::Yes:
      return NewVolumeAnswer::Create;
    case CreateVolumeButton::CreateAll:
      return NewVolumeAnswer::CreateAll;
    case CreateVolumeButton::No:
      break;
  }
  // No, and any button the switch does not name, stops the volume switch.
  return NewVolumeAnswer::Stop;
}

bool VolumePrompts::RetryFullDisk(const std::string&) {
  Op.Ui().Sound(0);
  return Op.Ui().ShowDiskFull();
}

bool VolumePrompts::CreateVolumeFile(File& volume, std::string& name, bool& refused) {
  SkipReason skipped = SkipReason::None;
  const bool created = CreateNewFile(volume, name, OVERWRITE_ASK, &skipped);
  // refused is set whenever a skip reason came back, whatever created says.
  refused = skipped != SkipReason::None;
  return created;
}

bool VolumePrompts::ClaimVolumeName(std::string& name, bool& refused) {
  SkipReason skipped = SkipReason::None;
  const bool claimed = ClaimNewName(Op, name, OVERWRITE_ASK, &skipped);
  refused = skipped != SkipReason::None;
  return claimed;
}

bool VolumePrompts::RetryCreate(const std::string& name) {
  return Op.Ui().ShowCannotCreateRetry(name);
}

}  // namespace qob
