#pragma once
// How typed values look in the settings file: numbers in decimal, records as
// hexadecimal digits, two per byte. The file keeps no types: a value is decoded as the
// type the reader asks for, and one that does not decode as that type counts as missing.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qob {

std::string EncodeNumber(std::uint32_t value);
// Decimal digits for 0 to 4294967295; a hand-written negative number down to -2147483648
// stands for its two's complement, as the 32-bit word of the number holds it.
std::optional<std::uint32_t> DecodeNumber(std::string_view text);

std::string EncodeRecord(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> DecodeRecord(std::string_view text);

}  // namespace qob
