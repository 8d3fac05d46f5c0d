/*
 * Converts numbers and byte records to the text the settings file stores, and back. Each decoder
 * returns nothing for text that is not of its type, so a reader can fall back to a default.
 */
#include "core/settings/setting_values.h"

#include <charconv>
#include <cstdint>

namespace qob {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string EncodeNumber(std::uint32_t value) {
  return std::to_string(value);
}

std::optional<std::uint32_t> DecodeNumber(std::string_view text) {
  // from_chars takes a leading "-" but no "+" and no blanks: both count as not a number.
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  // The 64-bit parse lets both ends be checked. "-1" passes and the cast gives 4294967295, while
  // "4294967296" and "-2147483649" are refused.
  if (value < INT32_MIN || value > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::string EncodeRecord(std::span<const std::uint8_t> bytes) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    text += HEX[byte >> 4];
    text += HEX[byte & 0x0f];
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> DecodeRecord(std::string_view text) {
  // Each byte takes two digits, so odd lengths are refused. Empty text decodes to an empty record,
  // and "0aFF" decodes to 0x0a, 0xff.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = HexValue(text[i]);
    int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

}  // namespace qob
