#pragma once
// What the volume switch asks the user while it moves through a set: whether the disk of
// the next volume is in, whether a new volume may be made, what to do about a full disk,
// whether a file already under a volume's name may go, and whether to retry a volume that
// could not be made. The volume layer only asks; the operation that drives the switch
// answers with its dialogs (VolumePrompts in operations/volume_prompts), and a test can
// answer from a script.

#include <string>

namespace qob {

class File;

enum class NewVolumeAnswer { Create, CreateAll, Stop };

class VolumeQuestions {
 public:
  // Reading: the next volume `name` is not on the removable disk. Returns when the user
  // says it is in; stops the operation with the user break when the user gives up.
  virtual void InsertNextVolume(const std::string& name) = 0;

  // Writing on a removable disk, before each new volume.
  virtual NewVolumeAnswer CreateVolume(const std::string& name) = 0;

  // The removable disk of the next volume has no room. True when the user has made room
  // (the switch looks again); false to stop.
  virtual bool RetryFullDisk(const std::string& name) = 0;

  // Creates the volume `name`, asking first when a file has that name (the user may
  // rename it: `name` changes). False when it was not created: `refused` tells that the
  // user would not replace the file, errno the system's reason otherwise.
  virtual bool CreateVolumeFile(File& volume, std::string& name, bool& refused) = 0;

  // The same questions for a volume made under a work name that takes `name` when it is
  // finished: true when `name` is free or the user agreed to replace what is there.
  virtual bool ClaimVolumeName(std::string& name, bool& refused) = 0;

  // The volume `name` could not be created: true to try again.
  virtual bool RetryCreate(const std::string& name) = 0;

 protected:
  ~VolumeQuestions() = default;
};

}  // namespace qob
