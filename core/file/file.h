#pragma once
// File: the one class through which the core reads and writes disk files: archives,
// extracted files, files being added, work archives and list files. It wraps a POSIX
// descriptor, turns every failed call into a report and a stop of the operation, keeps
// its name for messages, and deletes an output it created when it is destroyed without
// having been closed, so that a stopped operation leaves no half-written file behind.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/file/dos_time.h"
#include "core/operation/operation.h"

namespace qob {

enum SeekOrigin : int { SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

class File : public CreatedOutput {
 public:
  explicit File(Operation& op);
  // Closes an open descriptor (unless another File adopted it) and deletes the file by
  // name when this object created it and it was never closed.
  virtual ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file, read-only or, with update, read-write. The name is kept
  // whether or not the open succeeds; errno tells why it failed.
  bool Open(const std::string& name, bool update = false);
  // Opens a symbolic link's target text as the file's contents (kept in memory, not on
  // disk), so that the link itself can be archived; the name is the link's. False,
  // with errno, when name is no link or its text cannot be read.
  bool OpenLinkText(const std::string& name);
  // Open; on failure reports "Cannot open %s" and the system error text.
  bool OpenReporting(const std::string& name);
  // OpenReporting; on failure stops the operation with the open error (6).
  void OpenOrStop(const std::string& name);

  // Creates the file or truncates an existing one, read-write. A symbolic link in its
  // place makes the create fail (ELOOP) rather than write through the link. The object
  // is entered in the operation's table of created outputs (while it has room).
  bool Create(const std::string& name);
  // Create for an output whose folder is already open: `leaf` is made in `folder`
  // without following a link in its place, and `name` is kept for messages and the
  // clean-up.
  bool CreateAt(int folder, const std::string& leaf, const std::string& name);
  // A file in memory that no name reaches: for data that is read back rather than kept
  // on the disk (a symbolic link's target). Nothing is deleted when it is dropped.
  bool CreateInMemory(const std::string& name);
  // The process's standard output, for data that goes to another program: written
  // through a duplicate of its descriptor, which closing closes; nothing is deleted.
  bool OpenStandardOutput();
  // Create; on failure reports "Cannot create %s" and the system error and stops (2).
  void CreateOrStop(const std::string& name);
  // Creates a work file "__qob_XXXXXX" in `folder` (a path, with or without a final
  // "/"; empty for the current folder), locked while its descriptor is open so that a
  // sweep of killed runs' work files leaves it alone (CreateLockedWorkFile). The work
  // files that killed runs left in the folder are removed first, with a note naming
  // each (SweepLeftoverWorkFiles). False, with errno, when the file cannot be made.
  bool CreateWorkFileIn(const std::string& folder);
  // CreateWorkFileIn; on failure reports "Cannot create %s" and the system error and
  // stops (2).
  void CreateTempIn(const std::string& folder);
  // CreateTempIn the operation's temporary folder (Cmd.TempFolder; empty means the
  // current folder).
  void CreateTemp() { CreateTempIn(OperationRef.Cmd.TempFolder); }

  // Closes the descriptor; the file is then kept. A failing close is the close error;
  // an output this object created is then deleted, since its contents may not all
  // have reached the disk.
  void Close();
  // Closes if open and removes the file by name; true when it is gone.
  bool Delete();

  // Reads up to count bytes; fewer only at the end of the file; 0 at the end.
  std::size_t Read(void* buffer, std::size_t count);
  // Writes all count bytes or stops with the write error (5). A short write is the
  // write error too: a disk that takes fewer bytes than asked is full.
  void Write(const void* buffer, std::size_t count);
  void Seek(std::int64_t offset, SeekOrigin origin);
  // Seek without the stop: for destructors, which must not throw. False on failure.
  bool TrySeek(std::int64_t offset, SeekOrigin origin) noexcept;
  std::int64_t Tell();
  std::int64_t Length();
  std::uint8_t ReadByte();  // 0 when nothing could be read
  bool Truncate();  // ends the file at the current position
  bool Flush();     // fsync: the data is on the disk when this returns true

  bool IsOpen() const { return Handle >= 0; }
  bool IsCharDevice() const;

  // The modification time as a DOS time in local time; the access time is left alone.
  void SetModTime(DosTime time);
  DosTime GetModTime();
  // Sets the permissions of the file from an entry's host system and attributes (see
  // EntryPermissions): on the descriptor while it is open, so that no link put in the
  // name's place can redirect the change; by name once it is closed.
  void ApplyEntryAttributes(std::uint8_t hostOS, std::uint32_t attributes);
  // The same with the process's umask as the caller read it.
  void ApplyEntryAttributes(std::uint8_t hostOS, std::uint32_t attributes, mode_t umask);

  // Takes over the other object's descriptor, name and flags; the other object then
  // never closes or deletes it.
  void AdoptHandle(File& other);

  const std::string& Name() const { return FileName; }
  bool WasCreated() const { return CreatedFlag; }
  bool WasWritten() const { return WrittenFlag; }
  int Descriptor() const { return Handle; }
  Operation& Op() const { return OperationRef; }

  // The operation's clean-up: closes without reporting and deletes the file.
  void DeleteUnfinished() override;

 protected:
  Operation& OperationRef;

 private:
  // Closes the descriptor without reporting and, when this object created the file and
  // still owns it, deletes it: the clean-up of an output that was never finished.
  void DiscardUnfinished() noexcept;
  // "Cannot create %s" with the name and errno's text, then the stop (2).
  [[noreturn]] void StopCannotCreate();
  void Unregister() noexcept;

  int Handle = -1;
  bool CreatedFlag = false;
  bool WrittenFlag = false;
  bool HandleGivenAway = false;
  bool Registered = false;
  std::string FileName;
};

// Restores a file's position when the scope ends: brackets every look-ahead read. The
// scope may be left by a stop, so the restore never throws; a seek back to a position
// the file has just reported does not fail on a file that is still open.
class SaveFilePos {
 public:
  explicit SaveFilePos(File& file) : Target(file), Position(file.Tell()) {}
  ~SaveFilePos() {
    if (Target.IsOpen()) Target.TrySeek(Position, SEEK_FROM_START);
  }
  SaveFilePos(const SaveFilePos&) = delete;
  SaveFilePos& operator=(const SaveFilePos&) = delete;

 private:
  File& Target;
  std::int64_t Position;
};

// Copies length bytes (or, with COPY_TO_END, everything up to the source's end) in
// 65536-byte steps and returns the number of bytes copied.
inline constexpr std::int64_t COPY_TO_END = INT64_MIN;
std::int64_t CopyData(File& source, File& destination, std::int64_t length);

}  // namespace qob
