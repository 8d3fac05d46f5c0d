/*
 * Decodes and encodes UTF-8 one character at a time, mapping each byte that cannot start a
 * well-formed sequence to kInvalidUtf8Base plus that byte, so AppendUtf8 writes the byte back and
 * a decode-then-encode round trip gives the same bytes.
 */
#include "core/text/utf8.h"

namespace qob {

namespace {

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

char32_t DecodeUtf8(std::string_view text, std::size_t& position) {
  const auto lead = static_cast<unsigned char>(text[position]);
  if (lead < 0x80) {
    ++position;
    return lead;
  }
  // The ranges of the second byte exclude overlong forms (E0, F0), surrogates (ED) and
  // values above U+10FFFF (F4); every later byte is a plain continuation byte.
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  char32_t value = 0;
  // Leads C0 and C1 are left out because they could only give overlong two-byte forms of values
  // below 0x80.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  // A failure consumes only the lead byte, so decoding resumes at the next one: E2 82 at the end
  // of the text gives 0x1100E2, and 82 then decodes alone as 0x110082.
  if (length == 0 || text.size() - position < length) {
    ++position;
    return kInvalidUtf8Base + lead;
  }
  const auto second = static_cast<unsigned char>(text[position + 1]);
  if (second < low || second > high) {
    ++position;
    return kInvalidUtf8Base + lead;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[position + i]);
    if (!IsContinuation(byte)) {
      ++position;
      return kInvalidUtf8Base + lead;
    }
    // E2 82 AC traced: value starts at 2, becomes (2<<6)|2 = 0x82, then (0x82<<6)|0x2C = 0x20AC.
    value = (value << 6) | (byte & 0x3F);
  }
  position += length;
  return value;
}

void AppendUtf8(std::string& out, char32_t c) {
  // Checked first because these values lie above every code point and would otherwise fall into
  // the four-byte branch.
  if (IsInvalidUtf8Byte(c)) {
    out.push_back(static_cast<char>(c - kInvalidUtf8Base));
  } else if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace qob
