#pragma once
// Little-endian field access for every binary layout of the core. Readers check their
// span before each field: a short input is a result the caller sees, never a read past
// the end of a buffer.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qob {

inline std::uint16_t LoadLE16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadLE32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void StoreLE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreLE32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reads fields one after another from a byte span. Once a read would pass the end,
// the reader is marked short and every further read gives 0; callers test Ok() once
// after a group of fields instead of after each one.
class ByteReader {
public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : Bytes(bytes) {}

  std::uint8_t U8() { return Has(1) ? Bytes[Position++] : 0; }
  std::uint16_t U16() {
    if (!Has(2)) return 0;
    std::uint16_t v = LoadLE16(Bytes.data() + Position);
    Position += 2;
    return v;
  }
  std::uint32_t U32() {
    if (!Has(4)) return 0;
    std::uint32_t v = LoadLE32(Bytes.data() + Position);
    Position += 4;
    return v;
  }
  // count bytes as text; an empty string when they are not all there.
  std::string Text(std::size_t count) {
    if (!Has(count)) return {};
    std::string text(reinterpret_cast<const char*>(Bytes.data() + Position), count);
    Position += count;
    return text;
  }
  std::span<const std::uint8_t> Take(std::size_t count) {
    if (!Has(count)) return {};
    auto part = Bytes.subspan(Position, count);
    Position += count;
    return part;
  }
  void Skip(std::size_t count) {
    if (Has(count)) Position += count;
  }

  bool Ok() const { return !Short; }
  std::size_t Offset() const { return Position; }
  std::size_t Remaining() const { return Bytes.size() - Position; }

private:
  bool Has(std::size_t count) {
    if (Short || count > Bytes.size() - Position) {
      Short = true;
      return false;
    }
    return true;
  }

  std::span<const std::uint8_t> Bytes;
  std::size_t Position = 0;
  bool Short = false;
};

// Appends fields to a growing byte vector.
class ByteWriter {
public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : Out(out) {}

  void U8(std::uint8_t v) { Out.push_back(v); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Bytes(std::span<const std::uint8_t> bytes) { Out.insert(Out.end(), bytes.begin(), bytes.end()); }
  void Text(std::string_view text) { Out.insert(Out.end(), text.begin(), text.end()); }

private:
  std::vector<std::uint8_t>& Out;
};

}  // namespace qob
