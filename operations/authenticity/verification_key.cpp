/*
 * Reads the verification key from the default settings store on each call; only a hexadecimal text
 * of exactly 32 bytes is accepted.
 */
#include "operations/authenticity/verification_key.h"

#include "core/settings/settings_store.h"
#include "operations/authenticity/hex_text.h"
#include "operations/authenticity/signing.h"

namespace qob {

std::optional<std::vector<std::uint8_t>> ReadVerificationKey() {
  const SettingsStore settings(SettingsStore::DefaultPath());
  std::optional<std::vector<std::uint8_t>> key = FromHex(settings.ReadText(SETTING_GENERAL_VERIFICATION_KEY));
  if (!key || key->size() != VERIFICATION_KEY_SIZE) return std::nullopt;
  return key;
}

}  // namespace qob
