/*
 * Checks that DecodeUtf8All turns only well-formed UTF-8 into code points, and that AppendUtf8
 * writes the result back to the same bytes, invalid ones included.
 */
#include "core/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qob {
namespace {

// Each byte that is not part of a valid sequence decodes to its own code point at kInvalidUtf8Base
// plus the byte. That is how the round trip below can restore it.
constexpr char32_t Bad(unsigned char byte) {
  return kInvalidUtf8Base + byte;
}

TEST(Utf8Test, DecodesWellFormedCharactersAndOnlyThose) {
  struct Case {
    std::string text;
    std::u32string expected;
  };
  // A sequence that is overlong, a surrogate, above the range or cut short decodes byte by byte,
  // so its lead byte and each continuation byte become separate Bad values.
  const Case cases[] = {
      {"a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", U"a\u00E4\u20AC\U0001F600"},
      {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {std::string("\0", 1), std::u32string(1, U'\0')},
      {"\xC0\xAF", {Bad(0xC0), Bad(0xAF)}},                                // overlong "/"
      {"\xE0\x80\xAF", {Bad(0xE0), Bad(0x80), Bad(0xAF)}},                 // overlong "/"
      {"\xED\xA0\x80", {Bad(0xED), Bad(0xA0), Bad(0x80)}},                 // surrogate
      {"\xF4\x90\x80\x80", {Bad(0xF4), Bad(0x90), Bad(0x80), Bad(0x80)}},  // above U+10FFFF
      {"\xF5\x80", {Bad(0xF5), Bad(0x80)}},
      {"\xE2\x82", {Bad(0xE2), Bad(0x82)}},         // cut at the end
      {"\xE2\x82x", {Bad(0xE2), Bad(0x82), U'x'}},  // cut before a character
      {"\xFF\xC3\xA4", {Bad(0xFF), U'\u00E4'}},
  };
  for (const Case& c : cases) {
    // The identity callback leaves each decoded character as it is.
    const std::u32string decoded = DecodeUtf8All(c.text, [](char32_t ch) { return ch; });
    EXPECT_EQ(decoded, c.expected) << c.text;
    std::string encoded;
    for (char32_t ch : decoded) AppendUtf8(encoded, ch);
    EXPECT_EQ(encoded, c.text);  // invalid bytes come back as they were
  }
}

}  // namespace
}  // namespace qob
