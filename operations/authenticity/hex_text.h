#pragma once
// Hexadecimal texts: how keys, certificates and signatures are written wherever a person
// may see them (the identity file, the key tools), always in lower case.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qob {

std::string ToHex(std::span<const std::uint8_t> bytes);
// Nothing when the text has an odd length or a character that is no hexadecimal digit
// (upper-case digits are accepted).
std::optional<std::vector<std::uint8_t>> FromHex(std::string_view text);

}  // namespace qob
