#pragma once
// Testing an archive's authenticity block, in either form, whenever an archive or volume
// is extracted, tested or shown.

#include <string>

#include "core/file/dos_time.h"
#include "core/operation/operation.h"

namespace qob {

class Archive;

// What the archive information dialog shows about the block.
struct AuthenticityReport {
  std::string ArchiveName;  // as the block names it; empty when there is no block
  std::string Creator;
  DosTime CreationTime = 0;  // 0 for the first form
  std::string DateText;      // first form only
  bool Broken = false;
  bool NotTrusted = false;  // intact, but its creator is not certified by the trusted key
  bool FirstForm = false;
};

// Tests the block of an open archive whose archive header has been read; the file
// position is kept. Nothing happens for an archive without a block, of the old format,
// or when the command skips the test (Cmd.SkipAuthenticityTest).
//
// report on (the start of an archive or volume): the whole test. A broken block is
//   reported once ("Invalid or broken authenticity information" with the archive name,
//   one error counted) and raises the exit code to a warning; the operation goes on. A
//   whole block whose creator the verification key does not certify is reported as
//   signed by a key that is not trusted, with the same exit code.
// report off (the end of a volume): only the block's header checksum is checked again;
//   a broken one raises the exit code to a warning without a message.
//
// out, when given, receives what the block says.
void TestAuthenticityBlock(Operation& op, Archive& archive, bool report, AuthenticityReport* out = nullptr);

// Opens the archive and tests its block with report on. True when the archive has a
// block: its report names the archive, or the block is broken.
bool TestArchiveAuthenticity(Operation& op, const std::string& archiveName, AuthenticityReport& report);

// The test that showing an archive (a listing) runs at its start, as its own operation
// reporting through ui. Returns the exit code: 1 when the block is broken or not
// trusted, else 0. out, when given, receives what the block says.
int TestShownArchiveAuthenticity(UserInterface& ui, const std::string& archiveName,
                                 AuthenticityReport* out = nullptr);

}  // namespace qob
