/*
 * Packs the archive signature, public key and certificate into the block's fixed-size signature
 * area and unpacks them. Each value is a one-byte length and its bytes, in that order, then zero
 * bytes fill the area.
 */
#include "operations/authenticity/signed_values.h"

#include "archive/format/block_constants.h"
#include "core/bytes/little_endian.h"

namespace qob {

namespace {

// With 65-byte signature texts and a 32-byte key the values take 1+65+1+32+1+65 = 165 bytes.
static_assert(3 + 2 * SIGNATURE_BYTES_SIZE + VERIFICATION_KEY_SIZE <= AUTH_SIGNATURE_SIZE,
              "the three values and their lengths must fit the block's signature area");

void AppendValue(std::vector<std::uint8_t>& area, std::span<const std::uint8_t> value) {
  area.push_back(static_cast<std::uint8_t>(value.size()));
  area.insert(area.end(), value.begin(), value.end());
}

// The next value, or an empty span when its length runs past the area.
std::span<const std::uint8_t> TakeValue(ByteReader& reader) {
  const std::size_t size = reader.U8();
  // An empty span makes the parse or size check below fail, so an overlong length rejects the area
  // instead of reading past it.
  if (!reader.Ok() || reader.Remaining() < size) return {};
  return reader.Take(size);
}

}  // namespace

std::vector<std::uint8_t> EncodeSignedValues(const SignedValues& values) {
  std::vector<std::uint8_t> area;
  area.reserve(AUTH_SIGNATURE_SIZE);
  AppendValue(area, SignatureTextBytes(values.ArchiveSignature));
  AppendValue(area, values.PublicKey);
  AppendValue(area, SignatureTextBytes(values.Certificate));
  area.resize(AUTH_SIGNATURE_SIZE, 0);
  return area;
}

std::optional<SignedValues> DecodeSignedValues(std::span<const std::uint8_t> area) {
  // Only the exact area size is accepted; the padding after the three values is not inspected.
  if (area.size() != AUTH_SIGNATURE_SIZE) return std::nullopt;
  ByteReader reader(area);
  const std::span<const std::uint8_t> signature = TakeValue(reader);
  const std::span<const std::uint8_t> publicKey = TakeValue(reader);
  const std::span<const std::uint8_t> certificate = TakeValue(reader);
  std::optional<Signature> archiveSignature = ParseSignatureTextBytes(signature);
  std::optional<Signature> certificateSignature = ParseSignatureTextBytes(certificate);
  if (!archiveSignature || !certificateSignature || publicKey.size() != VERIFICATION_KEY_SIZE)
    return std::nullopt;
  return SignedValues{*archiveSignature, {publicKey.begin(), publicKey.end()}, *certificateSignature};
}

}  // namespace qob
