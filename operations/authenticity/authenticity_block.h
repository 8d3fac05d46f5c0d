#pragma once
// The authenticity block: who made an archive and when, signed so that any change made
// after signing is found when the archive is extracted, tested or shown.

#include <string>

#include "core/operation/operation.h"
#include "operations/authenticity/identity.h"

namespace qob {

class Archive;

// What the block says of the archive it signs, as the running operation knows it: the
// name the archive takes once in place (the command's, dated or given the
// self-extracting extension by adding) and whether a recovery record will follow.
struct SignedArchive {
  std::string ArchiveName;
  bool RecordFollows = false;
};

// Writes the signed block at the end of the complete archive, when Cmd.AddAuthenticity
// asks for it, the archive is not of the old format and the creator's identity is
// present (an identity file others could read is refused and reported).
void AddAuthenticityBlock(Operation& op, Archive& archive, const SignedArchive& signedArchive);

// Writes the block with the given identity: the archive header gets the block's
// position (and the recovery flag when a recovery record will follow, so that adding it
// does not change the signed bytes) and is rewritten in place; the block is appended and
// signed over the archive from its first byte to the end of the creator's name. The
// archive is open for writing and complete. A block that cannot be made (a name too
// long for the block, a signing failure) is reported and leaves the archive unsigned.
void WriteAuthenticityBlock(Operation& op, Archive& archive, const SignedArchive& signedArchive,
                            const CreatorIdentity& identity);

}  // namespace qob
