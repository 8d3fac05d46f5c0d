/*
 * Memory-backed ends for Pack and Unpack, and deterministic sample data, for the round-trip tests.
 * PackFiles drives one Pack over all files, with a BoundaryQueue that reads the MemoryPackIO's
 * Packed size at each StartFile and FinishFile, so each span is a pair of offsets into that same
 * vector. UnpackFiles then feeds each span, in order, to one Unpack, and ExpectRoundTrip compares
 * the result with the inputs. Every generator seeds its own mt19937, so the same seed gives the
 * same bytes.
 */
#include "tests/codec/pack/pack_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string_view>

namespace qob::test {

std::uint32_t MemoryPackIO::ReadSource(std::uint8_t* buffer, std::uint32_t count) {
  const std::size_t left = Source->size() - SourceAt;
  // Each read is capped by what is left, by count and by ReadLimit. With ReadLimit 777 and count
  // 65536, every call returns 777 bytes until fewer remain. At the source's end it returns 0.
  const std::size_t n = std::min<std::size_t>({left, count, ReadLimit});
  if (n > 0) std::memcpy(buffer, Source->data() + SourceAt, n);
  SourceAt += n;
  return static_cast<std::uint32_t>(n);
}

void MemoryPackIO::WritePacked(const std::uint8_t* data, std::size_t count) {
  // WriteSizes counts the writes that succeeded, so a FailingWrite of 0 throws on the first write.
  // The throw comes before any append, leaving Packed and WriteSizes as they were.
  if (FailingWrite >= 0 && static_cast<std::size_t>(FailingWrite) == WriteSizes.size())
    throw std::runtime_error("the packed output failed");
  // Bytes from count up to the next multiple of 16 are read from data, so the writer's buffer must
  // reach that far. For example, count 20 checks bytes 20..31.
  const std::size_t padded = (count + 15) & ~std::size_t{15};
  for (std::size_t i = count; i < padded; ++i) {
    if (data[i] != 0) PaddingAlwaysZero = false;
  }
  Packed.insert(Packed.end(), data, data + count);
  WriteSizes.push_back(count);
}

void BoundaryQueue::StartFile() {
  Events.push_back('S');
  // The span opens empty at the current packed size. FinishFile then moves its end, so StartFile
  // must come first.
  Spans.emplace_back(Io.Packed.size(), Io.Packed.size());
}

void BoundaryQueue::FinishFile() {
  Events.push_back('F');
  Spans.back().second = Io.Packed.size();
}

int MemoryUnpackIO::ReadPacked(std::uint8_t* buffer, int count) {
  // PackedAt only ever advances by n, so PackedSize - PackedAt cannot wrap below zero.
  const std::size_t n = std::min(PackedSize - PackedAt, static_cast<std::size_t>(count));
  if (n > 0) std::memcpy(buffer, Packed + PackedAt, n);
  PackedAt += n;
  return static_cast<int>(n);
}

void MemoryUnpackIO::WriteUnpacked(const std::uint8_t* data, std::size_t count) {
  Output.insert(Output.end(), data, data + count);
}

PackedFiles PackFiles(const std::vector<Bytes>& files, const PackSettings& settings) {
  MemoryPackIO io;
  BoundaryQueue queue(io);
  Pack pack(settings.Dictionary, io);
  pack.SetHeaderQueue(&queue);
  pack.SetAudioOption(settings.Audio);
  for (std::size_t i = 0; i < files.size(); ++i) {
    io.SetSource(files[i], settings.ReadLimit);
    const int method = i < settings.Methods.size() ? settings.Methods[i] : settings.Method;
    // Settings number methods 1..5, while CompressFile takes them from 0. The first file never
    // continues a solid group.
    pack.CompressFile(settings.Solid && i > 0, method - 1);
    // In a non-solid run each file is flushed at once, so its stream closes before the next file
    // starts.
    if (!settings.Solid) pack.Flush();
  }
  pack.Flush();
  // This is EXPECT rather than ASSERT, so the spans are still returned for the caller to check.
  EXPECT_EQ(queue.Spans.size(), files.size());
  return {std::move(io.Packed), std::move(queue.Spans)};
}

std::vector<Bytes> UnpackFiles(const PackedFiles& packed, const std::vector<Bytes>& originals, bool solid) {
  MemoryUnpackIO io;
  Unpack unpack(&io);
  unpack.AttachWindow(nullptr);
  std::vector<Bytes> out;
  for (std::size_t i = 0; i < originals.size() && i < packed.Spans.size(); ++i) {
    const auto [begin, end] = packed.Spans[i];
    io.SetPacked(packed.Stream.data() + begin, end - begin);
    unpack.SetUnpackedSize(static_cast<std::int64_t>(originals[i].size()));
    // The solid flag passed here mirrors the one PackFiles gave CompressFile for the same file.
    unpack.Decode(true, solid && i > 0);
    EXPECT_FALSE(unpack.IsDamaged()) << "file " << i;
    // SetPacked clears Output, so each entry holds only this file's bytes.
    out.push_back(io.Output);
  }
  return out;
}

void ExpectRoundTrip(const std::vector<Bytes>& files, const PackSettings& settings) {
  const PackedFiles packed = PackFiles(files, settings);
  const std::vector<Bytes> out = UnpackFiles(packed, files, settings.Solid);
  // This is an ASSERT so that the loop below never indexes past out.
  ASSERT_EQ(out.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    ASSERT_EQ(out[i].size(), files[i].size()) << "file " << i;
    EXPECT_TRUE(out[i] == files[i]) << "file " << i << " differs";
  }
}

Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

Bytes TextLike(std::size_t size, std::uint32_t seed) {
  static const char* const words[] = {
      "the",   "archive", "window",  "match",   "distance", "of",     "a",        "stream", "block",
      "table", "length",  "code",    "file",    "header",   "solid",  "dictionary", "and",  "to",
      "in",    "is",      "bytes",   "packed",  "decoder",  "with",   "for",      "each",   "when"};
  std::mt19937 random(seed);
  std::string text;
  // Text grows whole words at a time past size and is then cut, so the last word may be partial. A
  // size of 0 gives an empty result.
  while (text.size() < size) {
    text += words[random() % std::size(words)];
    const auto r = random() % 20;
    text += r == 0 ? ".\n" : r == 1 ? ", " : " ";
  }
  return Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

Bytes RepeatedByte(std::size_t size, std::uint8_t value) { return Bytes(size, value); }

Bytes WithRepeats(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out;
  out.reserve(size);
  while (out.size() < size) {
    const auto kind = random() % 4;
    // The first 64 bytes are always random, so every repeat has earlier bytes to copy.
    if (out.size() < 64 || kind == 0) {
      for (int i = 0; i < 16; ++i) out.push_back(static_cast<std::uint8_t>(random()));
      continue;
    }
    // Near repeats of 2..20 bytes, or far ones of up to 300 bytes from anywhere before.
    const std::size_t distance =
        kind == 1 ? 1 + random() % std::min<std::size_t>(out.size(), 300) : 1 + random() % out.size();
    // A length may exceed its distance, which copies bytes pushed in this same loop.
    const std::size_t length = kind == 1 ? 2 + random() % 19 : 3 + random() % 298;
    const std::size_t from = out.size() - distance;
    for (std::size_t i = 0; i < length && out.size() < size; ++i) out.push_back(out[from + i]);
  }
  // This trims the overshoot of a final 16-byte random block.
  out.resize(size);
  return out;
}

Bytes WaveFile(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 60.0);
  Bytes out;
  auto put32 = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&out](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  // Byte by byte: GCC 12 at -O3 misreads a range insert into the empty vector as an
  // overflow and fails the build.
  auto putTag = [&out](std::string_view tag) {
    for (const char c : tag) out.push_back(static_cast<std::uint8_t>(c));
  };
  const std::size_t frames = (size - 44) / 4;
  putTag("RIFF");
  // The RIFF size counts everything after its own 8-byte chunk header: 36 header bytes plus the
  // data.
  put32(static_cast<std::uint32_t>(36 + frames * 4));
  putTag("WAVEfmt ");
  put32(16);
  put16(1);      // PCM
  put16(2);      // stereo
  put32(44100);  // samples per second
  // The byte rate is 44100 frames × 4 bytes per frame, and the next two fields are the 4-byte
  // block align and 16 bits per sample.
  put32(44100 * 4);
  put16(4);
  put16(16);
  putTag("data");
  put32(static_cast<std::uint32_t>(frames * 4));
  const double rate = 44100.0;
  for (std::size_t n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / rate;
    const double tone = 6000 * std::sin(2 * std::numbers::pi * 220 * t) + 3000 * std::sin(2 * std::numbers::pi * 331 * t) +
                        1500 * std::sin(2 * std::numbers::pi * 1240 * t);
    const double left = tone + noise(random);
    const double right = 0.7 * tone + 2000 * std::sin(2 * std::numbers::pi * 97 * t) + noise(random);
    // Peaks are about 10500 on the left and 9350 on the right, plus noise of deviation 60, so the
    // int16 cast stays in range.
    put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(left))));
    put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(right))));
  }
  out.resize(size, 0);
  return out;
}

}  // namespace qob::test
