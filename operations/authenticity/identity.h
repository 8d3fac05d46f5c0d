#pragma once
// The creator's identity: the name that signed archives carry, the signing key pair and
// the certificate that vouches for the pair. It lives in one file of the user's
// configuration folder, $XDG_CONFIG_HOME/ambrix/identity (~/.config/ambrix/identity),
// made by the key tools (tools/) and readable by its owner only: it holds the private
// key.
//
// The file has one "field=value" line per value, each value a hexadecimal text:
//   name=<the creator's name, its bytes in hexadecimal>
//   private=<the 32-byte private key>
//   public=<the 32-byte public key>
//   certificate=<the certificate's signature text>

#include <optional>
#include <string>
#include <vector>

#include "operations/authenticity/signing.h"

namespace qob {

class Operation;

struct CreatorIdentity {
  std::string Name;
  SecretBytes PrivateKey;
  std::vector<std::uint8_t> PublicKey;
  Signature Certificate{};
};

enum class IdentityState {
  ABSENT,  // no identity file: the program signs nothing, silently
  LOADED,
  EXPOSED,  // readable by group or others: refused, the private key may have leaked
  DAMAGED,  // unreadable, or its values do not fit together
};

struct IdentityLoad {
  IdentityState State = IdentityState::ABSENT;
  std::optional<CreatorIdentity> Identity;
  int SystemError = 0;  // errno of a failed read
  unsigned Mode = 0;    // the file's mode, for an exposed one
};

// A mode's permission bits as octal digits ("0644").
std::string ModeText(unsigned mode);

// $XDG_CONFIG_HOME/ambrix/identity, else ~/.config/ambrix/identity.
std::string IdentityPath();

IdentityLoad LoadIdentity(const std::string& path);

// The identity in the form of the file; the private key's text is in it.
std::string IdentityFileText(const CreatorIdentity& identity);

// Writes the file readable by its owner only, replacing an older one as a whole (a new
// file renamed into place) and creating the folder when it is missing. False, with errno
// set, when it cannot be written.
bool SaveIdentity(const std::string& path, const CreatorIdentity& identity);

// For the add operation: the identity when it is present and safe. Otherwise the
// archive asked to be signed is not, and the reason is reported once for the whole run
// (Operation::Answers carries that it was said): a missing file ("No identity file"),
// one that group or others may read ("permissions too open", with its mode and the
// chmod that mends it), or a damaged one ("Cannot open" with the cause). The reporting
// operation's exit code becomes a warning.
std::optional<CreatorIdentity> LoadIdentityForSigning(Operation& op);

// The creator's name that the block will carry (empty without a usable identity), for
// the room a volume keeps for its block. Reports nothing.
std::string SigningCreatorName();

}  // namespace qob
