// qob-keygen KEYFILE: makes an Ed25519 signing key pair for the authenticity block. The
// private key goes only into KEYFILE, created for its owner only (mode 0600, never over
// an existing file); the public key is printed as 64 hexadecimal digits.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "operations/authenticity/hex_text.h"
#include "operations/authenticity/signing.h"
#include "tools/key_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: qob-keygen KEYFILE\n  Writes a new private key to KEYFILE (mode 0600) and prints "
                 "its public key.\n");
    return 7;
  }
  std::optional<qob::SigningKeyPair> pair = qob::GenerateSigningKeyPair();
  if (!pair) {
    std::fprintf(stderr, "qob-keygen: the key pair could not be made\n");
    return 2;
  }
  if (!qob::tools::WritePrivateKeyFile(argv[1], pair->Private)) {
    std::fprintf(stderr, "qob-keygen: cannot create %s: %s\n", argv[1], std::strerror(errno));
    return 5;
  }
  std::printf("%s\n", qob::ToHex(pair->Public).c_str());
  return 0;
}
