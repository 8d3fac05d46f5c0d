// qob-certify: issues the certificate that lets a creator sign archives.
//
//   qob-certify VERIFICATION-KEYFILE "Creator Name"
//       makes a new signing key pair for the creator, certifies it with the verification
//       key and writes the creator's identity file ($XDG_CONFIG_HOME/ambrix/identity,
//       mode 0600). Prints the identity file's name and the creator's public key.
//   qob-certify VERIFICATION-KEYFILE "Creator Name" PUBLIC-KEY
//       certifies a creator's existing public key (64 hexadecimal digits) and prints
//       the certificate, for a creator whose private key stays on another machine.
//
// Both then print the settings line that makes a copy of the program trust the issuer
// (General/VerificationKey in $XDG_CONFIG_HOME/ambrix/ambrix.ini): a certificate is
// worth nothing to a copy that does not trust its issuer, and a first user has no other
// way to learn the line.
//
// Private keys are never printed.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/settings/settings_store.h"
#include "core/settings/settings_table.h"
#include "operations/authenticity/hex_text.h"
#include "operations/authenticity/identity.h"
#include "operations/authenticity/signing.h"
#include "operations/authenticity/verification_key.h"
#include "tools/key_files.h"

namespace {

// Where and how this copy trusts the issuer whose private key certified.
void PrintTrustLine(const qob::SecretBytes& verificationKey) {
  const std::optional<std::vector<std::uint8_t>> issuer = qob::PublicKeyOf(verificationKey.View());
  if (!issuer) return;
  const qob::TextSetting& setting = qob::SETTING_GENERAL_VERIFICATION_KEY;
  const std::optional<std::vector<std::uint8_t>> trusted = qob::ReadVerificationKey();
  if (trusted && *trusted == *issuer) {
    std::printf("This copy already trusts the issuer (%.*s/%.*s in %s).\n",
                static_cast<int>(setting.Section.size()), setting.Section.data(),
                static_cast<int>(setting.Name.size()), setting.Name.data(),
                qob::SettingsStore::DefaultPath().c_str());
    return;
  }
  std::printf("To trust the issuer, put this line in the [%.*s] section of %s:\n%.*s=%s\n",
              static_cast<int>(setting.Section.size()), setting.Section.data(),
              qob::SettingsStore::DefaultPath().c_str(), static_cast<int>(setting.Name.size()),
              setting.Name.data(), qob::ToHex(*issuer).c_str());
}

int Usage() {
  std::fprintf(stderr,
               "usage: qob-certify VERIFICATION-KEYFILE NAME            (writes the identity file)\n"
               "       qob-certify VERIFICATION-KEYFILE NAME PUBLIC-KEY (prints a certificate)\n");
  return 7;
}

int PrintCertificate(const qob::SecretBytes& verificationKey, const std::string& name,
                     const char* publicText) {
  std::optional<std::vector<std::uint8_t>> publicKey = qob::FromHex(publicText);
  if (!publicKey || publicKey->size() != qob::VERIFICATION_KEY_SIZE) {
    std::fprintf(stderr, "qob-certify: the public key must be 64 hexadecimal digits\n");
    return 7;
  }
  std::optional<qob::Signature> certificate = qob::IssueCertificate(verificationKey.View(), name, *publicKey);
  if (!certificate) {
    std::fprintf(stderr, "qob-certify: the certificate could not be made\n");
    return 2;
  }
  std::printf("%s\n", qob::SignatureText(*certificate).c_str());
  PrintTrustLine(verificationKey);
  return 0;
}

int WriteIdentity(const qob::SecretBytes& verificationKey, const std::string& name) {
  const std::string path = qob::IdentityPath();
  // The identity there holds a private key that may have signed archives: never lost.
  if (::access(path.c_str(), F_OK) == 0) {
    std::fprintf(stderr, "qob-certify: %s already exists; move it away first\n", path.c_str());
    return 5;
  }
  std::optional<qob::SigningKeyPair> pair = qob::GenerateSigningKeyPair();
  std::optional<qob::Signature> certificate =
      pair ? qob::IssueCertificate(verificationKey.View(), name, pair->Public) : std::nullopt;
  if (!certificate) {
    std::fprintf(stderr, "qob-certify: the creator's keys could not be made\n");
    return 2;
  }
  qob::CreatorIdentity identity;
  identity.Name = name;
  identity.PrivateKey = std::move(pair->Private);
  identity.PublicKey = pair->Public;
  identity.Certificate = *certificate;
  if (!qob::SaveIdentity(path, identity)) {
    std::fprintf(stderr, "qob-certify: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return 5;
  }
  std::printf("%s\n%s\n", path.c_str(), qob::ToHex(identity.PublicKey).c_str());
  PrintTrustLine(verificationKey);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return Usage();
  const std::string name = argv[2];
  if (name.empty()) return Usage();
  std::optional<qob::SecretBytes> verificationKey = qob::tools::ReadPrivateKeyFile(argv[1]);
  if (!verificationKey) return 6;
  return argc == 4 ? PrintCertificate(*verificationKey, name, argv[3])
                   : WriteIdentity(*verificationKey, name);
}
