// The signature scheme's texts: what the block and the identity file store.

#include "operations/authenticity/signing.h"

#include <gtest/gtest.h>

namespace qob {
namespace {

// The signature text is SIGNATURE_TEXT_SIZE characters starting with "64", and it survives a round
// trip through the bytes stored in the block.
TEST(SignatureText, RoundTripsThroughTheBlockBytesAndRejectsOtherForms) {
  const SigningKeyPair pair = *GenerateSigningKeyPair();
  const std::string message = "message";
  const Signature signature = *SignMessage(
      pair.Private.View(), {reinterpret_cast<const std::uint8_t*>(message.data()), message.size()});
  const std::string text = SignatureText(signature);
  ASSERT_EQ(text.size(), SIGNATURE_TEXT_SIZE);
  EXPECT_EQ(text.substr(0, 2), "64");
  EXPECT_EQ(ParseSignatureTextBytes(SignatureTextBytes(signature)), signature);

  // Refused forms: a shortened text, the prefix "63", a shortened text ending in 'g', "64"
  // followed by spaces, and the empty string.
  for (const std::string& bad : {text.substr(0, 129), "63" + text.substr(2), text.substr(0, 129) + "g",
                                 "64" + std::string(128, ' '), std::string()})
    EXPECT_FALSE(ParseSignatureText(bad)) << bad;
}

// One flipped bit in the message or another pair's public key each fail verification.
TEST(Signing, AChangedMessageOrAnotherKeyDoesNotVerify) {
  const SigningKeyPair pair = *GenerateSigningKeyPair();
  const SigningKeyPair other = *GenerateSigningKeyPair();
  std::vector<std::uint8_t> message = {1, 2, 3, 4};
  const Signature signature = *SignMessage(pair.Private.View(), message);
  EXPECT_TRUE(VerifyMessage(pair.Public, message, signature));
  EXPECT_FALSE(VerifyMessage(other.Public, message, signature));
  message[0] ^= 1;
  EXPECT_FALSE(VerifyMessage(pair.Public, message, signature));
  // The public key derived from the private one equals the pair's own.
  EXPECT_EQ(PublicKeyOf(pair.Private.View()), pair.Public);
}

}  // namespace
}  // namespace qob
